/*
 * Tells, for each scan path, whether this build and processor can run it. It picks the fastest
 * path once and gives each path a printable name.
 */
#include "shared/scan_path.h"

namespace sorv {

bool scanPathRuns(ScanPath path) noexcept {
  switch (path) {
    case ScanPath::Scalar:
      return true;
#if defined(__x86_64__)
    case ScanPath::Sse2:
      // SSE2 belongs to every x86-64 processor, whereas AVX2 support is asked of the processor at
      // run time.
      return true;
    case ScanPath::Avx2:
      return __builtin_cpu_supports("avx2") != 0;
#else
    case ScanPath::Sse2:
    case ScanPath::Avx2:
      return false;
#endif
  }
  return false;
}

ScanPath fastestScanPath() noexcept {
  // As a function-local static, this is computed once, on the first call, with thread-safe
  // initialization.
  static const ScanPath fastest = scanPathRuns(ScanPath::Avx2)   ? ScanPath::Avx2
                                  : scanPathRuns(ScanPath::Sse2) ? ScanPath::Sse2
                                                                 : ScanPath::Scalar;
  return fastest;
}

const char* scanPathName(ScanPath path) noexcept {
  switch (path) {
    case ScanPath::Scalar:
      return "scalar";
    case ScanPath::Sse2:
      return "sse2";
    case ScanPath::Avx2:
      return "avx2";
  }
  return "?";
}

}  // namespace sorv
