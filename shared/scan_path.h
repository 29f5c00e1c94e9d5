// Which instructions the byte scans of a whole file run on: a load's scan of
// its lines and characters, and the cipher files' reader and writer. The
// programs pick the fastest this processor has; tests and benchmarks name one
// to set each against the plain loop, which stays the reference for all.
#pragma once

#include <array>

namespace sorv {

enum class ScanPath {
  Scalar,  // one byte at a time: the reference
  Sse2,    // 16 bytes at a time, on every x86-64 processor
  Avx2,    // 32 bytes at a time, where the processor has AVX2
};

inline constexpr std::array<ScanPath, 3> kScanPaths{ScanPath::Scalar, ScanPath::Sse2, ScanPath::Avx2};

// Whether this build on this processor can run `path`.
bool scanPathRuns(ScanPath path) noexcept;

// The fastest path that runs here, found once.
ScanPath fastestScanPath() noexcept;

const char* scanPathName(ScanPath path) noexcept;

}  // namespace sorv
