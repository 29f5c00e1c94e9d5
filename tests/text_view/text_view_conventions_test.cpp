// What the view has in common with the desktop's other editors: Ctrl with
// plus, minus, 0 or the wheel sizes the text for the run, Insert toggles
// overwriting with a block caret, and the wheel and the touchpad scroll by
// what they moved, small movements adding up.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "shown_view.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int times = 1;
};

struct ZoomCase {
  const char* name;
  std::vector<Press> presses;
  double pointSize;
};

void PrintTo(const ZoomCase& zoom, std::ostream* out) { *out << zoom.name; }

class TextViewZoomKeys : public testing::TestWithParam<ZoomCase> {};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlKeypad = Qt::ControlModifier | Qt::KeypadModifier;

// The keys size the text a point at a time from the 12 points it was given,
// within 6 to 72, and Ctrl+0 brings the given size back; none of them
// writes into the text.
TEST_P(TextViewZoomKeys, SizeTheTextWithinBounds) {
  const ZoomCase& zoom = GetParam();
  auto view = shownView("abc");
  QFont given = view->font();
  given.setPointSizeF(12);
  view->setFont(given);
  for (const Press& press : zoom.presses) {
    for (int i = 0; i < press.times; ++i) QTest::keyClick(view.get(), press.key, press.modifiers);
  }
  EXPECT_DOUBLE_EQ(view->font().pointSizeF(), zoom.pointSize);
  EXPECT_EQ(view->text().all(), "abc");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextViewZoomKeys,
    testing::Values(ZoomCase{"CtrlPlus", {{Qt::Key_Plus, kCtrl}}, 13},
                    ZoomCase{"CtrlEqual", {{Qt::Key_Equal, kCtrl}}, 13},
                    // Ctrl+Shift+; on a Japanese keyboard, Ctrl+Shift+= on an American one.
                    ZoomCase{"CtrlShiftPlus", {{Qt::Key_Plus, kCtrlShift}}, 13},
                    ZoomCase{"KeypadPlus", {{Qt::Key_Plus, kCtrlKeypad}, {Qt::Key_Plus, kCtrlKeypad}}, 14},
                    ZoomCase{"CtrlMinus", {{Qt::Key_Minus, kCtrl}}, 11},
                    ZoomCase{"KeypadMinus", {{Qt::Key_Minus, kCtrlKeypad}}, 11},
                    ZoomCase{"BackWithCtrl0", {{Qt::Key_Plus, kCtrl, 3}, {Qt::Key_Minus, kCtrl}, {Qt::Key_0, kCtrl}}, 12},
                    ZoomCase{"Ctrl0FromSmaller", {{Qt::Key_Minus, kCtrl, 2}, {Qt::Key_0, kCtrl}}, 12},
                    ZoomCase{"NoSmallerThan6", {{Qt::Key_Minus, kCtrl, 10}}, 6},
                    ZoomCase{"NoLargerThan72", {{Qt::Key_Plus, kCtrl, 70}}, 72},
                    ZoomCase{"BackFromTheBound", {{Qt::Key_Minus, kCtrl, 10}, {Qt::Key_Plus, kCtrl}}, 7},
                    // Shift with minus is no zoom key (= on a Japanese keyboard).
                    ZoomCase{"CtrlShiftEqualIsNone", {{Qt::Key_Equal, kCtrlShift}}, 12}),
    [](const testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

// 200 lines of six bytes with their line breaks, one row each.
constexpr std::size_t kLineBytes = 6;
std::string shortLines() {
  std::string text;
  char line[16];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(line, sizeof line, "L%03d\r\n", i);
    text += line;
  }
  return text;
}

void wheel(TextView& view, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(20, 20);
  QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.viewport(), &event);
}

double caretHeight(TextView& view) {
  return static_cast<QWidget&>(view).inputMethodQuery(Qt::ImCursorRectangle).toRect().height();
}

