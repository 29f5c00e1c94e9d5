/*
 * Builds one character's bytes from its code through appendCharacterOf, and counts a text's
 * characters by stepping through it with characterLength.
 */
#include "shared/char_code.h"

namespace sorv {

std::string characterOf(std::int32_t value) {
  std::string character;
  appendCharacterOf(value, character);
  return character;
}

std::size_t characterCount(std::string_view text) noexcept {
  std::size_t count = 0;
  // A lead byte with no trail byte after it steps by one and counts as one character; empty text
  // gives 0.
  for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos)) ++count;
  return count;
}

}  // namespace sorv
