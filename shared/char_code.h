// Character codes of code page 932 (Shift-JIS) text held as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorv {

// The code of one character: its byte (0..255), or for a two-byte character
// lead * 256 + trail read as a signed 16-bit number, so always negative.
using CharCode = std::int16_t;

// True for the bytes that open a two-byte character: 0x81..0x9F, 0xE0..0xFC.
constexpr bool isLeadByte(unsigned char byte) noexcept {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True for the bytes that may close a two-byte character: 0x40..0x7E, 0x80..0xFC.
// CR and LF are never trail bytes, so no broken character can swallow a line end.
constexpr bool isTrailByte(unsigned char byte) noexcept {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Length in bytes (1 or 2) of the character starting at `pos`, which must be
// inside `text`. A lead byte that is not followed by a trail byte (at the end
// of the text, or before a CR, say) stands alone as a one-byte character.
constexpr std::size_t characterLength(std::string_view text, std::size_t pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (isLeadByte(lead) && pos + 1 < text.size() &&
      isTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
    return 2;
  }
  return 1;
}

// The code of `character`, one character as cut by characterLength (1 or 2 bytes).
constexpr CharCode codeOf(std::string_view character) noexcept {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() < 2) return static_cast<CharCode>(first);
  const auto second = static_cast<unsigned char>(character[1]);
  return static_cast<CharCode>(static_cast<std::int32_t>(first) * 256 + second - 65536);
}

// The two bytes characterOf gives for a value that is no character: a
// well-formed pair in a row that code page 932 leaves unassigned, so it counts
// as one character in the text and shows as a replacement character on screen.
inline constexpr std::string_view kNoCharacter{"\x85\x40", 2};

// Appends to `out` the character whose code is `value`: 0..255 is that one
// byte; -32768..-1 is the two bytes of value + 65536 when they form a
// two-byte character. Any other value appends kNoCharacter. Inline, as the
// cipher reader calls it for every character of a file.
inline void appendCharacterOf(std::int32_t value, std::string& out) {
  if (value >= 0 && value <= 0xFF) {
    out.push_back(static_cast<char>(value));
    return;
  }
  if (value >= -32768 && value < 0) {
    const auto bits = static_cast<std::uint32_t>(value + 65536);
    const auto lead = static_cast<unsigned char>(bits >> 8);
    const auto trail = static_cast<unsigned char>(bits & 0xFFu);
    if (isLeadByte(lead) && isTrailByte(trail)) {
      out.push_back(static_cast<char>(lead));
      out.push_back(static_cast<char>(trail));
      return;
    }
  }
  out.append(kNoCharacter);
}

// The character whose code is `value`, as appendCharacterOf.
std::string characterOf(std::int32_t value);

// Calls f(character) for every character of `text` in order, each a view of
// one or two bytes cut by characterLength.
template <typename F>
void forEachCharacter(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = characterLength(text, pos);
    f(text.substr(pos, length));
    pos += length;
  }
}

// The number of characters of `text`, a two-byte character counting as one.
std::size_t characterCount(std::string_view text) noexcept;

}  // namespace sorv