// Ctrl and the wheel: a notch is a point, half notches add up, and the rows
// are laid out again in the new size.
TEST(TextViewZoomWheel, ANotchIsAPointAndTheRowsFollow) {
  auto view = shownView(shortLines());
  QFont given = view->font();
  given.setPointSizeF(12);
  view->setFont(given);
  const double rowBefore = caretHeight(*view);
  wheel(*view, {0, 120}, {}, kCtrl);
  EXPECT_DOUBLE_EQ(view->font().pointSizeF(), 13);
  wheel(*view, {0, 60}, {}, kCtrl);
  EXPECT_DOUBLE_EQ(view->font().pointSizeF(), 13);
  wheel(*view, {0, 60}, {}, kCtrl);
  EXPECT_DOUBLE_EQ(view->font().pointSizeF(), 14);
  EXPECT_GT(caretHeight(*view), rowBefore);
  wheel(*view, {0, -240}, {}, kCtrl);
  EXPECT_DOUBLE_EQ(view->font().pointSizeF(), 12);
  EXPECT_EQ(caretHeight(*view), rowBefore);
  // No scrolling while zooming.
  view->viewport()->repaint();
  EXPECT_EQ(view->pointAt(QPointF(10, 2)).byte / kLineBytes, 0u);
}

// A wheel event: its angle delta, and a touchpad's pixel delta as rows
// down less some pixels (none when both are 0).
struct Move {
  QPoint angle;
  int pixelRowsDown = 0;
  int pixelsShort = 0;
};

struct ScrollCase {
  const char* name;
  std::vector<Move> moves;
  int topLine;
};

void PrintTo(const ScrollCase& scroll, std::ostream* out) { *out << scroll.name; }

class TextViewWheelScroll : public testing::TestWithParam<ScrollCase> {};

