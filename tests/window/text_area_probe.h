// What the window tests read of the text area and where they put its caret,
// the own text view.
#pragma once

#include <QString>
#include <string>

#include "codec/cp932_codec.h"
#include "window/qt_strings.h"
#include "text_view/text_view.h"

namespace sorv::test {

// The text as the user sees it, each line break one LF.
inline QString shownText(const TextView& area) {
  return area.textBetween({}, area.textEnd());
}

// The characters before the caret, a line break one.
inline int caretIndex(const TextView& area) {
  return static_cast<int>(area.textBetween({}, area.caret()).size());
}

}  // namespace sorv::test
