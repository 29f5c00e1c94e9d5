// What the own text view shows and how the caret moves over it, as the user
// sees it: text brought in composed as it is held, the caret stepping over
// whole combining sequences, marks under characters without a code of any
// width, a selected line break drawn as a selected cell, and no scrolling of
// a text that fits.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <optional>
#include <string>

#include "qt_string_literal.h"
#include "shared/unencodable_character.h"
#include "shown_view.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// ---- Text brought in ----------------------------------------------------

// The ways text comes into the view from the user or another program, each
// writing `text` at the caret.
void typeIn(TextView& view, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&view, &press);
}

void commitIn(TextView& view, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(&view, &commit);
}

void pasteIn(TextView& view, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
}

void dropIn(TextView& view, const QString& text) {
  // From another program: a drop of plain text at the end of the text.
  QMimeData data;
  data.setText(text);
  const QPoint point(view.viewport()->width() - 2, view.viewport()->height() - 2);
  const Qt::DropActions actions = Qt::CopyAction;
  QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &enter);
  QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &move);
  QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &drop);
}

QAccessibleEditableTextInterface* editableOf(TextView& view) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
  return face == nullptr ? nullptr : face->editableTextInterface();
}

void insertIn(TextView& view, const QString& text) {
  QAccessibleEditableTextInterface* editable = editableOf(view);
  ASSERT_NE(editable, nullptr);
  editable->insertText(view.textBetween({}, view.caret()).size(), text);
}

void replaceIn(TextView& view, const QString& text) {
  // Over the last character held: the view's text ends in "x" for it.
  QAccessibleEditableTextInterface* editable = editableOf(view);
  ASSERT_NE(editable, nullptr);
  const int end = static_cast<int>(view.textBetween({}, view.textEnd()).size());
  editable->replaceText(end - 1, end, text);
}

struct IncomingCase {
  const char* name;
  std::function<void(TextView&, const QString&)> bringIn;
  std::u16string text;
  std::u16string saved;  // what a save writes after "x", or that it is refused
  char32_t refused = 0;  // the character a save refuses, if it does
};

void PrintTo(const IncomingCase& c, std::ostream* out) { *out << c.name; }

class TextViewIncoming : public testing::TestWithParam<IncomingCase> {};

// Decomposed kana, as other systems write them, arrive composed and save; a
// character code page 932 holds as it stands is not replaced by another; a
// mark that composes with nothing stays and is refused at the save.
TEST_P(TextViewIncoming, IsHeldComposed) {
  const IncomingCase& c = GetParam();
  auto view = shownView("x");
  view->placeCaret(1);
  c.bringIn(*view, QString::fromStdU16String(c.text));
  if (c.refused == 0) {
    std::string saved;
    ASSERT_NO_THROW(saved = view->cp932Text());
    EXPECT_EQ(saved, sjis(c.saved.c_str()));
  } else {
    try {
      (void)view->cp932Text();
      ADD_FAILURE() << "the save was not refused";
    } catch (const UnencodableCharacter& refused) {
      EXPECT_EQ(refused.codePoint(), static_cast<std::uint32_t>(c.refused));
    }
  }
}

const auto kBringIn = [](const char* how) -> std::function<void(TextView&, const QString&)> {
  const std::string name = how;
  if (name == "Typed") return typeIn;
  if (name == "Committed") return commitIn;
  if (name == "Pasted") return pasteIn;
  if (name == "Dropped") return dropIn;
  if (name == "Inserted") return insertIn;
  return replaceIn;
};

