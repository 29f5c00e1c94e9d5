/*
 * Turns the typed key bytes into a CipherKey, or into the first refusal that applies, checking
 * faults in a fixed order.
 */
#include "shared/cipher_key.h"

namespace sorv {

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == 0x80; }

}  // namespace

std::variant<CipherKey, KeyRefusal> acceptKey(std::string_view typed) {
  bool control = false;
  for (std::size_t pos = 0; pos < typed.size(); ++pos) {
    // Returns at the first two-byte character, so every byte the loop passes before it is a whole
    // one-byte character.
    if (characterLength(typed, pos) == 2) return KeyRefusal::TwoByteCharacter;
    control = control || isControl(static_cast<unsigned char>(typed[pos]));
  }
  // Every character is one byte from here on.
  if (control) return KeyRefusal::ControlCharacter;
  // Comes after the control test, so an over-long key holding a TAB is refused as
  // ControlCharacter.
  if (typed.size() > kMaxKeyLength) return KeyRefusal::TooLong;
  if (typed.empty()) return KeyRefusal::Empty;
  if (typed.front() == ' ' || typed.back() == ' ') return KeyRefusal::SpaceAtEnd;
  CipherKey key;
  // Each byte is one character here, so codes[pos] takes the code of byte pos, and size ≤ 10 fits
  // codes.
  for (std::size_t pos = 0; pos < typed.size(); ++pos) key.codes[pos] = codeOf(typed.substr(pos, 1));
  key.length = static_cast<std::uint8_t>(typed.size());
  return key;
}

}  // namespace sorv
