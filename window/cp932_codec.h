// The one crossing between the toolkit's text (UTF-16) and code page 932.
#pragma once

#include <string>
#include <string_view>

#include "window_ops.h"

namespace sorv {

// UTF-16 text decoded from code page 932 bytes.
struct DecodedText {
  std::u16string text;
  UndecodableBytes undecodable;
};

// Decodes code page 932 bytes as Windows does, never failing: a byte sequence
// that is no character becomes U+FFFD and is counted. Lines for the report are
// counted from 1, a new one after every CR LF, lone CR or lone LF.
DecodedText decodeCp932(std::string_view bytes);

// Encodes UTF-16 text as code page 932 bytes as Windows does. Throws
// UnencodableCharacter for the first character code page 932 cannot hold
// (lines as for decodeCp932, columns in characters from 1); nothing is returned then.
std::string encodeCp932(std::u16string_view text);

}  // namespace sorv
