/*
 * Builds the error for a character that code page 932 cannot write. It keeps the character's
 * place, code point, reason and any kept byte for the caller to read back.
 */
#include "shared/unencodable_character.h"

#include <string>

#include <utility>

namespace sorv {

UnencodableCharacter::UnencodableCharacter(std::size_t line, std::size_t column,
                                           std::uint32_t codePoint, Reason reason,
                                           std::optional<unsigned char> keptByte)
    : std::runtime_error((reason == Reason::JoinsRawByte ? "character joins a kept byte at line "
                                                         : "character not in code page 932 at line ") +
                         std::to_string(line) + ", column " + std::to_string(column)),
      line_(line),
      column_(column),
      codePoint_(codePoint),
      reason_(reason),
      keptByte_(keptByte) {}

}  // namespace sorv