INSTANTIATE_TEST_SUITE_P(
    , TextViewIncoming,
    testing::Values(
        // か + U+3099, き + U+3099, ハ + U+309A: がぎパ, whatever way they come in.
        IncomingCase{"Typed", kBringIn("Typed"), u"\u304B\u3099", u"x\u304C", 0},
        IncomingCase{"Committed", kBringIn("Committed"), u"\u304B\u3099\u304D\u3099", u"x\u304C\u304E", 0},
        IncomingCase{"Pasted", kBringIn("Pasted"), u"\u30CF\u309A\n\u304B\u3099", u"x\u30D1\r\n\u304C", 0},
        IncomingCase{"Dropped", kBringIn("Dropped"), u"\u304B\u3099", u"x\u304C", 0},
        IncomingCase{"Inserted", kBringIn("Inserted"), u"\u304B\u3099", u"x\u304C", 0},
        // Written over the "x".
        IncomingCase{"Replaced", kBringIn("Replaced"), u"\u304D\u3099", u"\u304E", 0},
        // The Angstrom sign and a compatibility ideograph have codes of their
        // own, which their composed forms (U+00C5, U+585A) do not share.
        IncomingCase{"CodedAsItStands", kBringIn("Pasted"), u"\u212B\uFA10", u"x\u212B\uFA10", 0},
        // Composed, but with no code: held composed, and refused.
        IncomingCase{"ComposedWithoutACode", kBringIn("Pasted"), u"e\u0301", u"", U'\u00E9'},
        // A mark alone composes with nothing: the "x" held is not changed.
        IncomingCase{"MarkAfterTextHeld", kBringIn("Typed"), u"\u3099", u"", U'\u3099'}),
    [](const testing::TestParamInfo<IncomingCase>& info) { return std::string(info.param.name); });

// A text loaded is held as it is: only what comes in is composed.
TEST(TextViewIncomingLoaded, IsNotChanged) {
  auto view = shownView(sjis(u"\u304B"));
  view->placeCaret(2);
  typeIn(*view, u"\u3099"_qt);
  EXPECT_EQ(view->textBetween({}, view->textEnd()), u"\u304B\u3099"_qt);
}

// ---- The caret over combining sequences ---------------------------------

