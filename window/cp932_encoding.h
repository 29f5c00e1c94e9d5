// Encoding pieces shared by the codec and the text area's mapping, which count
// lines differently and so locate a failed character each in their own way.
// Not for use outside window/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "window_ops.h"

namespace sorv::detail {

// Appends the code page 932 bytes of `text` to `out` up to the first character
// that code page 932 cannot hold, and returns that character's index in `text`
// (text.size() when all of it was encoded). Throws std::system_error when
// iconv itself fails.
std::size_t appendCp932(std::u16string_view text, std::string& out);

// The error for the first unencodable character, at `pos` of `text`, on line
// `line` that starts at `lineStart`; its code point joins a surrogate pair.
UnencodableCharacter unencodableAt(std::u16string_view text, std::size_t line,
                                   std::size_t lineStart, std::size_t pos);

}  // namespace sorv::detail
