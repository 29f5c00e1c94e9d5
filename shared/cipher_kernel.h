// Which kernel enciphers and deciphers cipher files: the plain byte-by-byte
// rules, or the same rules with blocks of bytes looked at all at once.
#pragma once

#include <array>
#include <string_view>

namespace sorv {

enum class CipherKernel {
  // Byte by byte, token by token: the rules as they read, on every processor.
  Scalar,
  // The reader finds the token ends and line ends of 16 bytes at a time and
  // reads a token's digits at once; the writer finds the two-byte characters
  // and CRs of 16 bytes of text at a time and writes a token in one store.
  // x86-64 only.
  Sse2,
  // As Sse2 with 32 bytes at a time, where the processor has AVX2.
  Avx2,
};

inline constexpr std::array<CipherKernel, 3> kCipherKernels{CipherKernel::Scalar, CipherKernel::Sse2,
                                                           CipherKernel::Avx2};

// True when this build and this processor can run `kernel`; Scalar always runs.
bool cipherKernelRuns(CipherKernel kernel) noexcept;

// The fastest kernel that runs here, asked of the processor once per call.
CipherKernel fastestCipherKernel() noexcept;

// "scalar", "sse2" or "avx2", for benchmarks and test names.
std::string_view cipherKernelName(CipherKernel kernel) noexcept;

}  // namespace sorv
