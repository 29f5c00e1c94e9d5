// The own text view's selection by the mouse and drops, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qt_string_literal.h"
#include "shown_view.h"
#include "text_view/text_view.h"
#include "window/file_drop_filter.h"
#include "repeated_text.h"

namespace sorv {
namespace {

// ---- Words, lines and the mouse

struct WordCase {
  const char* name;
  std::string before;
  std::string word;
  std::string after;
  std::size_t clickInWord;  // bytes into the word
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }

class TextViewWords : public testing::TestWithParam<WordCase> {};

// A double click selects a run of one script, never across a line break.
TEST_P(TextViewWords, DoubleClickSelectsARunOfOneScript) {
  const WordCase& c = GetParam();
  auto view = shownView(c.before + c.word + c.after);
  const std::size_t at = c.before.size() + c.clickInWord;
  view->setSelection({at, 0}, {at, 0});  // on screen
  view->viewport()->repaint();
  click(*view, pointOf(*view, at), 2);
  EXPECT_EQ(selected(*view), std::pair(c.before.size(), c.before.size() + c.word.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Japanese, TextViewWords,
    testing::Values(WordCase{"KanjiAmongKana", sjis(u"私は"), sjis(u"東京都"), sjis(u"に行く。"), 2},
                    WordCase{"HiraganaAfterKanji", sjis(u"東京都"), sjis(u"にいく"), sjis(u"。"), 4},
                    WordCase{"KatakanaWithLongVowels", sjis(u"の"), sjis(u"コーヒー"), sjis(u"を"), 2},
                    WordCase{"HiraganaWithALongVowel", sjis(u"「"), sjis(u"すごーい"), sjis(u"！"), 6},
                    WordCase{"LettersAndDigits", sjis(u"値は"), "abc_12", sjis(u"です"), 3},
                    WordCase{"FullWidthLettersAndDigits", sjis(u"値は"), sjis(u"ＡＢＣ１２"), sjis(u" です"), 8},
                    WordCase{"HalfWidthKatakana", "a ", sjis(u"ｶﾀｶﾅｰ"), sjis(u"。"), 1},
                    WordCase{"MarkAlone", sjis(u"あ"), sjis(u"。"), sjis(u"い"), 0},
                    WordCase{"KeptByteAlone", "ab", "\x82", " cd", 0},
                    WordCase{"LoneCrAlone", "ab", "\r", "cd", 0},
                    WordCase{"Spaces", "a", "  ", "b", 1},
                    WordCase{"AtTheLineEndTheWordBefore", sjis(u"これは"), "abc", "\r\nabc", 3},
                    // Longer than a piece of a long line's layout.
                    WordCase{"RunOverPieces", sjis(u"漢"), repeated(sjis(u"あ"), 3000), sjis(u"漢"), 4000}),
    [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

// Three clicks select the line with its break; a double click held and
// dragged goes on by words; Shift+click extends.
TEST(TextViewMouse, SelectsLinesWordsAndExtends) {
  const std::string text = sjis(u"東京都に行く\r\nabc def ghi\r\nend");
  auto view = shownView(text);
  const std::size_t second = sjis(u"東京都に行く\r\n").size();
  click(*view, pointOf(*view, second + 5), 3);
  EXPECT_EQ(selected(*view), std::pair(second, second + 13));

  // From "def" back to "東京都", by words.
  view = shownView(text);
  const QPoint def = pointOf(*view, second + 5);
  click(*view, def, 1);
  sendMouse(*view, QEvent::MouseButtonDblClick, def, Qt::LeftButton);
  sendMouse(*view, QEvent::MouseMove, pointOf(*view, 2), Qt::LeftButton);
  EXPECT_EQ(selected(*view), (std::pair<std::size_t, std::size_t>(0, second + 7)));
  sendMouse(*view, QEvent::MouseButtonRelease, pointOf(*view, 2), Qt::LeftButton);

  click(*view, pointOf(*view, 2), 1);
  click(*view, pointOf(*view, second + 9), 1, Qt::ShiftModifier);
  EXPECT_EQ(view->anchor().byte, 2u);
  EXPECT_EQ(view->caret().byte, second + 9);
}

// Held past the bottom, the selection scrolls on past what was on screen.
TEST(TextViewMouse, DragPastTheBottomScrolls) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\r\n";
  auto view = shownView(text);
  const std::size_t lastShown = view->pointAt(QPointF(590, view->viewport()->height() - 2)).byte;
  sendMouse(*view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  sendMouse(*view, QEvent::MouseMove, {5, view->viewport()->height() + 30}, Qt::LeftButton);
  // Scrolled on by its timer, with the button still held, past what was shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->caret().byte > lastShown + 12; }, 10000));
  sendMouse(*view, QEvent::MouseButtonRelease, {5, view->viewport()->height() + 30}, Qt::LeftButton);
  EXPECT_EQ(view->anchor().byte, 0u);
  EXPECT_GT(view->caret().byte, lastShown + 12);
}

// ---- Characters without a code

// Such characters take no byte: the mouse must tell the places among them
// apart as the screen shows them, not only by the byte they stand at.
struct UncodedMouseCase {
  const char* name;
  enum class Act { Click, DoubleClick, TripleClick, Drop } act;
  TextPoint at;
  TextPoint anchorAfter;
  TextPoint caretAfter;
  const char16_t* textAfter;
};

void PrintTo(const UncodedMouseCase& c, std::ostream* out) { *out << c.name; }

class TextViewMouseUncoded : public testing::TestWithParam<UncodedMouseCase> {};

std::string described(TextPoint at) { return std::to_string(at.byte) + "+" + std::to_string(at.uncoded); }

// A point of the viewport that the view reads as the place `at`.
QPoint pointOfPlace(TextView& view, TextPoint at) {
  for (int y = 2; y < view.viewport()->height(); y += 3) {
    for (int x = 0; x < view.viewport()->width(); ++x) {
      if (view.pointAt(QPointF(x, y)) == at) return {x, y};
    }
  }
  ADD_FAILURE() << "no point shows " << described(at);
  return {};
}

TEST_P(TextViewMouseUncoded, LandsAmongThemAsShown) {
  const UncodedMouseCase& c = GetParam();
  // a b space é 😀 c d CR LF e f é: é and 😀 stand at byte 3, the last é at 9.
  auto view = shownView("ab cd\r\nef");
  view->writeText({3, 0}, {3, 0}, QString::fromUtf16(u"\u00E9\U0001F600"));
  view->writeText(view->textEnd(), view->textEnd(), QString::fromUtf16(u"\u00E9"));
  view->setSelection({}, {});
  view->viewport()->repaint();
  const QPoint at = pointOfPlace(*view, c.at);
  if (c.act == UncodedMouseCase::Act::Drop) {
    QMimeData data;
    data.setText(u"x"_qt);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
  } else {
    click(*view, at, 1 + static_cast<int>(c.act));
  }
  EXPECT_EQ(described(view->anchor()), described(c.anchorAfter));
  EXPECT_EQ(described(view->caret()), described(c.caretAfter));
  EXPECT_EQ(view->textBetween({}, view->textEnd()), QString::fromUtf16(c.textAfter));
}

using Act = UncodedMouseCase::Act;
constexpr const char16_t* kUncodedText = u"ab \u00E9\U0001F600cd\nef\u00E9";

INSTANTIATE_TEST_SUITE_P(
    Places, TextViewMouseUncoded,
    testing::Values(UncodedMouseCase{"ClickBetweenThem", Act::Click, {3, 1}, {3, 1}, {3, 1}, kUncodedText},
                    UncodedMouseCase{"ClickAfterThem", Act::Click, {3, 2}, {3, 2}, {3, 2}, kUncodedText},
                    // 😀 is a word alone; c and d one after it.
                    UncodedMouseCase{"DoubleClickTheWordAfterThem", Act::DoubleClick, {4, 0}, {3, 2}, {5, 0},
                                     kUncodedText},
                    UncodedMouseCase{"DoubleClickOneOfThem", Act::DoubleClick, {3, 1}, {3, 1}, {3, 2}, kUncodedText},
                    UncodedMouseCase{"TripleClickTheLastLineWithThemAtItsEnd", Act::TripleClick, {8, 0}, {7, 0},
                                     {9, 1}, kUncodedText},
                    UncodedMouseCase{"DropBetweenThem", Act::Drop, {3, 1}, {4, 0}, {4, 0},
                                     u"ab \u00E9x\U0001F600cd\nef\u00E9"}),
    [](const testing::TestParamInfo<UncodedMouseCase>& info) { return std::string(info.param.name); });

// ---- Drops

struct DropCase {
  const char* name;
  std::string bytes;
  std::size_t at;
  QString text;
  QList<QUrl> urls;
  std::string bytesAfter;
  bool taken;
  int filesOpened;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class TextViewDrops : public testing::TestWithParam<DropCase> {};

// Text dropped from another program is written at the drop, and taken only
// when written; a local file still reaches the window's filter on the
// viewport, and is no text here.
TEST_P(TextViewDrops, WriteTextAndLeaveFilesToTheFilter) {
  const DropCase& c = GetParam();
  auto view = shownView(c.bytes);
  auto* filter = new FileDropFilter(view->viewport());
  QSignalSpy opened(filter, &FileDropFilter::fileDropped);
  QMimeData data;
  if (!c.text.isNull()) data.setText(c.text);
  if (!c.urls.isEmpty()) data.setUrls(c.urls);
  const QPoint at = pointOf(*view, c.at);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &move);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &drop);
  EXPECT_EQ(view->text().all(), c.bytesAfter);
  EXPECT_EQ(drop.isAccepted(), c.taken);
  EXPECT_EQ(opened.count(), c.filesOpened);
}

const QList<QUrl> kOneFile{QUrl::fromLocalFile(u"/tmp/a.txt"_qt)};

INSTANTIATE_TEST_SUITE_P(
    Drops, TextViewDrops,
    testing::Values(
        DropCase{"Text", "ab\r\ncd", 5, QString::fromUtf16(u"\u3042\nx"), {}, "ab\r\nc\x82\xA0\r\nxd", true, 0},  // あ
        // "｡" (0xA1) after a kept lead byte 0x82 would read as ぃ with it: it is
        // taken, and the seam between them is for a save to refuse.
        DropCase{"TextBesideAKeptByte", "\x82 x", 1, QString::fromUtf16(u"\uFF61"), {}, "\x82\xA1 x", true, 0},
        DropCase{"OneLocalFile", "ab\r\ncd", 5, {}, kOneFile, "ab\r\ncd", true, 1},
        DropCase{"FileWithItsNameAsText", "ab\r\ncd", 5, u"/tmp/a.txt"_qt, kOneFile, "ab\r\ncd", true, 1}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
