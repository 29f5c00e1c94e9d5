#include "window_ops.h"

namespace sorv {

UnencodableCharacter::UnencodableCharacter(std::size_t line, std::size_t column,
                                           std::uint32_t codePoint)
    : std::runtime_error("character not in code page 932 at line " + std::to_string(line) +
                         ", column " + std::to_string(column)),
      line_(line),
      column_(column),
      codePoint_(codePoint) {}

}  // namespace sorv
