// Bytes of a file that are no character, in the real text area: they show as
// marked stand-ins, go back to the file as they came, and nothing the user
// types, pastes or drops ever becomes such a byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <array>
#include <string>

#include "qt_window.h"
#include "text_area_edit.h"

namespace {

using sorv::QtWindow;

constexpr std::array kMenu{sorv::MenuEntry{"IDFILES", "ファイル", ""}};
constexpr sorv::FormLayout kForm{649, 465, 649, 465, kMenu};

// Types `text` as one key press that produces it, as an input method or a
// compose key may.
void typeText(QWidget* widget, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

struct RoundTripCase {
  const char* description;
  std::string bytes;
};

TEST(RawBytes, AnUneditedTextGoesBackByteForByte) {
  const RoundTripCase cases[] = {
      {"lead byte before a space", "\x82 x\r\n"},
      {"unassigned pair", "a\x85\x40" "b\r\n"},
      {"lead byte at the end of a line", "ok\x82\r\nnext\r\n"},
      {"lead byte at the end of the text", "ok\r\n\x82"},
      {"the core's no-character marker among text", "\x82\xA0\x85\x40\x82\xA2\r\n"},  // あ ? い
      {"binary with NUL bytes", std::string("\x00\xFF\x81\x0A\x9F\xEF\x40\r\n", 10)},
  };
  QtWindow window(kForm, QStringLiteral("quillbex"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const sorv::UndecodableBytes report = window.setText(c.bytes);
    EXPECT_GT(report.count, 0u);
    EXPECT_EQ(window.text(), c.bytes);
  }
}

// The marks are formats the highlighter lays over the stand-ins only.
TEST(RawBytes, StandInsAreMarkedAndATypedReplacementCharacterIsNot) {
  QtWindow window(kForm, QStringLiteral("quillbex"));
  window.show();
  window.setText("a\x85\x40\r\n");
  window.textArea()->moveCursor(QTextCursor::End);
  typeText(window.textArea(), QStringLiteral("\uFFFD"));
  QApplication::processEvents();

  const QTextBlock block = window.textArea()->document()->firstBlock();
  ASSERT_EQ(block.text(), QStringLiteral("a\uF785\uF740"));
  const QList<QTextLayout::FormatRange> marks = block.layout()->formats();
  ASSERT_EQ(marks.size(), 1);
  EXPECT_EQ(marks[0].start, 1);
  EXPECT_EQ(marks[0].length, 2);
  const QTextBlock typed = block.next();
  EXPECT_EQ(typed.text(), QStringLiteral("\uFFFD"));
  EXPECT_TRUE(typed.layout()->formats().isEmpty());
}

// Copied out and pasted back, a stand-in is U+FFFD: a save refuses it
// rather than writing a byte the user never loaded there.
TEST(RawBytes, PastedOrTypedStandInsNeverBecomeBytes) {
  QtWindow window(kForm, QStringLiteral("quillbex"));
  window.show();
  window.setText("\x85\x40\r\n");
  sorv::TextAreaEdit* area = window.textArea();
  area->selectAll();
  area->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\uFFFD\uFFFD\n"));

  area->moveCursor(QTextCursor::End);
  auto* foreign = new QMimeData;  // the clipboard takes it over
  foreign->setText(QStringLiteral("x\uF741"));  // as if another program held one
  QApplication::clipboard()->setMimeData(foreign, QClipboard::Clipboard);
  area->paste();
  typeText(area, QStringLiteral("\uF742"));
  QInputMethodEvent composed;
  composed.setCommitString(QStringLiteral("\uF743"));
  QApplication::sendEvent(area, &composed);

  EXPECT_EQ(area->toPlainText(), QStringLiteral("\uF785\uF740\nx\uFFFD\uFFFD\uFFFD"));
  EXPECT_THROW(window.text(), sorv::UnencodableCharacter);
}

// Deleting what stood between two kept bytes brings them together: the save
// is refused where they would form another character, and nothing is written.
TEST(RawBytes, KeptBytesBroughtTogetherByAnEditAreNotSaved) {
  QtWindow window(kForm, QStringLiteral("quillbex"));
  window.setText("x\x82\r\n\x85\x40y\r\n");
  sorv::TextAreaEdit* area = window.textArea();
  area->moveCursor(QTextCursor::Start);
  area->moveCursor(QTextCursor::EndOfLine);
  QTest::keyClick(area, Qt::Key_Delete);
  try {
    const std::string written = window.text();
    ADD_FAILURE() << "saved " << written.size() << " bytes";
  } catch (const sorv::UnencodableCharacter& e) {
    EXPECT_EQ(e.reason(), sorv::UnencodableCharacter::Reason::JoinsRawByte);
    EXPECT_EQ(e.line(), 1u);
    EXPECT_EQ(e.column(), 2u);
  }
}

// A lone CR or LF of a file is a kept byte, not a line break and not one of
// the bytes the load warns of; the symbols it is drawn as are characters a
// save refuses when the user pastes them.
TEST(RawBytes, LoneCrAndLfAreKeptBytesAndTheirSymbolsAreNot) {
  QtWindow window(kForm, QStringLiteral("quillbex"));
  const std::string lone = "a\rb\nc\r\n";
  EXPECT_EQ(window.setText(lone).count, 0u);
  EXPECT_EQ(window.text(), lone);

  window.setText("");
  QApplication::clipboard()->setText(QStringLiteral("a\u240D\u240Ab"));  // a␍␊b
  window.textArea()->paste();
  try {
    const std::string written = window.text();
    ADD_FAILURE() << "saved " << written.size() << " bytes";
  } catch (const sorv::UnencodableCharacter& e) {
    EXPECT_EQ(e.reason(), sorv::UnencodableCharacter::Reason::NotInCodePage);
    EXPECT_EQ(e.line(), 1u);
    EXPECT_EQ(e.column(), 2u);
    EXPECT_EQ(e.codePoint(), 0x240Du);
  }
}

// The background the highlighter gives a kept byte.
const QColor kKeptByteBox(0xFF, 0xD8, 0xA8);

bool holdsColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// What the text area shows of its first character: a lone CR and a lead byte
// alike get the box of a kept byte, and the CR its symbol drawn in it.
TEST(RawBytes, AKeptCrIsDrawnAsItsSymbol) {
  QtWindow window(kForm, QStringLiteral("quillbex"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  sorv::TextAreaEdit* area = window.textArea();
  const auto firstCharacter = [&](const std::string& bytes) {
    window.setText(bytes);
    area->moveCursor(QTextCursor::End);  // no caret over the character
    QApplication::processEvents();  // the highlighter marks after a load
    QTextCursor start(area->document());
    const QRect caret = area->cursorRect(start);
    QTextCursor next(area->document());
    next.setPosition(1);
    const QRect box(caret.left(), caret.top(), area->cursorRect(next).left() - caret.left(), caret.height());
    return area->viewport()->grab(box).toImage();
  };
  const QImage leadByte = firstCharacter("\x82 ");
  const QImage cr = firstCharacter("\r ");
  ASSERT_FALSE(cr.isNull());
  EXPECT_TRUE(holdsColour(cr, kKeptByteBox)) << "the CR is not marked as a kept byte";
  EXPECT_TRUE(holdsColour(leadByte, kKeptByteBox));
  EXPECT_NE(cr, leadByte) << "the CR is drawn as the box of any kept byte";
}

// The key is typed, so a stand-in in the key box is no byte of a key either.
TEST(RawBytes, AStandInInTheKeyBoxIsNoKeyCharacter) {
  QtWindow window(kForm, QStringLiteral("ab\uF741"));
  EXPECT_THROW(window.keyBoxText(), sorv::UnencodableCharacter);
}

}  // namespace
