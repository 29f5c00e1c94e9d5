// Whether an edit leaves the items on either side of it as they were read.
#pragma once

#include <string_view>

namespace sorv {

// An item of code page 932 text is what the caret steps over: a CR LF, a
// character (one byte or two, as characterLength cuts them), or a kept byte,
// a lone CR or LF among them. An edit that writes `inserted` between
// `before`, the item that ended where it starts, and `after`, the item that
// started where it ends, must leave both read as the same items: erasing what
// stood between a kept lead byte and a trail byte, or between a lone CR and a
// lone LF, would make them one character or a line break that nobody typed.
// `before` or `after` is empty at the start or end of the text.
bool keepsNeighbourItems(std::string_view before, std::string_view inserted, std::string_view after);

}  // namespace sorv
