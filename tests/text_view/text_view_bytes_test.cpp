// The own text view holds a file as it is: what it loads, a save writes back
// byte for byte, whatever in it forms no character and however long its
// lines, untouched and after an edit at the other end of the text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <string>

#include "text_view/text_view.h"
#include "repeated_text.h"

namespace {

using sorv::repeated;

// Where the first byte differs, for a failure message about a long text.
std::string firstDifference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "differs at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
         std::to_string(expected.size()) + ")";
}

void type(sorv::TextView& view, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(&view, &press);
}

struct Case {
  const char* description;
  std::string bytes;
  // Whether a character typed at the end is left alone by what ends the
  // text (a kept lead byte would take it as its trail byte).
  bool typeAtEnd = true;
};

TEST(TextViewBytes, WhatALoadHoldsASaveWritesBack) {
  const Case cases[] = {
      {"an empty file", ""},
      {"no line break at the end", "abc\r\ndef"},
      {"lines ended by CR LF, an empty one among them", "a\r\n\r\nb\r\n"},
      {"lone CRs and LFs", "a\rb\nc\n\rd\r"},
      {"a lone CR before a CR LF, a lone LF after it", "\r\r\n\n"},
      {"kept bytes: an unassigned pair, a lead byte before CR LF and at the end",
       "\x85\x40x\x82\r\n\xEF\xFC\x82", false},
      {"the single bytes 0x80, 0xA0 and 0xFD to 0xFF", "\x80\xA0\xFD\xFE\xFF a\x80\r\n\xFF"},
      {"a line over 2 KiB, a kept byte where its first piece would end",
       repeated("abc ", 511) + "abc\x85" + repeated("de ", 400) + "\r\nnext"},
      {"a line over 2 KiB of two-byte characters, one across every 2 KiB", "x" + repeated("\x93\xFA", 1500)},
      {"a line over 64 KiB of two-byte characters with kept bytes, then a short one",
       "x" + repeated("\x82\xA0", 20000) + "\x85\x40" + repeated("\x82\xA0", 15000) + "\x85\r\nlast"},
  };
  sorv::TextView view;
  view.resize(640, 480);
  view.show();
  QApplication::processEvents();
  const std::string typed = "\x82\xA0";  // あ
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    view.setCp932Text(c.bytes);
    const std::string loaded = view.cp932Text();
    EXPECT_TRUE(loaded == c.bytes) << "unedited: " << firstDifference(loaded, c.bytes);

    struct End {
      Qt::Key key;
      std::string expected;
      bool used;
    };
    const End ends[] = {{Qt::Key_Home, typed + c.bytes, true}, {Qt::Key_End, c.bytes + typed, c.typeAtEnd}};
    for (const End& end : ends) {
      if (!end.used) continue;
      SCOPED_TRACE(end.key == Qt::Key_Home ? "typed at the start" : "typed at the end");
      QTest::keyClick(&view, end.key, Qt::ControlModifier);
      type(view, QStringLiteral("あ"));
      const std::string edited = view.cp932Text();
      EXPECT_TRUE(edited == end.expected) << "after typing: " << firstDifference(edited, end.expected);
      QTest::keyClick(&view, Qt::Key_Backspace);
      const std::string erased = view.cp932Text();
      EXPECT_TRUE(erased == c.bytes) << "after a backspace: " << firstDifference(erased, c.bytes);
      type(view, QStringLiteral("あ"));
      QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
      const std::string undone = view.cp932Text();
      EXPECT_TRUE(undone == c.bytes) << "after an undo: " << firstDifference(undone, c.bytes);
    }
  }
}

}  // namespace
