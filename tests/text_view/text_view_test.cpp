#include "text_view/text_view.h"

#include "codec/cp932_codec.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sorv {
namespace {

// A key, or text typed as one key press ("あ" as an input method without
// preedit would commit it).
struct Key {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
  int times = 1;
};

Key press(Qt::Key key, int times = 1) { return {key, Qt::NoModifier, {}, times}; }
Key withShift(Qt::Key key, int times = 1) { return {key, Qt::ShiftModifier, {}, times}; }
Key withControl(Qt::Key key) { return {key, Qt::ControlModifier, {}, 1}; }
Key typed(const char16_t* text) { return {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(text), 1}; }

struct KeyCase {
  const char* name;
  std::string text;
  std::vector<Key> keys;
  std::string expected;
  std::size_t caret;
};

void PrintTo(const KeyCase& keys, std::ostream* out) { *out << keys.name; }

class TextViewKeys : public testing::TestWithParam<KeyCase> {};

// What the keys leave in the bytes and where the caret ends: kept bytes, lone
// CR and LF and a CR LF are each one step of the caret, one erase, and a
// typed character arrives as its code page 932 bytes.
TEST_P(TextViewKeys, EditTheBytes) {
  const KeyCase& keys = GetParam();
  TextView view;
  view.resize(400, 300);
  ChunkedText text;
  text.append(keys.text);
  view.setText(std::move(text));
  view.show();
  for (const Key& key : keys.keys) {
    for (int i = 0; i < key.times; ++i) {
      if (key.text.isEmpty()) {
        QTest::keyClick(&view, key.key, key.modifiers);
      } else {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key.text);
        QCoreApplication::sendEvent(&view, &event);
      }
    }
  }
  EXPECT_EQ(view.text().all(), keys.expected);
  EXPECT_EQ(view.caret().byte, keys.caret);
}

struct LoadCase {
  const char* name;
  std::string bytes;
  // What forms no character, counted by hand: places (a lead byte with no
  // trail byte after it is one), and the line of the first (lines end at CR
  // LF, lone CR and lone LF); 0 when there is none. repeated() counts bytes:
  // 70000 bytes of "\x82\xA0\r\n" are 17500 lines, 40000 of "ab\r" 13334.
  std::size_t undecodable;
  std::size_t firstLine;
};

void PrintTo(const LoadCase& load, std::ostream* out) { *out << load.name; }

class TextViewLoads : public testing::TestWithParam<LoadCase> {};

// A load keeps every byte, and reports what forms no character as a decoding
// of the whole text would, though it reads the text a piece at a time: the
// cases put bytes and line ends at the places a piece is cut.
TEST_P(TextViewLoads, KeepEveryByteAndReportWhatIsNoCharacter) {
  const std::string& bytes = GetParam().bytes;
  TextView view;
  QSignalSpy changed(&view, &TextView::contentsChanged);
  const UndecodableBytes found = view.setCp932Text(bytes);
  EXPECT_EQ(found.count, GetParam().undecodable);
  EXPECT_EQ(found.firstLine, GetParam().firstLine);
  EXPECT_EQ(view.cp932Text(), bytes);
  EXPECT_EQ(changed.count(), bytes.empty() ? 0 : 1);
  // The same text again is no change.
  view.setCp932Text(bytes);
  EXPECT_EQ(changed.count(), bytes.empty() ? 0 : 1);
}

