// File names are bytes: Linux takes any but '/' and NUL in a name, and an
// archive made on Windows leaves names in code page 932. Qt reads them as
// UTF-8, turning every other byte into U+FFFD, after which the file cannot be
// found again; these keep the bytes.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace sorv {

// The bytes of a name as a QString that gives them back through
// fileNameBytes: UTF-8 as it decodes, and each byte that is no part of
// UTF-8 as the lone surrogate U+DC00 plus the byte, which no UTF-8 decodes to.
QString fileNameString(std::string_view bytes);

// The bytes fileNameString took, or the UTF-8 of any other text.
std::string fileNameBytes(const QString& name);

// A text holding file names, to be read by the user: each part between '/',
// CR and LF as UTF-8 where it is UTF-8, else as code page 932 where it is
// that, else as UTF-8 with each byte that is neither written as \xHH. A
// control character in a part (TAB, ESC, DEL, U+0085 ...) is written as the
// escapes of its bytes (\t, \x1B, \x7F, \xC2\x85); CR and LF end parts, so
// a name must come with its own already escaped (see shownName).
QString readableText(std::string_view bytes);

}  // namespace sorv
