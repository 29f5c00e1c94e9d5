// A long line is laid out a piece at a time: the pieces end where a row may
// end (never before 。、」, never inside an ASCII word with a space near), and
// a line of characters without a code is cut like any other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "codec/cp932_codec.h"
#include "qt_string_literal.h"
#include "text_view/text_view.h"
#include "repeated_text.h"

namespace sorv {
namespace {

std::string sjis(const QString& text) { return encodeCp932(text.toStdU16String(), RawBytes::Refuse); }

void showView(TextView& view) {
  view.resize(600, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setFocus();
}

// Where every row of the text's first line starts, found as the user finds
// it: Down, then Home, from the start until the caret goes no further.
std::vector<TextPoint> rowStarts(TextView& view) {
  std::vector<TextPoint> starts;
  view.placeCaret(0);
  for (;;) {
    starts.push_back(view.caret());
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Home);
    if (view.caret() <= starts.back()) return starts;
  }
}

TEST(TextViewLinePieces, NoRowOfALongJapaneseLineStartsWithAClosingMark) {
  // Each mark at every third character, so that a cut at any place but after
  // it falls before a mark in one line or another.
  const struct {
    const char* description;
    QString unit;
  } cases[] = {
      {"。", u"あい。"_qt},
      {"、", u"あい、"_qt},
      {"」", u"「い」"_qt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QString line = c.unit.repeated(12'000 / c.unit.size());
    const std::string bytes = sjis(line);
    const std::string marks = sjis(u"。、」"_qt);
    TextView view;
    view.setCp932Text(bytes);
    showView(view);
    const std::vector<TextPoint> starts = rowStarts(view);
    ASSERT_GT(starts.size(), 100u) << "the line wraps into many rows";
    EXPECT_GT(starts.back().byte, bytes.size() - 200) << "the rows reach the line's end";
    for (const TextPoint start : starts) {
      const std::string first = bytes.substr(start.byte, 2);
      for (std::size_t mark = 0; mark < marks.size(); mark += 2) {
        EXPECT_NE(first, marks.substr(mark, 2)) << "a row starts with a closing mark at byte " << start.byte;
      }
    }
  }
}

TEST(TextViewLinePieces, ARowOfALongAsciiLineStartsAfterASpace) {
  // Words of letters and digits, where a byte below 0x40 is no place to end a row.
  const struct {
    const char* description;
    std::string_view words;
  } cases[] = {
      {"letters and digits", "abc123def "},
      {"codes with a hyphen's like", "x1y2z3w4v5u6 "},
      {"a long word now and then", "a sesquipedalian1234567890word and short ones "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string line = repeated(c.words, 30'000 / c.words.size());
    TextView view;
    view.setCp932Text(line);
    showView(view);
    const std::vector<TextPoint> starts = rowStarts(view);
    ASSERT_GT(starts.size(), 100u);
    for (const TextPoint start : starts) {
      if (start.byte == 0) continue;
      EXPECT_EQ(line[start.byte - 1], ' ') << "a word is cut at byte " << start.byte << ": "
                                           << line.substr(start.byte - 10, 20);
    }
  }
}

// Characters without a code take no byte of the file: a line of them is still
// cut into pieces, so the input method is told a few pieces about the caret
// (as for any long line), not the whole line, and a key lays out one piece.
TEST(TextViewLinePieces, ALineOfCharactersWithoutACodeIsCutIntoPieces) {
  // Written into an empty text, or pasted into the middle of a long line
  // already laid out in pieces, so that one piece takes them all at first.
  const QString longLine = u"あ"_qt.repeated(5000);
  const struct {
    const char* description;
    QString unit;
    QString into;
  } cases[] = {
      {"Korean", u"한"_qt, {}},
      {"emoji", u"😀"_qt, {}},
      {"𠮷, a character beyond the first plane", u"𠮷"_qt, {}},
      {"between characters of the code page", u"あ😀い한"_qt, {}},
      {"emoji pasted into a long line", u"😀"_qt, longLine},
  };
  // Three pieces of at most 2,048 items, an item at most two units.
  constexpr qsizetype kToldAtMost = 3 * 2048 * 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QString pasted = c.unit.repeated(20'000 / c.unit.size());
    const QString line = c.into.left(c.into.size() / 2) + pasted + c.into.mid(c.into.size() / 2);
    TextView view;
    view.setCp932Text(sjis(c.into));
    showView(view);
    view.placeCaretBefore(static_cast<int>(c.into.size() / 2));
    view.viewport()->repaint();
    view.writeText(view.caret(), view.caret(), pasted);
    const QWidget& widget = view;
    for (const TextPoint at : {TextPoint{}, view.caret(), view.textEnd()}) {
      view.setSelection(at, at);
      const QString told = widget.inputMethodQuery(Qt::ImSurroundingText).toString();
      EXPECT_FALSE(told.isEmpty());
      EXPECT_LE(told.size(), kToldAtMost) << "of " << line.size() << " units";
    }
    // Every item still there once, wherever the pieces end.
    EXPECT_EQ(view.textBetween({}, view.textEnd()), line);
    const std::vector<TextPoint> starts = rowStarts(view);
    ASSERT_GT(starts.size(), 100u);
    QString rows;
    for (std::size_t row = 0; row < starts.size(); ++row) {
      const TextPoint end = row + 1 < starts.size() ? starts[row + 1] : view.textEnd();
      EXPECT_LT(starts[row], end);
      rows += view.textBetween(starts[row], end);
    }
    EXPECT_EQ(rows, line);
  }
}

}  // namespace
}  // namespace sorv
