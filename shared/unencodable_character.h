// The error of a text that code page 932 cannot write as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace sorv {

// Raised when a text of the window holds a character that code page 932
// cannot represent. Line and column count from 1, in characters.
class UnencodableCharacter : public std::runtime_error {
 public:
  enum class Reason {
    NotInCodePage,  // code page 932 has no code for it
    // Written next to a byte kept from the file, it would form another
    // character with it, or tear one apart: the file would then read back
    // otherwise than the text showed.
    JoinsRawByte,
  };

  UnencodableCharacter(std::size_t line, std::size_t column, std::uint32_t codePoint,
                       Reason reason = Reason::NotInCodePage, std::optional<unsigned char> keptByte = {});
  Reason reason() const noexcept { return reason_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }
  // The character's Unicode scalar value, for naming it in a message.
  std::uint32_t codePoint() const noexcept { return codePoint_; }
  // The byte, when what stops is no character but a byte kept from the file.
  std::optional<unsigned char> keptByte() const noexcept { return keptByte_; }

 private:
  std::size_t line_;
  std::size_t column_;
  std::uint32_t codePoint_;
  Reason reason_;
  std::optional<unsigned char> keptByte_;
};

}  // namespace sorv
