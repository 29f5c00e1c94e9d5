// The key in force: up to ten character codes that the cipher adds, in turn,
// to the codes of the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "shared/char_code.h"

namespace sorv {

inline constexpr std::size_t kMaxKeyLength = 10;

// The key both programs start with, unless the defaultKey setting names another.
inline constexpr std::string_view kFallbackKey{"quillbex"};

struct CipherKey {
  // codes[0..length-1] are the key's character codes; the rest are never read.
  std::array<CharCode, kMaxKeyLength> codes{};
  // 1..kMaxKeyLength.
  std::uint8_t length = 1;

  // The code at `position`, which must be below length.
  CharCode keyCode(std::size_t position) const noexcept { return codes[position]; }

  // The position after `position`: the key is used cyclically.
  std::size_t nextPosition(std::size_t position) const noexcept {
    return position + 1 >= length ? 0 : position + 1;
  }

  friend bool operator==(const CipherKey&, const CipherKey&) = default;
};

// Why a typed key was not accepted.
enum class KeyRefusal {
  Empty,             // no character at all
  TooLong,           // more than kMaxKeyLength characters
  TwoByteCharacter,  // a full-width character: its sum with a two-byte
                     // character of the text can leave the 16-bit range
  ControlCharacter,  // a TAB, a line break or another control character,
                     // which a pasted key carries unseen in the masked box
  SpaceAtEnd,        // a space first or last, as a pasted key often has
  Unencodable,       // a character code page 932 cannot hold (the key box
                     // refused to give it; acceptKey never says this)
};

// The key spelled by `typed` (code page 932 bytes, as in the key box), or why
// it is refused. Where a key has several faults, the first of these names it:
// a full-width character, a control character (bytes 0x00 to 0x1F, 0x7F and
// 0x80, which reads as U+0080), more than ten characters, a space at either
// end, no character. Never throws.
std::variant<CipherKey, KeyRefusal> acceptKey(std::string_view typed);

}  // namespace sorv
