// A reproducible Japanese text in code page 932 for measuring the core and the codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorv::bench {

// The size every figure is measured on: big enough that a file's whole trip
// through the page cache and the allocator shows, as a long document's would.
inline constexpr std::size_t kSampleTextSize = std::size_t{64} << 20;
inline constexpr std::uint64_t kSampleTextSeed = 0x5eed'932;

// Lines of about 40 characters, each followed by CR LF, filled up to at most
// `size` bytes (the last line that would cross it is left out): runs of
// hiragana, katakana, level-1 kanji, Japanese punctuation, ASCII words and
// half-width katakana, every byte pair a character code page 932 maps. The
// same `seed` gives the same bytes on every machine.
std::string makeSampleText(std::size_t size, std::uint64_t seed);

}  // namespace sorv::bench
