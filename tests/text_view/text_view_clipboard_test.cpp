// The own text view's clipboard keys and context menu, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qt_string_literal.h"
#include "shown_view.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// ---- Clipboard keys

struct ClipboardCase {
  // Used by PrintTo and by the instantiation's name lambda, so each case's name must be unique and
  // fit a gtest test name.
  const char* name;
  std::string bytes;
  // Byte offsets into bytes; the test turns them into points whose second member is 0, so no
  // characters without a code are counted at either end.
  std::size_t anchor;
  std::size_t caret;
  QKeyCombination key;
  // Put on the clipboard before the key, so a case where the key must do nothing expects the same
  // string in clipboardAfter.
  QString clipboardBefore;
  QString clipboardAfter;
  std::string bytesAfter;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ClipboardCase& c, std::ostream* out) { *out << c.name; }

class TextViewClipboardKeys : public testing::TestWithParam<ClipboardCase> {};

// What goes out is text for other programs (a line break as LF, a kept byte
// or a lone CR or LF as U+FFFD); what comes in is written with CR LF breaks.
TEST_P(TextViewClipboardKeys, MoveTextThroughTheClipboard) {
  const ClipboardCase& c = GetParam();
  auto view = shownView(c.bytes);
  // Anchor first, caret second, so a case with anchor above caret selects backward.
  view->setSelection({c.anchor, 0}, {c.caret, 0});
  // Seeding a known string shows whether the key wrote to the clipboard or left it alone.
  QGuiApplication::clipboard()->setText(c.clipboardBefore);
  // The combination is split, since keyClick takes the key and its modifiers apart.
  QTest::keyClick(view.get(), c.key.key(), c.key.keyboardModifiers());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
  EXPECT_EQ(view->cp932Text(), c.bytesAfter);
}

// a, a kept lead byte 0x82, space, b, CR LF, c, a lone CR, d.
const std::string kMixed = "a\x82 b\r\nc\rd";

// CutCrLf, for example, selects bytes 3 to 7 of kMixed, that is b, CR LF and c; the clipboard gets
// "b\nc" with the break as LF, and the bytes left are "a\x82 " followed by "\rd".
// PasteEveryLineBreakAsCrLf inserts at byte 1 of "ab", turning each of LF, CR and CR LF into CR
// LF.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextViewClipboardKeys,
    testing::Values(
        ClipboardCase{"CopyKeptByteCrLfAndLoneCr", kMixed, 0, 9, Qt::CTRL | Qt::Key_C, u"old"_qt,
                      QString::fromUtf16(u"a\uFFFD b\nc\uFFFDd"), kMixed},
        ClipboardCase{"CopyByControlInsert", kMixed, 3, 7, Qt::CTRL | Qt::Key_Insert, u"old"_qt, u"b\nc"_qt, kMixed},
        ClipboardCase{"CopyNothingSelectedLeavesTheClipboard", kMixed, 3, 3, Qt::CTRL | Qt::Key_C, u"old"_qt,
                      u"old"_qt, kMixed},
        ClipboardCase{"CutCrLf", kMixed, 3, 7, Qt::CTRL | Qt::Key_X, u"old"_qt, u"b\nc"_qt, "a\x82 \rd"},
        ClipboardCase{"CutLoneCrByShiftDelete", kMixed, 7, 8, Qt::SHIFT | Qt::Key_Delete, u"old"_qt,
                      QString::fromUtf16(u"\uFFFD"), "a\x82 b\r\ncd"},
        ClipboardCase{"CutNothingSelectedLeavesBoth", kMixed, 3, 3, Qt::CTRL | Qt::Key_X, u"old"_qt, u"old"_qt,
                      kMixed},
        ClipboardCase{"PasteEveryLineBreakAsCrLf", "ab", 1, 1, Qt::CTRL | Qt::Key_V, u"x\ny\rz\r\nw"_qt,
                      u"x\ny\rz\r\nw"_qt, "ax\r\ny\r\nz\r\nwb"},
        ClipboardCase{"PasteOverTheSelectionByShiftInsert", kMixed, 0, 1, Qt::SHIFT | Qt::Key_Insert,
                      QString::fromUtf16(u"\u3042"), QString::fromUtf16(u"\u3042"), "\x82\xA0\x82 b\r\nc\rd"}),  // あ for a
    [](const testing::TestParamInfo<ClipboardCase>& info) { return std::string(info.param.name); });