std::string repeated(const std::string& unit, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += unit;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextViewLoads,
    testing::Values(LoadCase{"Empty", "", 0, 0},
                    // 0x82 before a space is a lead byte alone; 0xFF is Windows' own character.
                    LoadCase{"BytesOnTheThirdLine", "a\r\nb\rc\x82\x20\xFF", 1, 3},
                    LoadCase{"LinesPastAPieceThenAByte", repeated("\x82\xA0\r\n", 70000) + "x\r\x81", 1, 17502},
                    LoadCase{"LoneLineEndsPastAPiece", repeated("ab\r", 40000) + repeated("cd\n", 40000) + "\x85", 1,
                             26669},
                    // One line longer than a piece: cut between characters, never inside one.
                    LoadCase{"OneLongLineOfTwoByteCharacters", "a" + repeated("\x82\xA0", 70000) + "\x82\r\n\x82", 2,
                             1},
                    LoadCase{"LongLineEndingInCrBeforeTheCut", repeated("a", 65535) + "\r\n\x81", 1, 2}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Text for other programs: a line break as LF, what is no character as U+FFFD.
TEST(TextViewText, BetweenTwoPlacesReadsLineBreaksAndKeptBytes) {
  TextView view;
  view.setCp932Text("a\r\n\x81\rx\x82\xA0");
  EXPECT_EQ(view.textBetween({0, 0}, {8, 0}), QString::fromUtf16(u"a\n\uFFFD\uFFFDx\u3042"));
  EXPECT_EQ(view.textBetween({1, 0}, {3, 0}), QStringLiteral("\n"));
  EXPECT_EQ(view.textBetween({3, 0}, {1, 0}), QString());
  // The second byte of a kept pair is read as its line reads it, not alone.
  view.setCp932Text("\x85\x40x");
  EXPECT_EQ(view.textBetween({1, 0}, {3, 0}), QString::fromUtf16(u"\uFFFDx"));
}

// What assistive technology writes elsewhere leaves the caret on the text it
// stood by; a paste puts it after what it wrote.
TEST(TextViewText, WritingElsewhereKeepsTheCaretWithItsText) {
  TextView view;
  view.setCp932Text("abcdef");
  view.setSelection({5, 0}, {5, 0});
  view.writeText({1, 0}, {3, 0}, QStringLiteral("X\r\nY"), true);
  EXPECT_EQ(view.cp932Text(), "aX\r\nYdef");
  EXPECT_EQ(view.caret().byte, 7u);
  view.writeText({0, 0}, {1, 0}, QString::fromUtf16(u"\u3042\u2029"));
  EXPECT_EQ(view.cp932Text(), "\x82\xA0\r\nX\r\nYdef");
  EXPECT_EQ(view.caret().byte, 4u);
}

// An edit that leaves its line's count of lines alone still moves the lines
// after it in the file: a place there is found where the text now stands.
TEST(TextViewText, PlacesPastAnEditedLineMoveWithTheirText) {
  TextView view;
  view.setCp932Text("ab\r\n\x82\xA0\x82\xA2");
  view.setSelection({6, 0}, {6, 0});  // before the second character of the second line
  view.writeText({0, 0}, {0, 0}, QStringLiteral("X"), true);
  EXPECT_EQ(view.caret().byte, 7u);
  view.setSelection({7, 0}, {7, 0});
  EXPECT_EQ(view.caret().byte, 7u);
  EXPECT_EQ(view.textBetween(view.caret(), {9, 0}), QString::fromUtf16(u"\u3044"));
}

const std::string kLongLine(5000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Keys, TextViewKeys,
    testing::Values(
        KeyCase{"BackspaceErasesAKeptByteAlone", "a\x82 z", {withControl(Qt::Key_End), press(Qt::Key_Backspace, 2)},
                "a\x82", 2},
        KeyCase{"BackspaceErasesATwoByteCharacterWhole", "\x82\xa0\x82\xa2",
                {withControl(Qt::Key_End), press(Qt::Key_Backspace)}, "\x82\xa0", 2},
        KeyCase{"LeftStepsOverACrLfAtOnce", "ab\r\ncd", {withControl(Qt::Key_End), press(Qt::Key_Left, 3), typed(u"x")},
                "abx\r\ncd", 3},
        KeyCase{"RightStepsOverALoneCrAndLf", "a\r\nb\rc\nd", {press(Qt::Key_Right, 5), press(Qt::Key_Delete)},
                "a\r\nb\rcd", 6},
        KeyCase{"DeleteAtALineEndJoinsTheLines", "ab\r\ncd", {press(Qt::Key_End), press(Qt::Key_Delete)}, "abcd", 2},
        KeyCase{"EnterWritesCrLf", "ab", {press(Qt::Key_End), press(Qt::Key_Return)}, "ab\r\n", 4},
        KeyCase{"TypedJapaneseArrivesAsItsBytes", "", {typed(u"あい")}, "\x82\xa0\x82\xa2", 4},
        KeyCase{"ACharacterCodePage932CannotHoldTakesNoBytes", "ab", {press(Qt::Key_End), typed(u"\U0001F600")}, "ab", 2},
        KeyCase{"TypingReplacesTheSelection", "abcd", {withShift(Qt::Key_Right, 2), typed(u"x")}, "xcd", 1},
        KeyCase{"ShiftLeftAcrossABreakSelectsIt", "ab\r\ncd",
                {withControl(Qt::Key_End), press(Qt::Key_Left), withShift(Qt::Key_Left, 2), press(Qt::Key_Backspace)},
                "abd", 2},
        // Made, with a seam that keeps the kept byte apart from the byte
        // after it: the caret still steps over each alone.
        KeyCase{"ErasingBetweenKeptBytesThatWouldJoinIsMade", "\x82 \xa0\r \n",
                {press(Qt::Key_Right), press(Qt::Key_Delete), press(Qt::Key_Right, 3), press(Qt::Key_Backspace)},
                "\x82\xa0\r\n", 3},
        KeyCase{"CtrlHomeAndCtrlEnd", "ab\r\ncd\r\nef", {withControl(Qt::Key_End), typed(u"x"),
                                                       withControl(Qt::Key_Home), typed(u"y")},
                "yab\r\ncd\r\nefx", 1},
        // Across the cuts between the pieces a long line is laid out in.
        KeyCase{"LeftAcrossTheCutsOfALongLine", kLongLine, {withControl(Qt::Key_End), press(Qt::Key_Left, 4000),
                                                             typed(u"x"), press(Qt::Key_Right, 3000),
                                                             press(Qt::Key_Backspace)},
                std::string(1000, 'a') + "x" + std::string(2999, 'a') + std::string(1000, 'a'), 4000}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A view of `bytes` shown with the caret at byte `caret`.
std::unique_ptr<TextView> shownWith(const std::string& bytes, std::size_t caret) {
  auto view = std::make_unique<TextView>();
  view->resize(400, 300);
  ChunkedText text;
  text.append(bytes);
  view->setText(std::move(text));
  view->show();
  view->placeCaret(caret);
  return view;
}

QVariant asked(QWidget& view, Qt::InputMethodQuery query) { return view.inputMethodQuery(query); }

// What the input method is told of the caret's line: its text with a kept
// byte as one unit, the caret, the anchor and the selection in UTF-16 units
// of that text, the view's font.
TEST(TextViewInputMethod, ToldTheCaretsLineInUnitsOfItsText) {
  // "abc", then "x", a kept 0x82, " yあz" with the caret after あ and the
  // selection back to "y".
  auto view = shownWith("abc\r\nx\x82 y\x82\xa0z\r\nlast", 11);
  QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(asked(*view, Qt::ImSurroundingText).toString(), QStringLiteral("x\uFFFD yあz"));
  EXPECT_EQ(asked(*view, Qt::ImAnchorPosition).toInt(), 5);
  EXPECT_EQ(asked(*view, Qt::ImCursorPosition).toInt(), 3);
  EXPECT_EQ(asked(*view, Qt::ImCurrentSelection).toString(), QStringLiteral("yあ"));
  EXPECT_EQ(asked(*view, Qt::ImFont).value<QFont>(), view->font());
  EXPECT_TRUE(asked(*view, Qt::ImEnabled).toBool());
}

// The caret told while composing is where the input method put it inside the
// preedit, so its candidates open by what is being converted.
TEST(TextViewInputMethod, CaretToldIsInsideThePreedit) {
  auto view = shownWith("ab", 1);
  const QRect before = asked(*view, Qt::ImCursorRectangle).toRect();
  QInputMethodEvent composing(QStringLiteral("にほんご"),
                              {{QInputMethodEvent::Cursor, 2, 1, {}}});
  QCoreApplication::sendEvent(view.get(), &composing);
  const QRect inside = asked(*view, Qt::ImCursorRectangle).toRect();
  EXPECT_NEAR(inside.x() - before.x(), view->fontMetrics().horizontalAdvance(QStringLiteral("にほ")), 2);
  EXPECT_EQ(inside.y(), before.y());
  EXPECT_EQ(view->text().all(), "ab");
}

void compose(TextView& view, const QString& preedit) {
  QInputMethodEvent composing(preedit, {});
  QCoreApplication::sendEvent(&view, &composing);
}

void commitText(TextView& view, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(&view, &commit);
}

// A click elsewhere while composing makes the preedit text where it was,
// whether or not the input method commits it when asked (offscreen none
// does), and the caret goes where the click was.
TEST(TextViewInputMethod, AClickWhileComposingCommitsWhereItWas) {
  auto view = shownWith("abc def", 3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  compose(*view, QStringLiteral("にほん"));
  view->viewport()->repaint();
  const std::size_t e = 5;
  QPoint at;
  for (int y = 2; y < view->viewport()->height() && at.isNull(); y += 3) {
    for (int x = 0; x < view->viewport()->width() && at.isNull(); ++x) {
      if (view->pointAt(QPointF(x, y)).byte == e) at = {x, y};
    }
  }
  ASSERT_FALSE(at.isNull());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  const std::string committed = encodeCp932(u"にほん", RawBytes::Refuse);
  EXPECT_EQ(view->text().all(), "abc" + committed + " def");
  // On the "e", now behind the committed text.
  EXPECT_EQ(view->caret().byte, e + committed.size());
  // Nothing is left composing: a later commit does not bring it back.
  commitText(*view, QString());
  EXPECT_EQ(view->text().all(), "abc" + committed + " def");
}

// So does a key that moves the caret, which then moves from the end of what
// was committed.
TEST(TextViewInputMethod, AKeyWhileComposingCommitsWhereItWas) {
  auto view = shownWith("abc def", 3);
  compose(*view, QStringLiteral("にほん"));
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_EQ(view->text().all(), "abc" + encodeCp932(u"にほん", RawBytes::Refuse) + " def");
  EXPECT_EQ(view->caret().byte, 3u + 4u);  // before ん
}

// Composing over a selection takes the selection away at once, and the
// commit is the same undo step as its erase.
TEST(TextViewInputMethod, ComposingOverASelectionReplacesIt) {
  auto view = shownWith("abc def", 7);
  view->setSelection({4, 0}, {7, 0});
  compose(*view, QStringLiteral("に"));
  EXPECT_EQ(view->text().all(), "abc ");
  EXPECT_FALSE(view->hasSelection());
  compose(*view, QStringLiteral("にほ"));
  commitText(*view, QStringLiteral("二歩"));
  EXPECT_EQ(view->text().all(), "abc " + encodeCp932(u"二歩", RawBytes::Refuse));
  view->undo();
  EXPECT_EQ(view->text().all(), "abc def");
  EXPECT_FALSE(view->canUndo());
}

struct Replacement {
  const char* name;
  std::string text;
  std::size_t caret;
  QString commit;
  int start;
  int length;
  std::string expected;
  std::size_t caretAfter;
};

void PrintTo(const Replacement& replacement, std::ostream* out) { *out << replacement.name; }

class TextViewReplacement : public testing::TestWithParam<Replacement> {};

// A commit replaces the units the input method names around the caret
// (reconversion, deleting surrounding text), counted in the text it was told.
TEST_P(TextViewReplacement, CommitReplacesTheUnitsNamed) {
  const Replacement& replacement = GetParam();
  auto view = shownWith(replacement.text, replacement.caret);
  QInputMethodEvent event;
  event.setCommitString(replacement.commit, replacement.start, replacement.length);
  QCoreApplication::sendEvent(view.get(), &event);
  EXPECT_EQ(view->text().all(), replacement.expected);
  EXPECT_EQ(view->caret().byte, replacement.caretAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Commits, TextViewReplacement,
    testing::Values(
        Replacement{"BeforeTheCaret", "abcdef", 4, QStringLiteral("X"), -2, 2, "abXef", 3},
        Replacement{"DeleteAfterTheCaret", "abcdef", 4, QString(), 0, 1, "abcdf", 4},
        // あ is one unit and two bytes; a kept 0x82 is one unit and one byte.
        Replacement{"OverATwoByteCharacterAndAKeptByte", "a\x82\xa0\x82 b", 5, QStringLiteral("い"), -3, 2,
                    "a\x82\xa2 b", 3},
        // Not past the line it was told: the CR LF before it stays, and
        // the range still ends where it was named to.
        Replacement{"ClampedToTheLine", "ab\r\ncd", 5, QString(), -3, 3, "ab\r\nd", 4}),
    [](const testing::TestParamInfo<Replacement>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
