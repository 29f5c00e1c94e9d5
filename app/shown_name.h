// A file name as captions and messages show it.
#pragma once

#include <string>
#include <string_view>

namespace sorv {

// `name` with each control character written as an escape: \n, \r and \t,
// and \xHH for the other bytes 0x00 to 0x1F and 0x7F. A name may hold any of
// them, and shown raw a line break would start a line of the name's own
// choosing in a message ("理由: ..."). No two-byte character of UTF-8 or code
// page 932 holds such a byte, so the rest is left as it is for the window to
// read in whichever encoding it is.
std::string shownName(std::string_view name);

}  // namespace sorv