// A selection of only characters without a code lies within one byte
// offset: which end is first is told by the characters passed there, in
// either direction the selection was made.
struct UncodedCase {
  const char* name;
  TextPoint anchor;
  TextPoint caret;
  QKeyCombination key;
  QString clipboardAfter;
  // Compared with the whole text as a string, so characters without a code are checked too.
  QString textAfter;
};

void PrintTo(const UncodedCase& c, std::ostream* out) { *out << c.name; }

class TextViewClipboardUncoded : public testing::TestWithParam<UncodedCase> {};

TEST_P(TextViewClipboardUncoded, ActOnTheSelectionEitherWayRound) {
  const UncodedCase& c = GetParam();
  // Byte 1 lies between a and b, where the characters without a code are written.
  auto view = shownView("ab");
  // a, é and 😀 (neither has a code), b: both stand at byte 1.
  view->writeText({1, 0}, {1, 0}, QString::fromUtf16(u"\u00E9\U0001F600"));
  // With both characters at byte 1, the second member counts the characters passed there: {1,0} to
  // {1,1} spans é, {1,1} to {1,2} spans the emoji.
  view->setSelection(c.anchor, c.caret);
  // Gives the paste case a known string to write over the selection.
  QGuiApplication::clipboard()->setText(u"x"_qt);
  QTest::keyClick(view.get(), c.key.key(), c.key.keyboardModifiers());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
  // From the default point to textEnd the string holds every character, including those without a
  // code.
  EXPECT_EQ(view->textBetween({}, view->textEnd()), c.textAfter);
}

// PasteOverSelectedBackward runs from {1,2} back to {1,0}, spanning both characters at byte 1, so
// pasting x leaves "axb".
INSTANTIATE_TEST_SUITE_P(
    Keys, TextViewClipboardUncoded,
    testing::Values(
        UncodedCase{"CopySelectedForward", {1, 0}, {1, 1}, Qt::CTRL | Qt::Key_C, QString::fromUtf16(u"\u00E9"),
                    QString::fromUtf16(u"a\u00E9\U0001F600b")},
        UncodedCase{"CopySelectedBackward", {1, 2}, {1, 1}, Qt::CTRL | Qt::Key_C, QString::fromUtf16(u"\U0001F600"),
                    QString::fromUtf16(u"a\u00E9\U0001F600b")},
        UncodedCase{"CutSelectedBackward", {1, 1}, {1, 0}, Qt::CTRL | Qt::Key_X, QString::fromUtf16(u"\u00E9"),
                    QString::fromUtf16(u"a\U0001F600b")},
        UncodedCase{"PasteOverSelectedBackward", {1, 2}, {1, 0}, Qt::CTRL | Qt::Key_V, u"x"_qt, u"axb"_qt}),
    [](const testing::TestParamInfo<UncodedCase>& info) { return std::string(info.param.name); });

// ---- What the clipboard gives after the text changed

// The selection's text as a copy or a cut left it, whatever is done to the
// text after: asked as the toolkit's string (a paste here) and as the UTF-8
// bytes another program is sent.
struct LaterEditCase {
  const char* name;
  QKeyCombination key;
  std::string bytes;
  TextPoint anchor;
  TextPoint caret;
  // Takes the owning pointer by reference so that a case can destroy the view itself, as
  // CopyThenTheViewGoes does.
  std::function<void(std::unique_ptr<TextView>&)> edit;
  QString text;
  // The raw bytes the clipboard gives under text/plain, checked apart from the decoded string.
  QByteArray utf8;
};

void PrintTo(const LaterEditCase& c, std::ostream* out) { *out << c.name; }

class TextViewClipboardAfterEdits : public testing::TestWithParam<LaterEditCase> {};

TEST_P(TextViewClipboardAfterEdits, GiveWhatWasSelected) {
  const LaterEditCase& c = GetParam();
  auto view = shownView(c.bytes);
  // é, which has no code, at the start of the second line.
  view->writeText({6, 0}, {6, 0}, QString::fromUtf16(u"\u00E9"));
  view->setSelection(c.anchor, c.caret);
  QTest::keyClick(view.get(), c.key.key(), c.key.keyboardModifiers());
  // Runs after the copy or cut, so the clipboard must already hold its text and not read it back
  // from the changed view.
  c.edit(view);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // Exactly one format is offered, plain text.
  EXPECT_EQ(data->formats(), QStringList{u"text/plain"_qt});
  EXPECT_EQ(data->text(), c.text);
  // The bytes under text/plain must be the expected UTF-8, not the view's CP932 bytes.
  EXPECT_EQ(data->data(u"text/plain"_qt), c.utf8);
}

