// What the view's edits leave: characters without a code kept as items of
// their own, seams where an edit set items side by side that would read
// otherwise, what a save then refuses, and undo and redo with the caret after
// each.
#include "text_view/text_view.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text_notation.h"
#include "shown_view.h"
#include "repeated_text.h"

namespace sorv {
namespace {

// One thing done to the view.
struct Act {
  enum class Kind { Key, Type, Commit, Write };
  Kind kind = Kind::Key;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
  TextPoint from;
  TextPoint to;
  int times = 1;
};

Act key(Qt::Key key, int times = 1) { return {Act::Kind::Key, key, Qt::NoModifier, {}, {}, {}, times}; }
Act shifted(Qt::Key key, int times = 1) { return {Act::Kind::Key, key, Qt::ShiftModifier, {}, {}, {}, times}; }
Act control(Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier, int times = 1) {
  return {Act::Kind::Key, key, Qt::ControlModifier | more, {}, {}, {}, times};
}
Act type(const char16_t* text) { return {Act::Kind::Type, {}, {}, QString::fromUtf16(text), {}, {}, 1}; }
Act commit(const char16_t* text) { return {Act::Kind::Commit, {}, {}, QString::fromUtf16(text), {}, {}, 1}; }
Act write(TextPoint from, TextPoint to, const char16_t* text) {
  return {Act::Kind::Write, {}, {}, QString::fromUtf16(text), from, to, 1};
}
const Act kUndo = control(Qt::Key_Z);
const Act kRedo = control(Qt::Key_Y);
const Act kShiftRedo = control(Qt::Key_Z, Qt::ShiftModifier);

struct Refusal {
  UnencodableCharacter::Reason reason;
  std::size_t line;
  std::size_t column;
  std::uint32_t codePoint;
};

struct EditCase {
  const char* name;
  std::string bytes;
  std::vector<Act> acts;
  std::string expected;  // as text_notation.h writes a text
  TextPoint caret;
  std::optional<Refusal> refusal;  // none: the save writes the bytes
};

void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

void perform(TextView& view, const Act& act) {
  for (int i = 0; i < act.times; ++i) {
    switch (act.kind) {
      case Act::Kind::Key:
        QTest::keyClick(&view, act.key, act.modifiers);
        break;
      case Act::Kind::Type: {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, act.text);
        QCoreApplication::sendEvent(&view, &event);
        break;
      }
      case Act::Kind::Commit: {
        QInputMethodEvent event;
        event.setCommitString(act.text);
        QCoreApplication::sendEvent(&view, &event);
        break;
      }
      case Act::Kind::Write:
        view.writeText(act.from, act.to, act.text);
        break;
    }
  }
}

class TextViewEdits : public testing::TestWithParam<EditCase> {};

TEST_P(TextViewEdits, LeaveTheTextTheCaretAndWhatASaveWrites) {
  const EditCase& edit = GetParam();
  TextView view;
  view.resize(400, 300);
  view.setCp932Text(edit.bytes);
  view.show();
  for (const Act& act : edit.acts) perform(view, act);
  EXPECT_EQ(notationOf(view.editedText()), edit.expected);
  EXPECT_EQ(view.caret().byte, edit.caret.byte);
  EXPECT_EQ(view.caret().uncoded, edit.caret.uncoded);
  if (!edit.refusal) {
    EXPECT_EQ(view.cp932Text(), spanOf(edit.expected).bytes);
    return;
  }
  try {
    view.cp932Text();
    ADD_FAILURE() << "the save was not refused";
  } catch (const UnencodableCharacter& refused) {
    EXPECT_EQ(refused.reason(), edit.refusal->reason);
    EXPECT_EQ(refused.line(), edit.refusal->line);
    EXPECT_EQ(refused.column(), edit.refusal->column);
    EXPECT_EQ(refused.codePoint(), edit.refusal->codePoint);
  }
}

constexpr auto kNoCode = UnencodableCharacter::Reason::NotInCodePage;
constexpr auto kJoins = UnencodableCharacter::Reason::JoinsRawByte;
const std::string kLongLine(5000, 'a');

INSTANTIATE_TEST_SUITE_P(
    WithoutACode, TextViewEdits,
    testing::Values(
        // 😀 is #a, 😁 #b, 😂 #c: code page 932 has no code for them.
        EditCase{"TypedIsKept", "ab\r\ncd", {control(Qt::Key_End), type(u"x😀y")}, "ab\r\ncdx#ay", {8, 0},
                 Refusal{kNoCode, 2, 4, 0x1F600}},
        EditCase{"CommittedByAnInputMethodIsKept", "ab\r\ncd", {control(Qt::Key_End), commit(u"😁")}, "ab\r\ncd#b",
                 {6, 1}, Refusal{kNoCode, 2, 3, 0x1F601}},
        EditCase{"WrittenForAPasteIsKept", "ab", {write({1, 0}, {1, 0}, u"😂\n")}, "a#c\r\nb", {3, 0},
                 Refusal{kNoCode, 1, 2, 0x1F602}},
        EditCase{"SteppedOverAndErasedAsOneItem", "ab",
                 {key(Qt::Key_End), type(u"😀😁"), key(Qt::Key_Left), key(Qt::Key_Backspace)}, "ab#b", {2, 0},
                 Refusal{kNoCode, 1, 3, 0x1F601}},
        EditCase{"DeletedAsOneItem", "ab", {type(u"😀"), key(Qt::Key_Left), key(Qt::Key_Delete)}, "ab", {0, 0},
                 std::nullopt},
        EditCase{"InALongLineAcrossItsPieces", kLongLine,
                 {control(Qt::Key_End), key(Qt::Key_Left, 4000), type(u"😀"), key(Qt::Key_Right),
                  key(Qt::Key_Left, 2), key(Qt::Key_Backspace)},
                 std::string(999, 'a') + "#a" + std::string(4000, 'a'), {999, 0}, Refusal{kNoCode, 1, 1000, 0x1F600}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Seams, TextViewEdits,
    testing::Values(
        // The kept 0x82 would join "A": the save names "A".
        EditCase{"MadeAndRefused", "\x82 A", {key(Qt::Key_Right), key(Qt::Key_Delete)}, "\x82|A", {1, 0},
                 Refusal{kJoins, 1, 2, U'A'}},
        EditCase{"StepsOverEachItemAlone", "\x82 A",
                 {key(Qt::Key_Right), key(Qt::Key_Delete), key(Qt::Key_Right), key(Qt::Key_Backspace)}, "\x82", {1, 0},
                 std::nullopt},
        EditCase{"MovesWithTypingBeforeIt", "\x82 A", {key(Qt::Key_Right), key(Qt::Key_Delete), type(u"B")}, "\x82|BA",
                 {2, 0}, Refusal{kJoins, 1, 2, U'B'}},
        EditCase{"HealedByALaterEdit", "x\x82 A",
                 {key(Qt::Key_Right, 2), key(Qt::Key_Delete), key(Qt::Key_Left), key(Qt::Key_Delete)}, "xA", {1, 0},
                 std::nullopt},
        EditCase{"HealedByUndo", "\x82 A", {key(Qt::Key_Right), key(Qt::Key_Delete), kUndo}, "\x82 A", {1, 0},
                 std::nullopt},
        EditCase{"BackWithRedo", "\x82 A", {key(Qt::Key_Right), key(Qt::Key_Delete), kUndo, kRedo}, "\x82|A", {1, 0},
                 Refusal{kJoins, 1, 2, U'A'}},
        EditCase{"LoneCrMeetsLoneLf", "a\rX\nb", {key(Qt::Key_Right, 3), key(Qt::Key_Backspace)}, "a\r|\nb", {2, 0},
                 Refusal{kJoins, 1, 2, 0xF70D}},
        // 85 40 is a pair the code page leaves unassigned, two kept bytes;
        // parted from 85, the 40 ("@" alone) stays a kept byte ("^@").
        EditCase{"KeptByteStaysKeptPartedFromItsPair", "\x85@\r\n", {key(Qt::Key_Delete)}, "^@\r\n", {0, 0},
                 Refusal{kJoins, 1, 1, 0xF740}},
        EditCase{"PartedKeptByteByTypingBetween", "\x85@", {key(Qt::Key_Right), type(u"a")}, "\x85|a^@", {2, 0},
                 Refusal{kJoins, 1, 2, U'a'}},
        // Brought back beside 85, it reads back with it as the pair it was.
        EditCase{"PartedKeptByteBroughtBack", "\x85@", {key(Qt::Key_Right), type(u"a"), key(Qt::Key_Backspace)},
                 "\x85|^@", {1, 0}, std::nullopt},
        // Typing on before it is one step, as typing elsewhere is.
        EditCase{"TypingBeforeAPartedKeptByteIsOneStep", "\x85@",
                 {key(Qt::Key_Delete), type(u"a"), type(u"b"), kUndo}, "^@", {0, 0}, Refusal{kJoins, 1, 1, 0xF740}},
        // EF FC is unassigned, FC 40 a character: parted from EF, the FC
        // stays a kept byte of its own and "@" a character.
        EditCase{"KeptLeadByteStaysAlonePartedFromItsPair", "\xef\xfc@", {key(Qt::Key_Delete)}, "^\xfc@", {0, 0},
                 Refusal{kJoins, 1, 2, U'@'}},
        // A character without a code before the seam is met first.
        EditCase{"AfterACharacterWithoutACode", "\x82 A",
                 {type(u"😀"), key(Qt::Key_Right), key(Qt::Key_Delete)}, "#a\x82|A", {1, 0},
                 Refusal{kNoCode, 1, 1, 0x1F600}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    UndoAndRedo, TextViewEdits,
    testing::Values(
        EditCase{"ARunOfTypingIsOneStep", "", {type(u"a"), type(u"b"), type(u"c"), kUndo}, "", {0, 0}, std::nullopt},
        EditCase{"WithACharacterWithoutACodeInIt", "ab", {key(Qt::Key_End), type(u"😀"), type(u"c"), kUndo}, "ab",
                 {2, 0}, std::nullopt},
        EditCase{"EnterIsAStepOfItsOwn", "", {type(u"a"), type(u"b"), key(Qt::Key_Return), type(u"c"), kUndo},
                 "ab\r\n", {4, 0}, std::nullopt},
        EditCase{"EnterUndone", "", {type(u"a"), type(u"b"), key(Qt::Key_Return), type(u"c"), kUndo, kUndo}, "ab",
                 {2, 0}, std::nullopt},
        EditCase{"TypingElsewhereIsAnotherStep", "xy", {type(u"a"), key(Qt::Key_End), type(u"b"), kUndo}, "axy",
                 {3, 0}, std::nullopt},
        // Undo puts the caret where it was before the step.
        EditCase{"BackspaceOverASelection", "abcd", {key(Qt::Key_Right), shifted(Qt::Key_Right, 2),
                                                     key(Qt::Key_Backspace), kUndo},
                 "abcd", {3, 0}, std::nullopt},
        EditCase{"BackspaceOverASelectionRedone", "abcd", {key(Qt::Key_Right), shifted(Qt::Key_Right, 2),
                                                           key(Qt::Key_Backspace), kUndo,
                                                           control(Qt::Key_Home), kShiftRedo},
                 "ad", {1, 0}, std::nullopt},
        EditCase{"ACommitIsOneStep", "ab", {key(Qt::Key_End), type(u"x"), commit(u"あい"), kUndo}, "abx", {3, 0},
                 std::nullopt},
        EditCase{"ACommitRedone", "ab", {key(Qt::Key_End), commit(u"あい"), kUndo, control(Qt::Key_Home), kRedo},
                 "ab\x82\xa0\x82\xa2", {6, 0}, std::nullopt},
        EditCase{"AWriteIsOneStep", "abc", {write({0, 0}, {3, 0}, u"x\ny"), kUndo}, "abc", {0, 0}, std::nullopt},
        // Runs of Backspace or of Delete at adjacent places are one step, as
        // typing is, line breaks and double-byte characters among them.
        EditCase{"ARunOfBackspacesIsOneStep", "abcdef", {key(Qt::Key_End), key(Qt::Key_Backspace, 3), kUndo},
                 "abcdef", {6, 0}, std::nullopt},
        EditCase{"ARunOfDeletesIsOneStep", "abcdef", {key(Qt::Key_Right), key(Qt::Key_Delete, 3), kUndo}, "abcdef",
                 {1, 0}, std::nullopt},
        EditCase{"ARunOfBackspacesRedone", "abcdef", {key(Qt::Key_End), key(Qt::Key_Backspace, 3), kUndo, kRedo},
                 "abc", {3, 0}, std::nullopt},
        EditCase{"BackspacesOverALineBreakAndKanji", sjis(u"漢字\r\nかな"),
                 {control(Qt::Key_End), key(Qt::Key_Backspace, 4), kUndo}, sjis(u"漢字\r\nかな"), {10, 0},
                 std::nullopt},
        EditCase{"DeletesOverALineBreakAndKanji", sjis(u"漢字\r\nかな"), {key(Qt::Key_Delete, 4), kUndo},
                 sjis(u"漢字\r\nかな"), {0, 0}, std::nullopt},
        EditCase{"UndoingADeleteLeavesTheCaretBeforeIt", "abc", {key(Qt::Key_Right), key(Qt::Key_Delete), kUndo},
                 "abc", {1, 0}, std::nullopt},
        EditCase{"BackspaceThenDeleteAreTwoSteps", "abcdef",
                 {key(Qt::Key_Right, 3), key(Qt::Key_Backspace), key(Qt::Key_Delete), kUndo}, "abdef", {2, 0},
                 std::nullopt},
        EditCase{"BackspacesApartAreTwoSteps", "abcdef",
                 {key(Qt::Key_End), key(Qt::Key_Backspace), key(Qt::Key_Left, 2), key(Qt::Key_Backspace), kUndo},
                 "abcde", {3, 0}, std::nullopt},
        EditCase{"TypingThenBackspacesAreTwoSteps", "ab",
                 {key(Qt::Key_End), type(u"c"), type(u"d"), key(Qt::Key_Backspace, 3), kUndo}, "abcd", {4, 0},
                 std::nullopt},
        // Each erase keeps the seam it made, and the undo of the run takes
        // them all back: the kept 0x82 stands before " " again.
        EditCase{"ARunOfDeletesBesideAKeptByte", "\x82 Ab", {key(Qt::Key_Right), key(Qt::Key_Delete, 2), kUndo},
                 "\x82 Ab", {1, 0}, std::nullopt},
        EditCase{"ANewEditDropsWhatWasUndone", "", {type(u"a"), kUndo, type(u"b"), kRedo}, "b", {1, 0},
                 std::nullopt},
        EditCase{"UndoInALongLine", kLongLine,
                 {control(Qt::Key_End), key(Qt::Key_Left, 4000), type(u"x"), type(u"y"), key(Qt::Key_Right, 3000),
                  key(Qt::Key_Backspace), kUndo, kUndo},
                 kLongLine, {1000, 0}, std::nullopt}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The word keys: a word is a run of one script (kanji, hiragana, katakana,
// letters and digits), a run of spaces, or any other item alone, as a double
// click selects it. The caret is in bytes of code page 932.
const std::string kMixed = sjis(u"漢字かなカナabc");  // words at 0, 4, 8, 12
const std::string kRunOverPieces = "x " + repeated(sjis(u"あ"), 3000) + " y";  // あ from 2 to 6002

INSTANTIATE_TEST_SUITE_P(
    WordKeys, TextViewEdits,
    testing::Values(
        EditCase{"LeftOverSpacesToTheWordStart", "abc def  ", {key(Qt::Key_End), control(Qt::Key_Left)}, "abc def  ",
                 {4, 0}, std::nullopt},
        EditCase{"LeftFromInsideAWord", "abc def", {key(Qt::Key_Right, 6), control(Qt::Key_Left)}, "abc def", {4, 0},
                 std::nullopt},
        EditCase{"LeftByScripts", kMixed, {key(Qt::Key_End), control(Qt::Key_Left, {}, 3)}, kMixed, {4, 0},
                 std::nullopt},
        EditCase{"RightByScripts", kMixed, {control(Qt::Key_Right, {}, 3)}, kMixed, {12, 0}, std::nullopt},
        EditCase{"RightPastTheSpacesAfter", "abc  def", {control(Qt::Key_Right)}, "abc  def", {5, 0}, std::nullopt},
        EditCase{"RightOverKatakanaWithLongVowels", sjis(u"コーヒーを"), {control(Qt::Key_Right)},
                 sjis(u"コーヒーを"), {8, 0}, std::nullopt},
        EditCase{"RightOverMarksAlone", sjis(u"はい。、いいえ"), {control(Qt::Key_Right, {}, 3)},
                 sjis(u"はい。、いいえ"), {8, 0},
                 std::nullopt},
        EditCase{"LeftOverALineBreak", "ab \r\ncd",
                 {control(Qt::Key_End), key(Qt::Key_Home), control(Qt::Key_Left, {}, 2)},
                 "ab \r\ncd", {0, 0}, std::nullopt},
        EditCase{"RightOverALineBreak", "ab\r\ncd", {control(Qt::Key_Right, {}, 3)}, "ab\r\ncd", {6, 0}, std::nullopt},
        EditCase{"KeptByteAndLoneCrAlone", "ab\x82 c\rd", {control(Qt::Key_Right, {}, 4)}, "ab\x82 c\rd", {6, 0},
                 std::nullopt},
        EditCase{"KeptByteAloneLeftwards", "ab\x82 cd", {key(Qt::Key_End), control(Qt::Key_Left, {}, 2)},
                 "ab\x82 cd", {2, 0}, std::nullopt},
        EditCase{"CharacterWithoutACodeAlone", "ab", {key(Qt::Key_End), type(u"😀cd"), control(Qt::Key_Left, {}, 2)},
                 "ab#acd", {2, 0}, Refusal{kNoCode, 1, 3, 0x1F600}},
        EditCase{"LeftOverAWordAcrossPieces", kRunOverPieces, {control(Qt::Key_End), control(Qt::Key_Left, {}, 2)},
                 kRunOverPieces, {2, 0}, std::nullopt},
        EditCase{"RightOverAWordAcrossPieces", kRunOverPieces, {control(Qt::Key_Right, {}, 2)}, kRunOverPieces,
                 {6003, 0}, std::nullopt},
        EditCase{"ShiftLeftSelectsWords", "abc def ghi", {key(Qt::Key_End), control(Qt::Key_Left, Qt::ShiftModifier, 2),
                                                          type(u"X")},
                 "abc X", {5, 0}, std::nullopt},
        EditCase{"ShiftRightSelectsAWordAndItsSpaces", "abc def", {control(Qt::Key_Right, Qt::ShiftModifier),
                                                                   key(Qt::Key_Backspace)},
                 "def", {0, 0}, std::nullopt},
        EditCase{"BackspaceErasesToTheWordStart", sjis(u"東京にいく"), {key(Qt::Key_End), control(Qt::Key_Backspace)},
                 sjis(u"東京"), {4, 0}, std::nullopt},
        EditCase{"BackspaceFromInsideAWord", "abc def", {key(Qt::Key_Right, 6), control(Qt::Key_Backspace)}, "abc f",
                 {4, 0}, std::nullopt},
        EditCase{"BackspaceOverALineBreak", "ab cd\r\nef", {control(Qt::Key_End), key(Qt::Key_Home),
                                                             control(Qt::Key_Backspace, {}, 2)},
                 "ab ef", {3, 0}, std::nullopt},
        EditCase{"BackspaceOverACharacterWithoutACode", "ab", {key(Qt::Key_End), type(u"😀cd"),
                                                               control(Qt::Key_Backspace, {}, 2)},
                 "ab", {2, 0}, std::nullopt},
        EditCase{"BackspaceOverAWordAcrossPieces", kRunOverPieces, {control(Qt::Key_End), key(Qt::Key_Left, 2),
                                                                    control(Qt::Key_Backspace)},
                 "x  y", {2, 0}, std::nullopt},
        EditCase{"DeleteToTheWordEnd", "abc def", {key(Qt::Key_Right), control(Qt::Key_Delete, {}, 2)}, "adef",
                 {1, 0}, std::nullopt},
        EditCase{"DeleteOverALineBreak", "ab\r\ncd xy", {key(Qt::Key_End), control(Qt::Key_Delete, {}, 2)}, "ab xy",
                 {2, 0}, std::nullopt},
        EditCase{"DeleteASelection", "abc defgh", {key(Qt::Key_Right, 5), shifted(Qt::Key_Right, 2),
                                                   control(Qt::Key_Delete, {}, 2)},
                 "abc d", {5, 0}, std::nullopt},
        // The kept 0x82 would join "c": the seam keeps it and a save refuses it.
        EditCase{"DeleteLeavesASeam", "\x82  c", {key(Qt::Key_Right), control(Qt::Key_Delete)}, "\x82|c", {1, 0},
                 Refusal{kJoins, 1, 2, U'c'}},
        EditCase{"UndoAfterBackspaceByWords", "abc def", {key(Qt::Key_End), control(Qt::Key_Backspace, {}, 2), kUndo},
                 "abc ", {4, 0}, std::nullopt},
        EditCase{"UndoneAndRedone", "abc def", {key(Qt::Key_End), control(Qt::Key_Backspace), kUndo, kRedo}, "abc ",
                 {4, 0}, std::nullopt}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A run of one letter megabytes long is not read whole for a word key: the
// word ends some 32 pieces of 2 KiB from where the caret stood.
TEST(TextViewWordKeys, AWordOfAWholeLongLineIsCutNearTheCaret) {
  TextView view;
  view.resize(400, 300);
  view.setCp932Text(std::string(std::size_t{8} << 20, 'a'));
  view.show();
  const std::size_t start = std::size_t{4} << 20;
  view.setSelection({start, 0}, {start, 0});
  QElapsedTimer timer;
  timer.start();
  QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
  const std::size_t moved = view.caret().byte - start;
  EXPECT_GE(moved, std::size_t{32} * 2048);
  EXPECT_LE(moved, std::size_t{34} * 2048);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_LT(view.caret().byte, start + moved);
  EXPECT_GT(view.caret().byte + std::size_t{34} * 2048, start + moved);
  std::printf("8 MiB line of one letter: Ctrl+Right and Ctrl+Shift+Left %lld ms\n",
              static_cast<long long>(timer.elapsed()));
}

// Undo and redo are changes like any other, told as they happen; a new text
// starts with nothing to undo.
TEST(TextViewHistory, UndoAndRedoAreToldAndANewTextStartsAfresh) {
  TextView view;
  view.setCp932Text("ab");
  EXPECT_FALSE(view.canUndo());
  QSignalSpy changed(&view, &TextView::contentsChanged);
  view.writeText({2, 0}, {2, 0}, QStringLiteral("c"));
  ASSERT_TRUE(view.canUndo());
  view.undo();
  EXPECT_EQ(view.cp932Text(), "ab");
  EXPECT_TRUE(view.canRedo());
  view.redo();
  EXPECT_EQ(view.cp932Text(), "abc");
  EXPECT_EQ(changed.count(), 3);
  view.setCp932Text("xyz");
  EXPECT_FALSE(view.canUndo());
  EXPECT_FALSE(view.canRedo());
  view.undo();
  EXPECT_EQ(view.cp932Text(), "xyz");
}

// A key held down comes as one press and then presses repeated by the
// keyboard, each with its release, as X sends them: a held Backspace or
// Delete is one run, and one undo gives the whole text back, with the caret
// where it stood before the key went down and nothing selected, as
// QPlainTextEdit leaves it.
struct HeldKey {
  const char* name;
  Qt::Key key;
  TextPoint caret;  // where the key is held, and where the undo puts the caret
};

void PrintTo(const HeldKey& held, std::ostream* out) { *out << held.name; }

class TextViewHeldKey : public testing::TestWithParam<HeldKey> {};

TEST_P(TextViewHeldKey, IsUndoneInOneStep) {
  const HeldKey& held = GetParam();
  const std::string text = sjis(u"一行目\r\n") + "ab" + sjis(u"かな漢字") + "\r\n\r\nxyz";  // 25 bytes, 15 items
  TextView view;
  view.resize(400, 300);
  view.setCp932Text(text);
  view.show();
  view.setSelection(held.caret, held.caret);
  for (int press = 0; press < 40; ++press) {
    const bool repeated = press > 0;
    QKeyEvent down(QEvent::KeyPress, held.key, Qt::NoModifier, QString(), repeated);
    QCoreApplication::sendEvent(&view, &down);
    QKeyEvent up(QEvent::KeyRelease, held.key, Qt::NoModifier, QString(), repeated);
    QCoreApplication::sendEvent(&view, &up);
  }
  ASSERT_EQ(view.cp932Text(), "");
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(view.cp932Text(), text);
  EXPECT_EQ(view.caret(), held.caret);
  EXPECT_FALSE(view.hasSelection());
  EXPECT_FALSE(view.canUndo()) << "the run took more than one undo";
  QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(view.cp932Text(), "");
  EXPECT_FALSE(view.hasSelection());
}

INSTANTIATE_TEST_SUITE_P(Runs, TextViewHeldKey,
                         testing::Values(HeldKey{"Backspace", Qt::Key_Backspace, {25, 0}},
                                         HeldKey{"Delete", Qt::Key_Delete, {0, 0}}),
                         [](const testing::TestParamInfo<HeldKey>& info) { return std::string(info.param.name); });

// A byte's stand-in from another program is no byte of ours: it comes as
// U+FFFD, a character without a code like any other.
TEST(TextViewText, AStandInWrittenIsAReplacementCharacter) {
  TextView view;
  view.setCp932Text("ab");
  view.writeText({2, 0}, {2, 0}, QStringLiteral("\uF782"));
  EXPECT_EQ(view.caret(), (TextPoint{2, 1}));
  EXPECT_EQ(view.textBetween({0, 0}, view.caret()), QStringLiteral("ab\uFFFD"));
  try {
    view.cp932Text();
    ADD_FAILURE() << "the save was not refused";
  } catch (const UnencodableCharacter& refused) {
    EXPECT_EQ(refused.codePoint(), 0xFFFDu);
    EXPECT_EQ(refused.column(), 3u);
  }
}

// A character without a code is drawn with a mark under it, in the mark's
// own colour, which nothing else on screen has.
TEST(TextViewMarks, ACharacterWithoutACodeIsMarked) {
  const auto marked = [](const QString& written) {
    TextView view;
    view.resize(300, 100);
    view.show();
    view.setCp932Text("ab");
    view.writeText({1, 0}, {1, 0}, written);
    const QImage shot = view.viewport()->grab().toImage();
    int found = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) found += shot.pixelColor(x, y) == QColor(0xC0, 0x40, 0x40);
    }
    return found;
  };
  EXPECT_GT(marked(QStringLiteral("\u2603")), 0);
  EXPECT_EQ(marked(QStringLiteral("c")), 0);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// The input method is told a character without a code as its UTF-16 units,
// and a commit that replaces those units replaces that character.
TEST(TextViewInputMethod, ToldACharacterWithoutACodeAndReplacesIt) {
  TextView view;
  view.resize(400, 300);
  view.setCp932Text("ab");
  view.show();
  perform(view, key(Qt::Key_End));
  perform(view, type(u"😀"));
  QWidget& widget = view;  // asked as the input method asks
  EXPECT_EQ(widget.inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf16(u"ab😀"));
  EXPECT_EQ(widget.inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
  QInputMethodEvent event;
  event.setCommitString(QStringLiteral("x"), -2, 2);
  QCoreApplication::sendEvent(&view, &event);
  EXPECT_EQ(notationOf(view.editedText()), "abx");
  EXPECT_EQ(view.caret(), (TextPoint{3, 0}));
}

}  // namespace
}  // namespace sorv
