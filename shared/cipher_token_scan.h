// The token ends and line ends of a cipher file's bytes, and the bytes of
// two-byte characters and the CRs of a text, found a block at a time: what
// lets the reader and the writer go from token to token and from character
// to character without looking at each byte in turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/scan_path.h"

namespace sorv {

// The bytes one event mask covers.
inline constexpr std::size_t kScanBlock = 64;

// Looks at up to `blocks` blocks of kScanBlock bytes from `at`, in order. As
// long as every byte of a block is a hexadecimal digit (either case), "q", CR
// or LF, sets events[i] for it to the mask of its "q", CR and LF bytes (bit j
// for byte j) and goes on; returns how many blocks were such, stopping at the
// first that is not (a byte of a two-byte character, a space, any other
// character). Scalar looks at each byte; Sse2 and Avx2 must run here
// (scanPathRuns) and give the same.
std::size_t scanTokenBlocks(const char* at, std::size_t blocks, std::uint64_t* events,
                            ScanPath kernel) noexcept;

// What the writer needs to know of kScanBlock bytes of text: bit j of each
// mask stands for byte j.
struct TextBlockMasks {
  std::uint64_t leads = 0;   // bytes that may open a two-byte character
  std::uint64_t trails = 0;  // bytes that may close one
  std::uint64_t crs = 0;     // CR bytes
};

// The masks of the kScanBlock bytes of text at `at`. Scalar looks at each
// byte; Sse2 and Avx2 must run here (scanPathRuns) and give the same.
TextBlockMasks scanTextBlock(const char* at, ScanPath kernel) noexcept;

}  // namespace sorv