// a, あ, a kept lead byte 0x82, CR LF, then é (written by the test), b, c,
// CR LF, d.
const std::string kKana = "a\x82\xA0\x82\r\nbc\r\nd";

// Writes with anchor and caret at the same byte and no characters without a code counted, so
// nothing is replaced.
void typeAt(TextView& view, std::size_t byte, const char16_t* text) {
  view.writeText({byte, 0}, {byte, 0}, QString::fromUtf16(text));
}

// CopyThenTypeBefore selects bytes 1 to 8: あ at 1 and 2, the kept byte at 3, CR LF at 4 and 5, é
// and b at 6, c at 7. Typing before it moves those bytes, yet the clipboard still gives what was
// selected.
INSTANTIATE_TEST_SUITE_P(Edits, TextViewClipboardAfterEdits,
                         testing::Values(
                             // From あ to c: あ, the kept byte, the line break, é, b, c.
                             LaterEditCase{"CopyThenTypeBefore",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {1, 0},
                                           {8, 0},
                                           [](std::unique_ptr<TextView>& v) { typeAt(*v, 0, u"xy"); },
                                           QString::fromUtf16(u"\u3042\uFFFD\n\u00E9bc"),
                                           "\xE3\x81\x82\xEF\xBF\xBD\n\xC3\xA9"
                                           "bc"},
                             LaterEditCase{"CopyThenEraseAcrossIt",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {1, 0},
                                           {8, 0},
                                           [](std::unique_ptr<TextView>& v) {
                                             // Erases from the text's start through b, taking é
                                             // and part of the copied range with it.
                                             v->writeText({0, 0}, {7, 0}, {});
                                           },
                                           QString::fromUtf16(u"\u3042\uFFFD\n\u00E9bc"),
                                           "\xE3\x81\x82\xEF\xBF\xBD\n\xC3\xA9"
                                           "bc"},
                             LaterEditCase{"CopyThenTypeJustAfter",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {1, 0},
                                           {8, 0},
                                           [](std::unique_ptr<TextView>& v) { typeAt(*v, 8, u"\u3044"); },
                                           QString::fromUtf16(u"\u3042\uFFFD\n\u00E9bc"),
                                           "\xE3\x81\x82\xEF\xBF\xBD\n\xC3\xA9"
                                           "bc"},
                             LaterEditCase{"CopyThenTypeFarAfter",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {0, 0},
                                           {3, 0},
                                           [](std::unique_ptr<TextView>& v) { typeAt(*v, 10, u"z"); },
                                           QString::fromUtf16(u"a\u3042"),
                                           "a\xE3\x81\x82"},
                             LaterEditCase{"CopyThenTypeInsideThenUndoAndRedo",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {4, 0},
                                           {11, 0},
                                           [](std::unique_ptr<TextView>& v) {
                                             // Types inside the copied range of bytes 4 to 11;
                                             // after undo and redo the q is back in the text but
                                             // must not appear in what was copied.
                                             typeAt(*v, 6, u"q");
                                             v->undo();
                                             v->redo();
                                           },
                                           QString::fromUtf16(u"\n\u00E9bc\nd"),
                                           "\n\xC3\xA9"
                                           "bc\nd"},
                             LaterEditCase{"CopyOfTheCharacterWithoutACodeThenEraseIt",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {6, 0},
                                           {6, 1},
                                           [](std::unique_ptr<TextView>& v) {
                                             // Erases only é, the single character without a code
                                             // that was copied.
                                             v->writeText({6, 0}, {6, 1}, {});
                                           },
                                           QString::fromUtf16(u"\u00E9"),
                                           "\xC3\xA9"},
                             LaterEditCase{"CopyThenLoadAnotherText",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {0, 0},
                                           {11, 0},
                                           [](std::unique_ptr<TextView>& v) { v->setCp932Text("zz"); },
                                           QString::fromUtf16(u"a\u3042\uFFFD\n\u00E9bc\nd"),
                                           "a\xE3\x81\x82\xEF\xBF\xBD\n\xC3\xA9"
                                           "bc\nd"},
                             LaterEditCase{"CopyThenTheViewGoes",
                                           Qt::CTRL | Qt::Key_C,
                                           kKana,
                                           {7, 0},
                                           {10, 0},
                                           [](std::unique_ptr<TextView>& v) { v.reset(); },
                                           u"c\n"_qt,
                                           "c\n"},
                             LaterEditCase{"CutThenTypeWhereItWas",
                                           Qt::CTRL | Qt::Key_X,
                                           kKana,
                                           {3, 0},
                                           {7, 0},
                                           [](std::unique_ptr<TextView>& v) { typeAt(*v, 3, u"\u3046"); },
                                           QString::fromUtf16(u"\uFFFD\n\u00E9b"),
                                           "\xEF\xBF\xBD\n\xC3\xA9"
                                           "b"},
                             LaterEditCase{"CutThenUndo",
                                           Qt::CTRL | Qt::Key_X,
                                           kKana,
                                           {0, 0},
                                           {3, 0},
                                           [](std::unique_ptr<TextView>& v) { v->undo(); },
                                           QString::fromUtf16(u"a\u3042"),
                                           "a\xE3\x81\x82"}),
                         [](const testing::TestParamInfo<LaterEditCase>& info) {
                           // The case's name becomes the test's name suffix.
                           return std::string(info.param.name);
                         });

