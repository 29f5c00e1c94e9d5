// What the window tests read of the text view and where they put its caret.
#pragma once

#include <QString>
#include <string>

#include "codec/cp932_codec.h"
#include "window/qt_strings.h"
#include "text_view/text_view.h"

namespace sorv::test {

// The text as the user sees it, each line break one LF.
inline QString shownText(const TextView& view) {
  return view.textBetween({}, view.textEnd());
}

// The characters before the caret, a line break one.
inline int caretIndex(const TextView& view) {
  return static_cast<int>(view.textBetween({}, view.caret()).size());
}

}  // namespace sorv::test
