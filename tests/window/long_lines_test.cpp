// Long lines in the real text area: held as short blocks for speed, they read,
// save, copy and edit as the one line they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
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