// ---- The context menu

QMenu* openMenu(TextView& view, QPoint at) {
  // A mouse-reason event at a viewport point, with its global position mapped from the viewport,
  // sent synchronously so the menu exists on return.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(view.viewport(), &event);
  // The menu is found as a child of the view; callers delete the previous menu first, so only the
  // new one can be found.
  return view.findChild<QMenu*>();
}

QAction* item(QMenu* menu, const char* name) {
  for (QAction* action : menu->actions()) {
    // Items are found by object name, not caption, so the check does not depend on the translated
    // text.
    if (action->objectName() == QLatin1String(name)) return action;
  }
  // Records a nonfatal failure naming the missing item.
  ADD_FAILURE() << "no item " << name;
  return nullptr;
}

// The edit control's standard items in Japanese, on when they would act.
TEST(TextViewContextMenu, HoldsTheStandardItemsOnWhenTheyAct) {
  auto view = shownView("ab");
  // An empty clipboard, so Paste has nothing to act on.
  QGuiApplication::clipboard()->clear();
  QMenu* menu = openMenu(*view, {5, 5});
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  // Keeps only the part before a tab, leaving out any shortcut text after it.
  for (QAction* action : menu->actions()) captions << action->text().section(u'\t', 0, 0);
  // The empty strings are the separators' texts.
  EXPECT_EQ(captions, (QStringList{u"元に戻す(&U)"_qt, u"やり直す(&R)"_qt, {}, u"切り取り(&T)"_qt, u"コピー(&C)"_qt,
                                   u"貼り付け(&P)"_qt, u"削除"_qt, {}, u"すべてを選択"_qt}));
  // With nothing selected, Cut, Copy and Delete have nothing to act on.
  EXPECT_FALSE(item(menu, "edit-cut")->isEnabled());
  EXPECT_FALSE(item(menu, "edit-copy")->isEnabled());
  EXPECT_FALSE(item(menu, "edit-paste")->isEnabled());
  EXPECT_FALSE(item(menu, "edit-delete")->isEnabled());
  EXPECT_TRUE(item(menu, "select-all")->isEnabled());
  // Deleted before opening again, so the next findChild cannot return this menu.
  delete menu;

  // One byte selected and text on the clipboard: every item now has something to act on.
  view->setSelection({0, 0}, {1, 0});
  QGuiApplication::clipboard()->setText(u"x"_qt);
  menu = openMenu(*view, {5, 5});
  ASSERT_NE(menu, nullptr);
  for (const char* name : {"edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"}) {
    EXPECT_TRUE(item(menu, name)->isEnabled()) << name;
  }
  delete menu;

  auto empty = shownView("");
  menu = openMenu(*empty, {5, 5});
  ASSERT_NE(menu, nullptr);
  // With no text at all, Select All would select nothing.
  EXPECT_FALSE(item(menu, "select-all")->isEnabled());
  delete menu;
}

struct MenuCase {
  const char* name;
  const char* item;
  std::size_t anchor;
  std::size_t caret;
  QString clipboardAfter;
  std::string bytesAfter;
  // The selection's two ends after the item acts, compared with selected(*view).
  std::pair<std::size_t, std::size_t> selectionAfter;
};

void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class TextViewMenuItems : public testing::TestWithParam<MenuCase> {};

