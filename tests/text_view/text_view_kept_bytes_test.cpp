// Bytes of a file that are no character, in the own text view: each is drawn
// as a box of its own, and nothing the user types, pastes, drops or commits
// ever becomes such a byte.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <optional>
#include <string>

#include "shared/unencodable_character.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// The background of a kept byte's box.
const QColor kKeptByteBox(0xFF, 0xD8, 0xA8);

int pixelsOf(const QImage& image, const QColor& colour) {
  int found = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) found += image.pixelColor(x, y) == colour;
  }
  return found;
}

// What the view shows of the first item of `bytes`, with `written` written
// before it; kept in the test's folder to be looked at.
QImage firstItem(const std::string& bytes, const QString& written, const char* name) {
  TextView view;
  view.resize(300, 100);
  view.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setCp932Text(bytes);
  if (!written.isEmpty()) view.writeText({}, {}, written);
  view.placeCaret(view.text().size());  // no caret over the first item
  view.viewport()->repaint();
  const QRect box = view.itemRect({});
  EXPECT_FALSE(box.isEmpty()) << name;
  const QImage shot = view.viewport()->grab(box).toImage();
  shot.scaled(shot.size() * 10).save(QStringLiteral("kept-byte-%1.png").arg(QLatin1String(name)));
  return shot;
}

// A kept byte is a box with the byte in it, a lone CR or LF a box with its
// letters; a character, even U+FFFD typed by the user, is no box.
TEST(TextViewKeptBytes, AreDrawnAsBoxesOfTheirOwn) {
  const QImage leadByte = firstItem("\x82 ", {}, "lead-82");
  const QImage pairByte = firstItem("\x85\x40 ", {}, "pair-85");
  const QImage cr = firstItem("\r ", {}, "cr");
  const QImage lf = firstItem("\n ", {}, "lf");
  const QImage letter = firstItem("a ", {}, "letter");
  const QImage replacement = firstItem(" ", QStringLiteral("\uFFFD"), "replacement");
  const struct {
    const char* name;
    const QImage& image;
    bool boxed;
  } items[] = {{"lead byte 0x82", leadByte, true}, {"first byte of the unassigned pair 0x85 0x40", pairByte, true},
               {"lone CR", cr, true},           {"lone LF", lf, true},
               {"a", letter, false},            {"a typed U+FFFD", replacement, false}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    ASSERT_FALSE(item.image.isNull());
    const int box = pixelsOf(item.image, kKeptByteBox);
    if (item.boxed) {
      // A box filling much of the item, not a stray pixel of some other drawing.
      EXPECT_GT(box, item.image.width() * item.image.height() / 8);
    } else {
      EXPECT_EQ(box, 0);
    }
  }
  EXPECT_NE(leadByte, pairByte) << "two bytes drawn alike";
  EXPECT_NE(cr, leadByte) << "the CR drawn as any kept byte";
  EXPECT_NE(cr, lf) << "CR and LF drawn alike";
}

// How text reaches the view from the user or another program.
enum class Route { Typed, Committed, Pasted, Dropped, Accessible };

void bring(TextView& view, Route route, const QString& text) {
  switch (route) {
    case Route::Typed: {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
      QApplication::sendEvent(&view, &press);
      break;
    }
    case Route::Committed: {
      QInputMethodEvent composed;
      composed.setCommitString(text);
      QApplication::sendEvent(&view, &composed);
      break;
    }
    case Route::Pasted: {
      auto* foreign = new QMimeData;  // the clipboard takes it over
      foreign->setText(text);
      QApplication::clipboard()->setMimeData(foreign, QClipboard::Clipboard);
      view.paste();
      break;
    }
    case Route::Dropped: {
      view.viewport()->repaint();
      // A point the view reads as the end of the text.
      QPoint point(-1, -1);
      for (int y = 2; y < view.viewport()->height() && point.x() < 0; y += 3) {
        for (int x = 0; x < view.viewport()->width() && point.x() < 0; ++x) {
          if (view.pointAt(QPointF(x, y)).byte == view.text().size()) point = QPoint(x, y);
        }
      }
      ASSERT_GE(point.x(), 0) << "no point shows the end of the text";
      QMimeData data;
      data.setText(text);
      QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &enter);
      QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &move);
      QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &drop);
      break;
    }
    case Route::Accessible: {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
      ASSERT_NE(face, nullptr);
      ASSERT_NE(face->editableTextInterface(), nullptr);
      face->editableTextInterface()->insertText(face->textInterface()->characterCount(), text);
      break;
    }
  }
}

const char* nameOf(Route route) {
  switch (route) {
    case Route::Typed: return "typed";
    case Route::Committed: return "committed by an input method";
    case Route::Pasted: return "pasted";
    case Route::Dropped: return "dropped";
    case Route::Accessible: return "inserted through the accessibility interface";
  }
  return "";
}

// What shows a byte that is no character, or shows like one: the stand-in
// that another program may hold for byte 0x41, U+FFFD, and the symbols of CR
// and LF. However it comes, it stays a character the save refuses, and no
// byte of it reaches the file.
TEST(TextViewKeptBytes, NothingBroughtInBecomesAByte) {
  const struct {
    const char* description;
    char16_t character;
    char32_t refused;  // the character the save names
  } characters[] = {{"a byte's stand-in", u'\uF741', U'\uFFFD'},
                    {"U+FFFD", u'\uFFFD', U'\uFFFD'},
                    {"the symbol of CR", u'\u240D', U'\u240D'},
                    {"the symbol of LF", u'\u240A', U'\u240A'}};
  for (const Route route : {Route::Typed, Route::Committed, Route::Pasted, Route::Dropped, Route::Accessible}) {
    for (const auto& c : characters) {
      SCOPED_TRACE(std::string(c.description) + ", " + nameOf(route));
      TextView view;
      view.resize(400, 100);
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
      view.setCp932Text("ab");
      view.placeCaret(2);
      bring(view, route, QStringLiteral("x") + QChar(c.character) + QStringLiteral("y"));
      EXPECT_EQ(view.text().all(), "abxy");
      try {
        const std::string written = view.cp932Text();
        ADD_FAILURE() << "saved " << written.size() << " bytes";
      } catch (const UnencodableCharacter& refused) {
        EXPECT_EQ(refused.reason(), UnencodableCharacter::Reason::NotInCodePage);
        EXPECT_EQ(refused.line(), 1u);
        EXPECT_EQ(refused.column(), 4u);
        EXPECT_EQ(refused.codePoint(), static_cast<std::uint32_t>(c.refused));
      }
    }
  }
}

// Deleting the line break between a kept lead byte and a kept unassigned pair
// brings 0x82 before 0x85, which would read as "ｅ": the save is refused at
// the lead byte, and nothing is written.
TEST(TextViewKeptBytes, KeptBytesBroughtTogetherByAnEditAreNotSaved) {
  TextView view;
  view.resize(400, 100);
  view.show();
  view.setCp932Text("x\x82\r\n\x85\x40y\r\n");
  view.placeCaret(2);
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(view.text().all(), "x\x82\x85\x40y\r\n");
  try {
    const std::string written = view.cp932Text();
    ADD_FAILURE() << "saved " << written.size() << " bytes";
  } catch (const UnencodableCharacter& refused) {
    EXPECT_EQ(refused.reason(), UnencodableCharacter::Reason::JoinsRawByte);
    EXPECT_EQ(refused.line(), 1u);
    EXPECT_EQ(refused.column(), 2u);
    EXPECT_EQ(refused.keptByte(), std::optional<unsigned char>(0x82));
  }
}

}  // namespace
}  // namespace sorv
