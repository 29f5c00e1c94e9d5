#include "char_code.h"

namespace sorv {

void appendCharacterOf(std::int32_t value, std::string& out) {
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

std::string characterOf(std::int32_t value) {
  std::string character;
  appendCharacterOf(value, character);
  return character;
}

std::size_t characterCount(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos)) ++count;
  return count;
}

}  // namespace sorv