struct StepCase {
  const char* name;
  std::u16string text;  // pasted into an empty view
  int key;
  TextPoint from;
  TextPoint to;  // where the caret goes
  std::u16string left;  // what the text reads after the key
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class TextViewGraphemes : public testing::TestWithParam<StepCase> {};

// Left and Right step over a character with the marks on it whole, as
// Qt's editors do; so does Delete, while Backspace takes the last mark off.
TEST_P(TextViewGraphemes, StepWhole) {
  const StepCase& c = GetParam();
  auto view = shownView("");
  pasteIn(*view, QString::fromStdU16String(c.text));
  view->setSelection(c.from, c.from);
  ASSERT_EQ(view->caret(), c.from);
  QTest::keyClick(view.get(), static_cast<Qt::Key>(c.key));
  EXPECT_EQ(view->caret(), c.to);
  EXPECT_EQ(view->textBetween({}, view->textEnd()), QString::fromStdU16String(c.left));
}

// か is two bytes; the marks after it have no code and stand at byte 2.
INSTANTIATE_TEST_SUITE_P(
    , TextViewGraphemes,
    testing::Values(
        StepCase{"RightOverOneMark", u"\u304B\u0301x", Qt::Key_Right, {0, 0}, {2, 1}, u"\u304B\u0301x"},
        StepCase{"RightOverTwoMarks", u"\u304B\u0301\u0302x", Qt::Key_Right, {0, 0}, {2, 2}, u"\u304B\u0301\u0302x"},
        StepCase{"RightAfterMarks", u"\u304B\u0301x", Qt::Key_Right, {2, 1}, {3, 0}, u"\u304B\u0301x"},
        StepCase{"LeftOverOneMark", u"\u304B\u0301x", Qt::Key_Left, {2, 1}, {0, 0}, u"\u304B\u0301x"},
        StepCase{"LeftOverTwoMarks", u"x\u304B\u0301\u0302", Qt::Key_Left, {3, 2}, {1, 0}, u"x\u304B\u0301\u0302"},
        // A flag is two characters without a code, one grapheme.
        StepCase{"RightOverAFlag", u"\U0001F1EF\U0001F1F5x", Qt::Key_Right, {0, 0}, {0, 2},
                 u"\U0001F1EF\U0001F1F5x"},
        StepCase{"LeftOverAFlag", u"x\U0001F1EF\U0001F1F5", Qt::Key_Left, {1, 2}, {1, 0},
                 u"x\U0001F1EF\U0001F1F5"},
        // A zero-width space is a grapheme of its own.
        StepCase{"RightOverZeroWidthSpace", u"a\u200Bb", Qt::Key_Right, {1, 0}, {1, 1}, u"a\u200Bb"},
        StepCase{"DeleteTakesTheWhole", u"\u304B\u0301\u0302x", Qt::Key_Delete, {0, 0}, {0, 0}, u"x"},
        StepCase{"BackspaceTakesTheLastMark", u"\u304B\u0301\u0302x", Qt::Key_Backspace, {2, 2}, {2, 1},
                 u"\u304B\u0301x"},
        // Across a line break, an item still.
        StepCase{"RightOverALineBreak", u"\u304B\u0301\nx", Qt::Key_Right, {2, 1}, {4, 0}, u"\u304B\u0301\nx"},
        StepCase{"LeftOverALineBreak", u"\u304B\u0301\nx", Qt::Key_Left, {4, 0}, {2, 1}, u"\u304B\u0301\nx"},
        // An empty line is a place of its own.
        StepCase{"RightOntoAnEmptyLine", u"a\n\nb", Qt::Key_Right, {1, 0}, {3, 0}, u"a\n\nb"},
        StepCase{"LeftOntoAnEmptyLine", u"a\n\nb", Qt::Key_Left, {5, 0}, {3, 0}, u"a\n\nb"}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// ---- What is drawn ------------------------------------------------------

bool isMarkInk(QRgb pixel) {
  // The dotted line's red, or as the painter blends it at an edge.
  return qRed(pixel) > 0x90 && qRed(pixel) - qGreen(pixel) > 0x50 && qRed(pixel) - qBlue(pixel) > 0x50;
}

// The columns of `box` of the viewport that hold the mark's ink.
int markColumns(TextView& view, QRect box) {
  const QImage image = view.viewport()->grab(box).toImage();
  int columns = 0;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (isMarkInk(image.pixel(x, y))) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

struct MarkCase {
  const char* name;
  std::u16string text;  // pasted into an empty view
  TextPoint at;         // the character without a code
};

void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.name; }

class TextViewUncodedMarks : public testing::TestWithParam<MarkCase> {};

// A character a save cannot write is marked where it stands, even one that
// takes no room.
TEST_P(TextViewUncodedMarks, AreSeenWhateverTheirWidth) {
  const MarkCase& c = GetParam();
  auto view = shownView("");
  pasteIn(*view, QString::fromStdU16String(c.text));
  view->setSelection({}, {});
  view->clearFocus();  // no caret in the picture
  view->viewport()->repaint();
  const QRect item = view->itemRect(c.at);
  ASSERT_FALSE(item.isEmpty());
  // A few pixels either side of where it stands, the row's height and a little below.
  const QRect around = QRect(item.left() - 3, item.top(), 7, item.height() + 2) & view->viewport()->rect();
  EXPECT_GE(markColumns(*view, around), 2);
}

INSTANTIATE_TEST_SUITE_P(, TextViewUncodedMarks,
                         testing::Values(MarkCase{"ZeroWidthSpace", u"ab\u200Bcd", {2, 0}},
                                         MarkCase{"CombiningMark", u"\u304B\u0301x", {2, 0}},
                                         MarkCase{"WordJoiner", u"a\u2060b", {1, 0}}),
                         [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

QString shownAt(TextView& view, QPoint at) {
  return view.viewport()->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0).name();
}

struct BreakCase {
  const char* name;
  TextPoint anchor;
  TextPoint caret;
  std::size_t lineEnd;  // where a line ends
  bool shown;           // whether a selected cell stands after it
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class TextViewSelectedBreaks : public testing::TestWithParam<BreakCase> {};

// "ab", an empty line, "cd": a line break in the selection is drawn as a
// selected cell after its line's end, on an empty line too; a selection that
// stops at a line's end, and the text's end, show none.
TEST_P(TextViewSelectedBreaks, AreDrawnAsACell) {
  const BreakCase& c = GetParam();
  auto view = shownView("ab\r\n\r\ncd");
  view->setSelection(c.anchor, c.caret);
  view->clearFocus();  // no caret in the picture
  view->viewport()->repaint();
  const QRect end = view->itemRect({c.lineEnd, 0});
  ASSERT_FALSE(end.isEmpty());
  const QString highlight = view->palette().color(QPalette::Active, QPalette::Highlight).name();
  const QString base = view->palette().color(QPalette::Active, QPalette::Base).name();
  ASSERT_NE(highlight, base);
  // Inside the cell, clear of the last character's edge.
  const QPoint inside(end.left() + 2, end.center().y());
  EXPECT_EQ(shownAt(*view, inside), c.shown ? highlight : base);
  // The cell is a space's width, not the rest of the row.
  EXPECT_EQ(shownAt(*view, QPoint(end.left() + QFontMetrics(view->font()).horizontalAdvance(u' ') + 3, end.center().y())), base);
}

INSTANTIATE_TEST_SUITE_P(, TextViewSelectedBreaks,
                         testing::Values(BreakCase{"Whole", {0, 0}, {8, 0}, 2, true},
                                         BreakCase{"EmptyLine", {0, 0}, {8, 0}, 4, true},
                                         BreakCase{"Backward", {6, 0}, {1, 0}, 2, true},
                                         BreakCase{"JustTheBreak", {2, 0}, {4, 0}, 2, true},
                                         BreakCase{"OnlyTheEmptyLine", {4, 0}, {6, 0}, 4, true},
                                         BreakCase{"UpToTheLineEnd", {0, 0}, {2, 0}, 2, false},
                                         BreakCase{"FromTheLineEnd", {4, 0}, {4, 0}, 2, false},
                                         BreakCase{"TextEnd", {0, 0}, {8, 0}, 8, false}),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// ---- Scrolling a text that fits -------------------------------------------

struct FitCase {
  const char* name;
  std::function<void(TextView&)> act;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class TextViewFits : public testing::TestWithParam<FitCase> {};

// Three lines in a view of a dozen rows: nothing moves them off the top.
TEST_P(TextViewFits, IsNotScrolled) {
  auto view = shownView("one\r\ntwo\r\nthree");
  ASSERT_GT(view->viewport()->height(), 6 * QFontMetrics(view->font()).lineSpacing());
  GetParam().act(*view);
  view->viewport()->repaint();
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->pointAt(QPointF(5, 2)).byte, 0u);
}

void wheel(TextView& view, int angle, QPoint pixels) {
  const QPointF at(10, 10);
  QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.viewport(), &event);
}

INSTANTIATE_TEST_SUITE_P(
    , TextViewFits,
    testing::Values(FitCase{"Wheel", [](TextView& v) { wheel(v, -120, {}); }},
                    FitCase{"WheelMany", [](TextView& v) { for (int i = 0; i < 10; ++i) wheel(v, -120, {}); }},
                    FitCase{"PageDown", [](TextView& v) { QTest::keyClick(&v, Qt::Key_PageDown); }},
                    FitCase{"CtrlEnd", [](TextView& v) { QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier); }},
                    FitCase{"ScrollBar", [](TextView& v) {
                              v.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                            }},
                    FitCase{"Typed", [](TextView& v) {
                              QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
                              QTest::keyClick(&v, Qt::Key_Return);
                              QTest::keyClicks(&v, "four");
                            }},
                    FitCase{"Resized", [](TextView& v) {
                              v.resize(600, 40);
                              v.resize(600, 200);
                              QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
                            }}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
