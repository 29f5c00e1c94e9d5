// A stretch of the text as the units of a QString, each unit with the place
// of the text it stands for: what a piece is laid out from and what the
// input method is told surrounds the caret.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "text_model/edited_text.h"

namespace sorv {

// Reads what lies between `from` and `to` of `text` into the units of
// `shown`, and the place of each unit (both of a surrogate pair the same)
// and `to` for the end into `places`, item by item as the item reader reads
// them. A kept byte or a lone CR or LF is one unit, `keptAs`, listed in
// `kept` if given, and so is each byte of a line break; a character without
// a code is itself, listed in `uncoded` if given.
void decodeUnits(const EditedText& text, TextPoint from, TextPoint to, char16_t keptAs, QString& shown,
                 std::vector<TextPoint>& places, std::vector<std::pair<int, unsigned char>>* kept,
                 std::vector<std::pair<int, int>>* uncoded);

// Whether `unit` of `text` is the second unit of a surrogate pair.
inline bool lowSurrogateAt(const QString& text, int unit) {
  return unit > 0 && unit < text.size() && text.at(unit).isLowSurrogate();
}

}  // namespace sorv