// With three rows a notch (Qt's wheelScrollLines), from the top of a text of
// short lines, the wheel and the touchpad bring the line named to the top.
TEST_P(TextViewWheelScroll, MovesByWhatWasMoved) {
  const ScrollCase& scroll = GetParam();
  auto view = shownView(shortLines());
  ASSERT_EQ(QApplication::wheelScrollLines(), 3);
  const int row = qRound(QFontMetricsF(view->font()).lineSpacing());
  for (const Move& move : scroll.moves) {
    const QPoint pixels(0, -(move.pixelRowsDown * row - move.pixelsShort));
    wheel(*view, move.angle, pixels);
  }
  view->viewport()->repaint();
  EXPECT_EQ(view->pointAt(QPointF(10, 2)).byte / kLineBytes, static_cast<std::size_t>(scroll.topLine));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TextViewWheelScroll,
    testing::Values(ScrollCase{"ANotchIsThreeRows", {{{0, -120}}}, 3},
                    ScrollCase{"ANotchUpAfterTwoDown", {{{0, -120}}, {{0, -120}}, {{0, 120}}}, 3},
                    // A wheel of finer steps: eight of 15 are a notch.
                    ScrollCase{"FineStepsAddUp",
                               {{{0, -15}}, {{0, -15}}, {{0, -15}}, {{0, -15}},
                                {{0, -15}}, {{0, -15}}, {{0, -15}}, {{0, -15}}},
                               3},
                    ScrollCase{"ThirdsAddUp", {{{0, -20}}, {{0, -20}}, {{0, -20}}, {{0, -20}}}, 2},
                    ScrollCase{"LessThanARowWaits", {{{0, -30}}}, 0},
                    // A rest kept going down does not eat into a move up.
                    ScrollCase{"TurningStartsAfresh", {{{0, -120}}, {{0, -30}}, {{0, 40}}}, 2},
                    // The pixel delta is taken over the angle delta sent with it.
                    ScrollCase{"PixelsTakenOverAngle", {{{0, -120}, 5}}, 5},
                    ScrollCase{"PixelsShortOfARowWait", {{{0, -24}, 2, 3}}, 1},
                    ScrollCase{"PixelsAddUp", {{{0, -10}, 1, 3}, {{0, -10}, 0, -3}}, 1}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// A key press typing `text`, or a commit of an input method.
struct Typing {
  QString text;
  bool committed = false;
};

struct OverwriteCase {
  const char* name;
  std::string text;
  std::size_t caret;
  std::size_t anchor;
  int inserts;  // Insert presses before typing
  std::vector<Typing> typing;
  std::string expected;
  std::size_t caretAfter;
};

void PrintTo(const OverwriteCase& overwrite, std::ostream* out) { *out << overwrite.name; }

class TextViewOverwrite : public testing::TestWithParam<OverwriteCase> {};

Typing key(const char16_t* text) { return {QString::fromUtf16(text), false}; }
Typing commit(const char16_t* text) { return {QString::fromUtf16(text), true}; }

// Insert toggles overwriting: each character typed takes the place of the
// one after the caret up to the line's end, where it inserts; an input
// method's commit takes the place of one character, as in GTK's editors.
// One undo takes back the whole run and leaves the text as it was.
TEST_P(TextViewOverwrite, WritesOverOneForOneAndUndoesAsOneStep) {
  const OverwriteCase& overwrite = GetParam();
  auto view = shownView(overwrite.text);
  view->setSelection({overwrite.anchor, 0}, {overwrite.caret, 0});
  for (int i = 0; i < overwrite.inserts; ++i) QTest::keyClick(view.get(), Qt::Key_Insert);
  EXPECT_EQ(view->overwriting(), overwrite.inserts % 2 == 1);
  for (const Typing& typing : overwrite.typing) {
    if (typing.committed) {
      QInputMethodEvent event;
      event.setCommitString(typing.text);
      QCoreApplication::sendEvent(view.get(), &event);
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typing.text);
      QCoreApplication::sendEvent(view.get(), &press);
    }
  }
  EXPECT_EQ(view->text().all(), overwrite.expected);
  EXPECT_EQ(view->caret().byte, overwrite.caretAfter);
  view->undo();
  EXPECT_EQ(view->text().all(), overwrite.text);
  EXPECT_FALSE(view->canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Typing, TextViewOverwrite,
    testing::Values(
        OverwriteCase{"OneOverOne", "abc", 0, 0, 1, {key(u"x")}, "xbc", 1},
        OverwriteCase{"ARunIsOneStep", "abcd", 1, 1, 1, {key(u"x"), key(u"y"), key(u"z")}, "axyz", 4},
        OverwriteCase{"OnToTheLineEndAndOn", "ab\r\ncd", 1, 1, 1, {key(u"x"), key(u"y"), key(u"z")},
                      "axyz\r\ncd", 4},
        OverwriteCase{"AtTheLineEndInserts", "ab\r\ncd", 2, 2, 1, {key(u"x")}, "abx\r\ncd", 3},
        OverwriteCase{"FullWidthOverHalfWidth", "abc", 0, 0, 1, {key(u"あ")}, sjis(u"あ") + "bc", 2},
        OverwriteCase{"HalfWidthOverFullWidth", sjis(u"あい"), 0, 0, 1, {key(u"x")}, "x" + sjis(u"い"), 1},
        OverwriteCase{"TwoCharactersOfOneKey", "abcd", 0, 0, 1, {key(u"xy")}, "xycd", 2},
        OverwriteCase{"ASelectionIsReplacedAsTyping", "abcd", 2, 0, 1, {key(u"x")}, "xcd", 1},
        OverwriteCase{"InsertTwiceInsertsAgain", "abc", 0, 0, 2, {key(u"x")}, "xabc", 1},
        OverwriteCase{"ACommitTakesOneCharacter", "abcd", 0, 0, 1, {commit(u"日本")}, sjis(u"日本") + "bcd", 4},
        OverwriteCase{"CommitsAndKeysInOneRun", "abcd", 0, 0, 1, {commit(u"日"), key(u"x")},
                      sjis(u"日") + "xcd", 3}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

// The share of dark pixels in `area` of the viewport.
double inkIn(TextView& view, QRect area) {
  const QImage image = view.viewport()->grab(area).toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return static_cast<double>(dark) / (image.width() * image.height());
}

// While overwriting the caret is a block over the character it writes over,
// which stays readable in it; otherwise a bar before it.
TEST(TextViewOverwriteCaret, IsABlockOverTheCharacter) {
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(0);  // steady
  auto view = shownView(sjis(u"ああ"));
  view->placeCaret(2);
  const QRect second = static_cast<QWidget&>(*view).inputMethodQuery(Qt::ImCursorRectangle).toRect();
  view->placeCaret(0);
  const QRect first = static_cast<QWidget&>(*view).inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The first あ, short of its edges.
  const QRect character =
      QRect(first.topLeft(), QPoint(second.left() - 1, first.bottom())).translated(-view->viewport()->pos());
  const QRect inside = character.adjusted(3, 2, -3, -2);
  const double bar = inkIn(*view, inside);
  QTest::keyClick(view.get(), Qt::Key_Insert);
  view->viewport()->repaint();
  const double block = inkIn(*view, inside);
  QTest::keyClick(view.get(), Qt::Key_Insert);
  view->viewport()->repaint();
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
  EXPECT_LT(bar, 0.5);
  EXPECT_GT(block, 0.5);
  // The character shows through: not every pixel is dark.
  EXPECT_LT(block, 0.98);
  EXPECT_DOUBLE_EQ(inkIn(*view, inside), bar);
}

}  // namespace
}  // namespace sorv
