// The view's text counted as the text area counts its own: a CR LF is one
// character, and so is a byte that forms none; the caret placed by those
// counts lands where the text area's would.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "text_view/text_view.h"

namespace sorv {
namespace {

// Larger than the piece the measures read at a time, so that a character or
// a CR LF lies across the end of one.
constexpr std::size_t kPastOnePiece = std::size_t{1} << 20;

TEST(TextViewMeasures, CountAndPlaceByCharactersAsTheTextAreaDoes) {
  const struct {
    const char* description;
    std::string text;
    int lines;
    int characters;
    int before;              // placeCaretBefore
    std::size_t caretAfter;  // the byte it puts the caret at
  } cases[] = {
      {"empty", "", 1, 0, 0, 0},
      {"a CR LF is one character", "ab\r\ncd", 2, 5, 3, 4},
      {"before a CR LF", "ab\r\ncd", 2, 5, 2, 2},
      {"two-byte characters", "\x93\xFA\x96\x7B\r\n\x8C\xEA", 2, 4, 3, 6},  // 日本 語
      {"a lead byte before CR LF is a character of its own", "\x82\r\nx", 2, 3, 2, 3},
      {"a lone CR is a character of its line", "a\rb", 1, 3, 2, 2},
      {"past the end: at the end", "abc", 1, 3, 9, 3},
      {"a CR LF across the end of a piece", std::string(kPastOnePiece - 1, 'x') + "\r\ny", 2,
       static_cast<int>(kPastOnePiece) + 1, static_cast<int>(kPastOnePiece), kPastOnePiece + 1},
      {"a two-byte character across the end of a piece", std::string(kPastOnePiece - 1, 'x') + "\x82\xA0z", 1,
       static_cast<int>(kPastOnePiece) + 1, static_cast<int>(kPastOnePiece), kPastOnePiece + 1},
  };
  TextView view;
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  for (const auto& c : cases) {
    view.setCp932Text(c.text);
    EXPECT_EQ(view.lineCount(), c.lines) << c.description;
    EXPECT_EQ(view.characterCount(), c.characters) << c.description;
    view.placeCaretBefore(c.before);
    EXPECT_EQ(view.caret().byte, c.caretAfter) << c.description;
  }
}

TEST(TextViewMeasures, PlacesTheCaretAtALinesEnd) {
  TextView view;
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setCp932Text("ab\r\n\x93\xFA\x96\x7B\r\n");  // ab 日本 and an empty line
  const std::size_t ends[] = {2, 8, 10};
  for (int line = 0; line < 3; ++line) {
    view.placeCaretAtLineEnd(line);
    EXPECT_EQ(view.caret().byte, ends[line]) << "line " << line;
  }
}

}  // namespace
}  // namespace sorv
