// Whether a file already on disk holds cipher text, so that a plain text save
// about to replace it can ask before it writes the deciphered text in the clear.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorv {

// How much of a file the probe reads: enough to tell a cipher file from a
// plain text one, little enough to cost nothing before a save.
inline constexpr std::size_t kCipherProbeSize = std::size_t{64} << 10;

// Whether `bytes` read as a cipher file: at least one token of digits and a
// "q", and nothing but hexadecimal digits (either case), "q", CR and LF.
bool readsAsCipherText(std::string_view bytes) noexcept;

// Whether the regular file at `path` (through any link) reads as a cipher
// file by its first kCipherProbeSize bytes. A missing, unreadable or empty
// file, and anything that is no regular file, is none: the save that asks
// reports its own failure. Never blocks on a pipe; throws nothing but
// std::bad_alloc.
bool readsAsCipherFile(const std::string& path);

}  // namespace sorv
