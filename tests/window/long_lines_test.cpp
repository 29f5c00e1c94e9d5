// Long lines in the real text area: held as short blocks for speed, they read,
// save, copy and edit as the one line they are.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text_area/line_blocks.h"
#include "codec/text_area_text.h"
#include "text_area/text_area_edit.h"
#include "text_area/work_progress.h"

namespace {

using sorv::kLineBlockUnits;
using sorv::TextAreaEdit;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Every block within the limit, and one line start a line of the text.
void expectBlocksWithinTheLimit(const TextAreaEdit& area, std::size_t lines) {
  std::size_t starts = 0;
  for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_LE(static_cast<std::size_t>(block.length() - 1), kLineBlockUnits) << "block " << block.blockNumber();
    if (!sorv::continuesLine(block)) ++starts;
    if (!block.text().isEmpty()) {
      EXPECT_FALSE(block.text()[0].isLowSurrogate()) << "a pair cut in two";
    }
  }
  EXPECT_EQ(starts, lines);
}

TEST(LongLines, TextsGoBackByteForByte) {
  struct Case {
    const char* description;
    std::string bytes;
    std::size_t lines;
  };
  const Case cases[] = {
      {"a line that just fills a block", repeat("a", kLineBlockUnits) + "\r\n", 2},
      {"one unit more", repeat("a", kLineBlockUnits + 1), 1},
      {"kanji with nowhere that reads well to break", repeat("\x8A\xBF", 3 * kLineBlockUnits + 5), 1},
      {"words", repeat("word ", 3000), 1},
      {"a minified page", repeat("<p class=\"x\">\x93\xFA\x96\x7B</p>", 2000) + "\r\n", 2},
      {"bytes that are no character, lone CR and LF", repeat("\x82 x\rz\n\x85\x40", 3000), 1},
      {"long lines between short ones",
       "short\r\n" + repeat("b", 9000) + "\r\n\r\nshort\r\n" + repeat("c", 5000) + "\r\n" + repeat("d", 4097), 6},
  };
  TextAreaEdit area(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    area.setCp932Text(c.bytes);
    EXPECT_EQ(area.cp932Text(), c.bytes);
    expectBlocksWithinTheLimit(area, c.lines);
  }
}

// A load decodes a piece at a time: what it shows and reports must be what
// decoding the whole text gives.
TEST(LongLines, ALoadInPiecesGivesWhatTheWholeTextGives) {
  struct Case {
    const char* description;
    std::string bytes;
  };
  const Case cases[] = {
      {"a byte that is no character far into the text",
       repeat("abc\r\n", 100000) + "\x85\x40\x82" + repeat("d\r\n", 9)},
      {"lone CRs and LFs only", repeat("ab\rc\n", 200000)},
      {"kanji without a byte below 0x40 for a long way", repeat("\x8A\xBF", 300000) + "\r\n\x82"},
  };
  TextAreaEdit area(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const sorv::DecodedText whole = sorv::textAreaFromCp932(c.bytes);
    const sorv::UndecodableBytes report = area.setCp932Text(c.bytes);
    EXPECT_EQ(report.count, whole.undecodable.count);
    EXPECT_EQ(report.firstLine, whole.undecodable.firstLine);
    EXPECT_EQ(area.cp932Text(), c.bytes);
  }
}

// The bytes of a line of `units` units, 日本<p>, cut to `units`.
class PageLine {
 public:
  static constexpr std::string_view kPiece{"\x93\xFA\x96\x7B<p>"};  // 日本<p>: 5 units
  static constexpr std::size_t kPieceUnits = 5;

  // The byte offset of unit `unit` of the line.
  static std::size_t byteOf(std::size_t unit) {
    const std::size_t within = unit % kPieceUnits;
    return unit / kPieceUnits * kPiece.size() + (within <= 2 ? 2 * within : within + 2);
  }
};

