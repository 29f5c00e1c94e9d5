#include "shared/cipher_key.h"

namespace sorv {

std::variant<CipherKey, KeyRefusal> acceptKey(std::string_view typed) {
  CipherKey key;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < typed.size(); ++pos) {
    if (characterLength(typed, pos) == 2) return KeyRefusal::TwoByteCharacter;
    if (count == kMaxKeyLength) return KeyRefusal::TooLong;
    key.codes[count++] = codeOf(typed.substr(pos, 1));
  }
  if (count == 0) return KeyRefusal::Empty;
  key.length = static_cast<std::uint8_t>(count);
  return key;
}

}  // namespace sorv
