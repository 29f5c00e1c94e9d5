// The text of a stretch of an edited text as other programs read it, made in
// one pass over its items straight into the form asked for, so that no other
// whole copy of a long text stands between.
#pragma once

#include <QByteArray>
#include <QString>

#include "text_model/edited_text.h"

namespace sorv {

// What lies between `from` and `to` (items that start before `from` left
// out): a line break as LF, a kept byte or a lone CR or LF as U+FFFD, a
// character without a code as itself. Empty when `to` is not after `from`.
// Throws std::bad_alloc when the text does not fit in memory.
QByteArray utf8Between(const EditedText& text, TextPoint from, TextPoint to);
QString utf16Between(const EditedText& text, TextPoint from, TextPoint to);

}  // namespace sorv