// The everyday long line of a minified page, at the size that froze the
// window: saved unedited, then after edits in its middle, it is the same
// bytes as the line with those edits.
TEST(LongLines, ATwentyMebibyteLineSavesExactlyUneditedAndAfterAnEditInItsMiddle) {
  const std::size_t pieces = std::size_t{20} * 1024 * 1024 / PageLine::kPiece.size();
  const std::string line = repeat(PageLine::kPiece, pieces);
  TextAreaEdit area(nullptr);
  area.setCp932Text(line);
  ASSERT_EQ(area.cp932Text(), line);

  // The start of a block in the middle: every break before it continues the line.
  const QTextBlock middle = area.document()->findBlockByNumber(area.document()->blockCount() / 2);
  ASSERT_TRUE(sorv::continuesLine(middle));
  const std::size_t unit = static_cast<std::size_t>(middle.position() - middle.blockNumber());
  QTextCursor cursor(middle);
  area.setTextCursor(cursor);

  // A key typed there, taken back; then one more Backspace, which deletes the
  // character before the break, and Enter, which starts a line in its place.
  QTest::keyClicks(&area, QStringLiteral("Z"));
  QTest::keyClick(&area, Qt::Key_Backspace);
  QTest::keyClick(&area, Qt::Key_Backspace);
  QTest::keyClick(&area, Qt::Key_Return);

  const std::size_t before = PageLine::byteOf(unit - 1);
  const std::size_t after = PageLine::byteOf(unit);
  const std::string expected = line.substr(0, before) + "\r\n" + line.substr(after);
  EXPECT_EQ(area.cp932Text(), expected);
}

// The text area holds one long line of "a" * kLineBlockUnits + "b" * 10, in
// two blocks; the cursor starts where a case puts it, and the keys act.
struct EditCase {
  const char* description;
  bool atEndOfFirstBlock;  // else at the start of the second
  std::function<void(TextAreaEdit&)> keys;
  std::string expected;
};

TEST(LongLines, EditsAtABlockBreakActOnTheCharacterBeyondIt) {
  const std::string as = repeat("a", kLineBlockUnits);
  const std::string bs = repeat("b", 10);
  const std::string line = as + bs;
  const std::string lessOneA = repeat("a", kLineBlockUnits - 1);
  const EditCase cases[] = {
      {"Backspace", false, [](TextAreaEdit& a) { QTest::keyClick(&a, Qt::Key_Backspace); }, lessOneA + bs},
      {"Delete", true, [](TextAreaEdit& a) { QTest::keyClick(&a, Qt::Key_Delete); }, as + repeat("b", 9)},
      {"Left, then a key", false,
       [](TextAreaEdit& a) {
         QTest::keyClick(&a, Qt::Key_Left);
         QTest::keyClicks(&a, QStringLiteral("X"));
       },
       lessOneA + "Xa" + bs},
      {"Right, then a key", true,
       [](TextAreaEdit& a) {
         QTest::keyClick(&a, Qt::Key_Right);
         QTest::keyClicks(&a, QStringLiteral("X"));
       },
       as + "bX" + repeat("b", 9)},
      {"Shift+Left, then a key over the selection", false,
       [](TextAreaEdit& a) {
         QTest::keyClick(&a, Qt::Key_Left, Qt::ShiftModifier);
         QTest::keyClicks(&a, QStringLiteral("X"));
       },
       lessOneA + "X" + bs},
      {"Ctrl+Backspace", false, [](TextAreaEdit& a) { QTest::keyClick(&a, Qt::Key_Backspace, Qt::ControlModifier); },
       bs},
      {"Ctrl+Delete", true, [](TextAreaEdit& a) { QTest::keyClick(&a, Qt::Key_Delete, Qt::ControlModifier); }, as},
      {"Ctrl+Left, then a key", false,
       [](TextAreaEdit& a) {
         QTest::keyClick(&a, Qt::Key_Left, Qt::ControlModifier);
         QTest::keyClicks(&a, QStringLiteral("X"));
       },
       "X" + line},
      {"Ctrl+Shift+Right, then a key over the selection", true,
       [](TextAreaEdit& a) {
         QTest::keyClick(&a, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
         QTest::keyClicks(&a, QStringLiteral("X"));
       },
       as + "X"},
      {"Enter", false, [](TextAreaEdit& a) { QTest::keyClick(&a, Qt::Key_Return); }, as + "\r\n" + bs},
      {"Enter after a key in the second block", false,
       [](TextAreaEdit& a) {
         QTest::keyClicks(&a, QStringLiteral("b"));
         QTest::keyClick(&a, Qt::Key_Enter);
       },
       as + "b\r\n" + bs},
      {"a line break committed by an input method", false,
       [](TextAreaEdit& a) {
         QInputMethodEvent composed;
         composed.setCommitString(QStringLiteral("x\ny"));
         QApplication::sendEvent(&a, &composed);
       },
       as + "x\r\ny" + bs},
      {"a paste of lines", false,
       [](TextAreaEdit& a) {
         QApplication::clipboard()->setText(QStringLiteral("1\r\n2\n3"));
         a.paste();
       },
       as + "1\r\n2\r\n3" + bs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TextAreaEdit area(nullptr);
    area.setCp932Text(line);
    ASSERT_EQ(area.document()->blockCount(), 2);
    QTextCursor cursor(area.document()->findBlockByNumber(c.atEndOfFirstBlock ? 0 : 1));
    if (c.atEndOfFirstBlock) cursor.movePosition(QTextCursor::EndOfBlock);
    area.setTextCursor(cursor);
    QSignalSpy changes(&area, &TextAreaEdit::contentsChanged);

    c.keys(area);

    EXPECT_EQ(area.cp932Text(), c.expected);
    EXPECT_GE(changes.count(), 1);
    while (area.document()->isUndoAvailable()) area.document()->undo();
    EXPECT_EQ(area.cp932Text(), line) << "after undo";
  }
}

// "first line", a line of 10000 letters without a space (three blocks), "third
// line". Positions in the document, where each block break takes one.
struct ThreeLines {
  static constexpr std::size_t kLong = 10000;
  static std::string bytes() { return "first line\r\n" + repeat("a", kLong) + "\r\nthird line"; }
  static constexpr int kSecondLine = 11;
  static constexpr int kSecondBlock = kSecondLine + static_cast<int>(kLineBlockUnits) + 1;
  static constexpr int kThirdBlock = kSecondBlock + static_cast<int>(kLineBlockUnits) + 1;
  static constexpr int kThirdLine = kThirdBlock + static_cast<int>(kLong - 2 * kLineBlockUnits) + 1;
  // The text with the first `cut` letters of the long line replaced by `with`.
  static std::string withLineStart(std::size_t cut, const std::string& with) {
    return "first line\r\n" + with + repeat("a", kLong - cut) + "\r\nthird line";
  }
};

// `text` with every run of more than three like bytes written as [n*byte],
// CR and LF as \r and \n: a long line reads in a failure message.
std::string shortened(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = pos;
    while (end < text.size() && text[end] == text[pos]) ++end;
    const std::string one = text[pos] == '\r' ? "\\r" : text[pos] == '\n' ? "\\n" : std::string(1, text[pos]);
    if (end - pos > 3) {
      out += "[" + std::to_string(end - pos) + "*" + one + "]";
    } else {
      for (std::size_t i = pos; i < end; ++i) out += one;
    }
    pos = end;
  }
  return out;
}

void select(TextAreaEdit& area, int from, int to) {
  QTextCursor cursor(area.document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  area.setTextCursor(cursor);
}

QAccessibleEditableTextInterface* editableText(TextAreaEdit& area) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&area);
  return face == nullptr ? nullptr : face->editableTextInterface();
}

