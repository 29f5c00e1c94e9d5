// What the window tests read of the text area and where they put its caret,
// whichever edit control the window is built with (window/text_area_type.h).
#pragma once

#include <QString>
#include <string>

#include "codec/cp932_codec.h"
#include "text_area/qt_strings.h"
#include "window/text_area_type.h"

namespace sorv::test {

// The text as the user sees it, each line break one LF.
inline QString shownText(const TextArea& area) {
#ifdef SORV_TEXT_VIEW
  return area.textBetween({}, area.textEnd());
#else
  return area.toPlainText();
#endif
}

// The characters before the caret, a line break one.
inline int caretIndex(const TextArea& area) {
#ifdef SORV_TEXT_VIEW
  return static_cast<int>(area.textBetween({}, area.caret()).size());
#else
  return area.textCursor().position();
#endif
}

}  // namespace sorv::test