TEST_P(TextViewMenuItems, ActOnTheView) {
  const MenuCase& c = GetParam();
  auto view = shownView(kMixed);
  view->setSelection({c.anchor, 0}, {c.caret, 0});
  // With z LF z on the clipboard, the Paste case replaces the lone CR at bytes 7 to 8 with z CR LF
  // z, leaving the selection collapsed at 7 + 4 = 11.
  QGuiApplication::clipboard()->setText(u"z\nz"_qt);
  QMenu* menu = openMenu(*view, {5, 5});
  ASSERT_NE(menu, nullptr);
  // Triggers the action directly, as choosing the item would.
  item(menu, c.item)->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
  EXPECT_EQ(view->cp932Text(), c.bytesAfter);
  EXPECT_EQ(selected(*view), c.selectionAfter);
  menu->close();
}

// Cut takes bytes 1 to 4 (kept byte, space, b), so the clipboard gets U+FFFD, space and b, and the
// selection collapses at byte 1.
INSTANTIATE_TEST_SUITE_P(
    Items, TextViewMenuItems,
    testing::Values(MenuCase{"Cut", "edit-cut", 1, 4, QString::fromUtf16(u"\uFFFD b"), "a\r\nc\rd", {1, 1}},
                    MenuCase{"Copy", "edit-copy", 4, 9, u"\nc\uFFFDd"_qt,
                             kMixed, {4, 9}},
                    MenuCase{"Paste", "edit-paste", 7, 8, u"z\nz"_qt, "a\x82 b\r\ncz\r\nzd", {11, 11}},
                    MenuCase{"Delete", "edit-delete", 3, 7, u"z\nz"_qt, "a\x82 \rd", {3, 3}},
                    MenuCase{"SelectAll", "select-all", 2, 2, u"z\nz"_qt, kMixed, {0, 9}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// Select All takes the characters without a code at the text's end too, and
// is offered for a text of nothing else.
struct SelectAllCase {
  const char* name;
  std::string bytes;
  // For "ab" that is byte 2 with one character without a code passed; for the empty text it is
  // byte 0 with one.
  TextPoint end;  // of the text, once é is written after its bytes
};

void PrintTo(const SelectAllCase& c, std::ostream* out) { *out << c.name; }

class TextViewSelectAllItem : public testing::TestWithParam<SelectAllCase> {};

TEST_P(TextViewSelectAllItem, TakesTheCharactersWithoutACodeAtTheEnd) {
  const SelectAllCase& c = GetParam();
  auto view = shownView(c.bytes);
  // Writes é after the last byte, so it is the only character at the text's end.
  view->writeText({c.bytes.size(), 0}, {c.bytes.size(), 0}, QString::fromUtf16(u"\u00E9"));
  // Collapses the selection at the start, so Select All is offered because of the text alone and
  // must stretch the selection itself.
  view->setSelection({}, {});
  QMenu* menu = openMenu(*view, {5, 5});
  ASSERT_NE(menu, nullptr);
  QAction* selectAll = item(menu, "select-all");
  EXPECT_TRUE(selectAll->isEnabled());
  selectAll->trigger();
  EXPECT_EQ(view->anchor(), TextPoint{});
  // The caret lands past é, not just at the last byte.
  EXPECT_EQ(view->caret(), c.end);
  menu->close();
}

INSTANTIATE_TEST_SUITE_P(
    Items, TextViewSelectAllItem,
    testing::Values(SelectAllCase{"AfterBytes", "ab", {2, 1}}, SelectAllCase{"AndNothingElse", "", {0, 1}}),
    [](const testing::TestParamInfo<SelectAllCase>& info) { return std::string(info.param.name); });

// Shift+F10 and the Menu key open the menu at the caret.
TEST(TextViewContextMenu, OpensFromTheKeyboard) {
  auto view = shownView("ab");
  // Shift+F10 must open the menu without any mouse event.
  QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
  QMenu* menu = view->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  delete menu;
  // A keyboard-reason event carrying a position far from the caret, which the view must not place
  // the menu at.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, {300, 150}, view->mapToGlobal(QPoint(300, 150)));
  QCoreApplication::sendEvent(view.get(), &key);
  menu = view->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  // By the caret at the text's start, not where the pointer was.
  EXPECT_LT(menu->pos().x(), view->mapToGlobal(QPoint(100, 0)).x());
  delete menu;
}

}  // namespace
}  // namespace sorv
