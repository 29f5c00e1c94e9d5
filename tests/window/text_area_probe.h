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
  return fromUtf16(decodeCp932(area.cp932Text()).text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#else
  return area.toPlainText();
#endif
}

// The characters before the caret, a line break one.
inline int caretIndex(const TextArea& area) {
#ifdef SORV_TEXT_VIEW
  const std::string before = area.text().bytes(0, area.caret());
  return static_cast<int>(fromUtf16(decodeCp932(before).text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size());
#else
  return area.textCursor().position();
#endif
}

}  // namespace sorv::test