void commit(TextAreaEdit& area, const QString& text) {
  QInputMethodEvent composed;
  composed.setCommitString(text);
  QApplication::sendEvent(&area, &composed);
}

// Drops `text` where the cursor at `position` is drawn.
void dropAt(TextAreaEdit& area, int position, const QString& text) {
  QTextCursor cursor(area.document());
  cursor.setPosition(position);
  const QPoint point = area.cursorRect(cursor).center();
  QMimeData data;
  data.setText(text);
  QWidget* target = area.viewport();
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Whatever edit removes the start of a line, or the break between a line's
// blocks, the text keeps every line break it did not remove: a block that
// continues a line is one only while the break before it is.
TEST(LongLines, EveryEditKeepsTheLineBreaksItDidNotRemove) {
  using T = ThreeLines;
  const std::string rest = repeat("a", T::kLong - kLineBlockUnits);
  const struct Case {
    const char* description;
    std::function<void(TextAreaEdit&)> edit;
    std::string expected;
    bool oneStep = true;  // one step of the undo history
  } cases[] = {
      {"Delete over a line start up to a block start",
       [](TextAreaEdit& a) {
         select(a, T::kSecondLine, T::kSecondBlock);
         QTest::keyClick(&a, Qt::Key_Delete);
       },
       T::withLineStart(kLineBlockUnits, "")},
      {"Backspace over it, selected backwards",
       [](TextAreaEdit& a) {
         select(a, T::kSecondBlock, T::kSecondLine);
         QTest::keyClick(&a, Qt::Key_Backspace);
       },
       T::withLineStart(kLineBlockUnits, "")},
      {"Ctrl+X",
       [](TextAreaEdit& a) {
         select(a, T::kSecondLine, T::kSecondBlock);
         QTest::keyClick(&a, Qt::Key_X, Qt::ControlModifier);
       },
       T::withLineStart(kLineBlockUnits, "")},
      {"a letter typed over it",
       [](TextAreaEdit& a) {
         select(a, T::kSecondLine, T::kSecondBlock);
         QTest::keyClicks(&a, QStringLiteral("Z"));
       },
       T::withLineStart(kLineBlockUnits, "Z")},
      {"a paste of lines over it",
       [](TextAreaEdit& a) {
         select(a, T::kSecondLine, T::kSecondBlock);
         QApplication::clipboard()->setText(QStringLiteral("P\r\nQ"));
         a.paste();
       },
       T::withLineStart(kLineBlockUnits, "P\r\nQ")},
      {"an input method's commit over it",
       [](TextAreaEdit& a) {
         select(a, T::kSecondLine, T::kSecondBlock);
         commit(a, QStringLiteral("I"));
       },
       T::withLineStart(kLineBlockUnits, "I")},
      {"the accessibility interface's deleteText",
       [](TextAreaEdit& a) { editableText(a)->deleteText(T::kSecondLine, T::kSecondBlock); },
       T::withLineStart(kLineBlockUnits, "")},
      {"the accessibility interface's replaceText, which removes and then inserts",
       [](TextAreaEdit& a) { editableText(a)->replaceText(T::kSecondLine, T::kSecondBlock, QStringLiteral("R")); },
       T::withLineStart(kLineBlockUnits, "R"), false},
      {"a drop where a block continues the line",
       [](TextAreaEdit& a) { dropAt(a, T::kSecondBlock, QStringLiteral("D\nE")); },
       "first line\r\n" + repeat("a", kLineBlockUnits) + "D\r\nE" + rest + "\r\nthird line"},
      {"Delete from the middle of a line up to a block start",
       [](TextAreaEdit& a) {
         select(a, 5, T::kSecondBlock);
         QTest::keyClick(&a, Qt::Key_Delete);
       },
       "first" + rest + "\r\nthird line"},
      {"Delete from a block start up to the next line's start",
       [](TextAreaEdit& a) {
         select(a, T::kSecondBlock, T::kThirdLine);
         QTest::keyClick(&a, Qt::Key_Delete);
       },
       "first line\r\n" + repeat("a", kLineBlockUnits) + "third line"},
      {"Delete of a block's letters",
       [](TextAreaEdit& a) {
         select(a, T::kThirdBlock, T::kThirdLine - 1);
         QTest::keyClick(&a, Qt::Key_Delete);
       },
       "first line\r\n" + repeat("a", 2 * kLineBlockUnits) + "\r\nthird line"},
      {"a letter and Enter in a block emptied of its letters",
       [](TextAreaEdit& a) {
         select(a, T::kThirdBlock, T::kThirdLine - 1);
         QTest::keyClick(&a, Qt::Key_Delete);
         QTest::keyClicks(&a, QStringLiteral("x"));
         QTest::keyClick(&a, Qt::Key_Return);
         QTest::keyClicks(&a, QStringLiteral("y"));
       },
       "first line\r\n" + repeat("a", 2 * kLineBlockUnits) + "x\r\ny\r\nthird line", false},
      {"the accessibility interface's insertText of lines where a block was emptied",
       [](TextAreaEdit& a) {
         editableText(a)->deleteText(T::kThirdBlock, T::kThirdLine - 1);
         editableText(a)->insertText(T::kThirdBlock - 1, QStringLiteral("x\ny"));
       },
       "first line\r\n" + repeat("a", 2 * kLineBlockUnits) + "x\r\ny\r\nthird line", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TextAreaEdit area(nullptr);
    area.show();
    area.setCp932Text(T::bytes());
    ASSERT_EQ(area.document()->findBlock(T::kSecondBlock).position(), T::kSecondBlock);
    ASSERT_EQ(area.document()->findBlock(T::kThirdLine).position(), T::kThirdLine);
    ASSERT_NE(editableText(area), nullptr);

    c.edit(area);

    EXPECT_EQ(shortened(area.cp932Text()), shortened(c.expected));
    area.selectAll();
    EXPECT_EQ(sorv::selectedTextOf(area.textCursor()),
              sorv::textOf(*area.document()).replace(QChar::ParagraphSeparator, u'\n'))
        << "a copy reads the text a save writes";
    if (c.oneStep) {
      area.document()->undo();
      EXPECT_EQ(shortened(area.cp932Text()), shortened(T::bytes())) << "after one undo";
      area.document()->redo();
      EXPECT_EQ(shortened(area.cp932Text()), shortened(c.expected)) << "after one redo";
    }
    while (area.document()->isUndoAvailable()) area.document()->undo();
    EXPECT_EQ(shortened(area.cp932Text()), shortened(T::bytes())) << "after undo";
    while (area.document()->isRedoAvailable()) area.document()->redo();
    EXPECT_EQ(shortened(area.cp932Text()), shortened(c.expected)) << "after redo";
  }
}

TEST(LongLines, CopyAndPasteTakeTheLineWhole) {
  TextAreaEdit area(nullptr);
  area.setCp932Text("x\r\n" + repeat("a", kLineBlockUnits) + "bc");
  QTextCursor cursor(area.document()->findBlockByNumber(2));
  const int second = cursor.position();
  cursor.setPosition(second - 3);
  cursor.setPosition(second + 2, QTextCursor::KeepAnchor);
  area.setTextCursor(cursor);
  area.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("aabc"));

  // A pasted long line is held in short blocks too, a surrogate pair across
  // the first limit whole, and reads as it came.
  const QString pasted = QString(kLineBlockUnits - 1, u'\u65E5') + QStringLiteral("\U00020BB7") +
                         QString(2 * kLineBlockUnits, u'\u65E5');
  area.moveCursor(QTextCursor::Start);
  QApplication::clipboard()->setText(pasted);
  area.paste();
  expectBlocksWithinTheLimit(area, 2);
  EXPECT_EQ(sorv::textOf(*area.document()), pasted + QStringLiteral("x\u2029") + QString(kLineBlockUnits, u'a') +
                                                QStringLiteral("bc"));
}

// The text area's menu offers Copy and Cut for a selection that holds text,
// not for one of only the break between a long line's blocks, which the keys
// copy nothing of.
TEST(LongLines, TheMenuOffersNoCopyOfOnlyABlockBreak) {
  TextAreaEdit area(nullptr);
  area.resize(640, 480);
  area.show();
  area.setCp932Text(repeat("a", kLineBlockUnits + 10));
  const int second = area.document()->findBlockByNumber(1).position();
  struct Case {
    int from;
    int to;
    bool offered;
  };
  for (const Case& c : {Case{second - 1, second, false}, Case{second - 2, second, true}}) {
    QTextCursor cursor(area.document());
    cursor.setPosition(c.from);
    cursor.setPosition(c.to, QTextCursor::KeepAnchor);
    area.setTextCursor(cursor);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), area.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(area.viewport(), &event);
    std::unique_ptr<QMenu> menu(area.findChild<QMenu*>());
    ASSERT_NE(menu, nullptr);
    for (const char* name : {"edit-copy", "edit-cut"}) {
      const auto* action = menu->findChild<QAction*>(QLatin1String(name));
      ASSERT_NE(action, nullptr) << name;
      EXPECT_EQ(action->isEnabled(), c.offered) << name << " from " << c.from << " to " << c.to;
    }
  }
}

