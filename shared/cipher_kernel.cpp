/*
 * Tells which cipher kernels this build and processor can run, picks the fastest by trying Avx2,
 * then Sse2, then Scalar, and names each kernel.
 */
#include "shared/cipher_kernel.h"

namespace sorv {

bool cipherKernelRuns(CipherKernel kernel) noexcept {
  switch (kernel) {
    case CipherKernel::Scalar:
      return true;
#if defined(__x86_64__)
    case CipherKernel::Sse2:
      return true;  // part of x86-64 itself
    case CipherKernel::Avx2:
      // Asked of the processor at run time on each call, since not every x86-64 processor has
      // AVX2.
      return __builtin_cpu_supports("avx2") != 0;
#else
    case CipherKernel::Sse2:
    case CipherKernel::Avx2:
      return false;
#endif
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

CipherKernel fastestCipherKernel() noexcept {
  if (cipherKernelRuns(CipherKernel::Avx2)) return CipherKernel::Avx2;
  if (cipherKernelRuns(CipherKernel::Sse2)) return CipherKernel::Sse2;
  return CipherKernel::Scalar;
}

std::string_view cipherKernelName(CipherKernel kernel) noexcept {
  switch (kernel) {
    case CipherKernel::Scalar:
      return "scalar";
    case CipherKernel::Sse2:
      return "sse2";
    case CipherKernel::Avx2:
      return "avx2";
  }
  // As above, only for a value outside the enumeration.
  return "unknown";
}

}  // namespace sorv
