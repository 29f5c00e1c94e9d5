/*
 * Defines constructors of two errors. Each builds its what() message from its arguments and keeps
 * them for callers to read back.
 */
#include "window_ops.h"

#include <utility>

namespace sorv {

UnencodableCharacter::UnencodableCharacter(std::size_t line, std::size_t column,
                                           std::uint32_t codePoint, Reason reason)
    : std::runtime_error((reason == Reason::JoinsRawByte ? "character joins a kept byte at line "
                                                         : "character not in code page 932 at line ") +
                         std::to_string(line) + ", column " + std::to_string(column)),
      line_(line),
      column_(column),
      codePoint_(codePoint),
      reason_(reason) {}

// The base is built before path_, so the message reads path before it is moved. For example, 5
// lines needing 900 bytes against 800 gives "its 5 lines would take 900 bytes, more than the 800 a
// load may take".
LoadExceedsMemory::LoadExceedsMemory(std::string path, std::uint64_t lines, std::uint64_t needed,
                                     std::uint64_t budget)
    : std::runtime_error("will not load " + path + ": its " + std::to_string(lines) + " lines would take " +
                         std::to_string(needed) + " bytes, more than the " + std::to_string(budget) +
                         " a load may take"),
      path_(std::move(path)),
      lines_(lines),
      needed_(needed),
      budget_(budget) {}

}  // namespace sorv