// Cancels the work in progress from the event loop that its dialog runs.
void cancelOnceShown(QWidget& window) {
  QTimer::singleShot(0, &window, [&window] {
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("big.txt")));
    dialog->cancel();
  });
}

TEST(LongWork, ACancelledLoadOrSaveLeavesTheTextAreaAsItWas) {
  TextAreaEdit area(nullptr);
  area.show();
  area.setCp932Text("kept\r\n");
  QTest::keyClicks(&area, QStringLiteral("x"));
  const QFont font = area.document()->defaultFont();
  QSignalSpy changes(&area, &TextAreaEdit::contentsChanged);
  const std::string big = repeat("\x93\xFA\x96\x7B\r\n", 200000);  // pieces enough for a dialog

  {
    sorv::WorkProgress load(&area, QStringLiteral("Sorvane"), sorv::WorkProgress::Work::Load, QStringLiteral("/tmp/big.txt"),
                            std::chrono::milliseconds(0));
    cancelOnceShown(area);
    EXPECT_THROW(area.setCp932Text(big, &load), sorv::WorkCancelled);
  }
  EXPECT_EQ(area.cp932Text(), "xkept\r\n");
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(area.document()->isUndoAvailable());
  EXPECT_TRUE(area.document()->isModified());
  EXPECT_EQ(area.textCursor().position(), 1) << "the cursor stays after the typed x";

  area.setCp932Text(big);
  EXPECT_EQ(area.document()->defaultFont(), font) << "a load keeps the text area's font";
  {
    sorv::WorkProgress save(&area, QStringLiteral("Sorvane"), sorv::WorkProgress::Work::Save, QStringLiteral("/tmp/big.txt"),
                            std::chrono::milliseconds(0));
    cancelOnceShown(area);
    EXPECT_THROW(area.cp932Text(&save), sorv::WorkCancelled);
  }
  EXPECT_EQ(area.cp932Text(), big);
}

}  // namespace
