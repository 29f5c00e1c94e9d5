// Long lines in the own text view: laid out a piece at a time, they save, copy
// and edit as the one line they are, wherever a piece ends.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>
#include <string>

#include "shared/unencodable_character.h"
#include "text_view/text_view.h"
#include "repeated_text.h"

namespace sorv {
namespace {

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

// Where the first byte or unit differs, for a failure message about a huge text.
template <typename Text>
std::string firstDifference(const Text& got, const Text& expected) {
  qsizetype at = 0;
  while (at < qsizetype(got.size()) && at < qsizetype(expected.size()) && got[at] == expected[at]) ++at;
  return "differs at " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
         std::to_string(expected.size()) + ")";
}

void commit(TextView& view, const QString& text) {
  QInputMethodEvent composed;
  composed.setCommitString(text);
  QApplication::sendEvent(&view, &composed);
}

QAccessibleEditableTextInterface* editableText(TextView& view) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
  return face == nullptr ? nullptr : face->editableTextInterface();
}

// The minified page of everyday long lines: 日本<p>, 7 bytes.
constexpr std::string_view kPagePiece{"\x93\xFA\x96\x7B<p>"};

// A line of 20 MiB, the size that froze the old text area: saved unedited, and
// after a key typed in its middle and taken back, one more Backspace and
// Enter, it is the bytes of the line with those edits; undone, the line again.
TEST(TextViewLongLines, ATwentyMebibyteLineSavesExactlyUneditedAndAfterEditsInItsMiddle) {
  const std::size_t pieces = std::size_t{20} * 1024 * 1024 / kPagePiece.size();
  const std::string line = repeated(kPagePiece, pieces);
  const struct {
    const char* description;
    std::size_t caret;   // a character starts there
    std::size_t erased;  // the bytes of the character before it
  } cases[] = {
      {"after the > that ends a piece of the page", pieces / 2 * kPagePiece.size(), 1},
      {"between 日 and 本", pieces / 2 * kPagePiece.size() + 2, 2},
  };
  TextView view;
  view.resize(640, 480);
  view.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QElapsedTimer took;
    took.start();
    view.setCp932Text(line);
    const std::string unedited = view.cp932Text();
    ASSERT_TRUE(unedited == line) << firstDifference(unedited, line);

    view.placeCaret(c.caret);
    QTest::keyClicks(&view, QStringLiteral("Z"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Return);
    const std::string expected = line.substr(0, c.caret - c.erased) + "\r\n" + line.substr(c.caret);
    const std::string edited = view.cp932Text();
    EXPECT_TRUE(edited == expected) << firstDifference(edited, expected);
    EXPECT_EQ(view.caret(), (TextPoint{c.caret - c.erased + 2, 0}));

    while (view.canUndo()) view.undo();
    const std::string undone = view.cp932Text();
    EXPECT_TRUE(undone == line) << "after undo: " << firstDifference(undone, line);
    std::printf("%s: %lld ms\n", c.description, static_cast<long long>(took.elapsed()));
  }
}

// A line of `kAs` "a" and 10 "b": with no byte below 0x40 to cut after, its
// first piece ends after the last "a". The caret starts there; the keys act.
constexpr std::size_t kAs = 2048;

struct PieceEndCase {
  const char* description;
  std::function<void(TextView&)> keys;
  std::string expected;
};

TEST(TextViewLongLines, EditsWhereAPieceEndsActOnTheCharacterBeyondIt) {
  const std::string as = repeated("a", kAs);
  const std::string bs = repeated("b", 10);
  const std::string line = as + bs;
  const std::string lessOneA = repeated("a", kAs - 1);
  const PieceEndCase cases[] = {
      {"Backspace", [](TextView& v) { QTest::keyClick(&v, Qt::Key_Backspace); }, lessOneA + bs},
      {"Delete", [](TextView& v) { QTest::keyClick(&v, Qt::Key_Delete); }, as + repeated("b", 9)},
      {"Left, then a key",
       [](TextView& v) {
         QTest::keyClick(&v, Qt::Key_Left);
         QTest::keyClicks(&v, QStringLiteral("X"));
       },
       lessOneA + "Xa" + bs},
      {"Right, then a key",
       [](TextView& v) {
         QTest::keyClick(&v, Qt::Key_Right);
         QTest::keyClicks(&v, QStringLiteral("X"));
       },
       as + "bX" + repeated("b", 9)},
      {"Shift+Left, then a key over the selection",
       [](TextView& v) {
         QTest::keyClick(&v, Qt::Key_Left, Qt::ShiftModifier);
         QTest::keyClicks(&v, QStringLiteral("X"));
       },
       lessOneA + "X" + bs},
      {"Shift+Right, then a key over the selection",
       [](TextView& v) {
         QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClicks(&v, QStringLiteral("X"));
       },
       as + "X" + repeated("b", 9)},
      {"Enter", [](TextView& v) { QTest::keyClick(&v, Qt::Key_Return); }, as + "\r\n" + bs},
      {"a key, then Enter",
       [](TextView& v) {
         QTest::keyClicks(&v, QStringLiteral("b"));
         QTest::keyClick(&v, Qt::Key_Enter);
       },
       as + "b\r\n" + bs},
      {"a line break committed by an input method", [](TextView& v) { commit(v, QStringLiteral("x\ny")); },
       as + "x\r\ny" + bs},
      {"a paste of lines",
       [](TextView& v) {
         QApplication::clipboard()->setText(QStringLiteral("1\r\n2\n3"));
         v.paste();
       },
       as + "1\r\n2\r\n3" + bs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TextView view;
    view.resize(640, 480);
    view.show();
    view.setCp932Text(line);
    view.placeCaret(kAs);
    QSignalSpy changes(&view, &TextView::contentsChanged);

    c.keys(view);

    EXPECT_EQ(shortened(view.cp932Text()), shortened(c.expected));
    EXPECT_GE(changes.count(), 1);
    while (view.canUndo()) view.undo();
    EXPECT_EQ(shortened(view.cp932Text()), shortened(line)) << "after undo";
  }
}

// "first line", a line of 10000 "a" (pieces start at 2048, 4096, ...), "third
// line". Byte offsets, which are the places of the view.
struct ThreeLines {
  static constexpr std::size_t kLong = 10000;
  static std::string bytes() { return "first line\r\n" + repeated("a", kLong) + "\r\nthird line"; }
  static constexpr std::size_t kSecondLine = 12;
  static constexpr std::size_t kSecondPiece = kSecondLine + 2048;
  static constexpr std::size_t kThirdPiece = kSecondPiece + 2048;
  static constexpr std::size_t kThirdLine = kSecondLine + kLong + 2;
  // The text with the first `cut` letters of the long line replaced by `with`.
  static std::string withLineStart(std::size_t cut, const std::string& with) {
    return "first line\r\n" + with + repeated("a", kLong - cut) + "\r\nthird line";
  }
};

void select(TextView& view, std::size_t from, std::size_t to) { view.setSelection({from, 0}, {to, 0}); }

// Drops `text` on the place shown at byte `pos`, brought on screen first.
void dropAt(TextView& view, std::size_t pos, const QString& text) {
  view.placeCaret(pos);
  view.viewport()->repaint();
  QPoint point;
  bool found = false;
  for (int y = 2; y < view.viewport()->height() && !found; y += 3) {
    for (int x = 0; x < view.viewport()->width() && !found; ++x) {
      if (view.pointAt(QPointF(x, y)).byte == pos) {
        point = QPoint(x, y);
        found = true;
      }
    }
  }
  ASSERT_TRUE(found) << "no point shows byte " << pos;
  QMimeData data;
  data.setText(text);
  QWidget* target = view.viewport();
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Whatever edit removes the start of a long line, a piece's start, or the
// break after the line, the text keeps every line break it did not remove,
// a copy of it all reads what a save writes, and one undo takes the edit back.
TEST(TextViewLongLines, EveryEditKeepsTheLineBreaksItDidNotRemove) {
  using T = ThreeLines;
  const std::string rest = repeated("a", T::kLong - 2048);
  const struct Case {
    const char* description;
    std::function<void(TextView&)> edit;
    std::string expected;
    bool oneStep = true;  // one step of the undo history
  } cases[] = {
      {"Delete over a line start up to a piece start",
       [](TextView& v) {
         select(v, T::kSecondLine, T::kSecondPiece);
         QTest::keyClick(&v, Qt::Key_Delete);
       },
       T::withLineStart(2048, "")},
      {"Backspace over it, selected backwards",
       [](TextView& v) {
         select(v, T::kSecondPiece, T::kSecondLine);
         QTest::keyClick(&v, Qt::Key_Backspace);
       },
       T::withLineStart(2048, "")},
      {"a paste of lines over it",
       [](TextView& v) {
         select(v, T::kSecondLine, T::kSecondPiece);
         QApplication::clipboard()->setText(QStringLiteral("P\r\nQ"));
         v.paste();
       },
       T::withLineStart(2048, "P\r\nQ")},
      {"an input method's commit over it",
       [](TextView& v) {
         select(v, T::kSecondLine, T::kSecondPiece);
         commit(v, QStringLiteral("I"));
       },
       T::withLineStart(2048, "I")},
      {"the accessibility interface's replaceText",
       [](TextView& v) {
         editableText(v)->replaceText(int{T::kSecondLine} - 1, int{T::kSecondPiece} - 1, QStringLiteral("R"));
       },
       T::withLineStart(2048, "R")},
      {"a drop where a piece starts", [](TextView& v) { dropAt(v, T::kSecondPiece, QStringLiteral("D\nE")); },
       "first line\r\n" + repeated("a", 2048) + "D\r\nE" + rest + "\r\nthird line"},
      {"Delete from the middle of a line up to a piece start",
       [](TextView& v) {
         select(v, 5, T::kSecondPiece);
         QTest::keyClick(&v, Qt::Key_Delete);
       },
       "first" + rest + "\r\nthird line"},
      {"Delete from a piece start up to the next line's start",
       [](TextView& v) {
         select(v, T::kSecondPiece, T::kThirdLine);
         QTest::keyClick(&v, Qt::Key_Delete);
       },
       "first line\r\n" + repeated("a", 2048) + "third line"},
      {"Delete of a piece's letters",
       [](TextView& v) {
         select(v, T::kThirdPiece, T::kThirdPiece + 2048);
         QTest::keyClick(&v, Qt::Key_Delete);
       },
       T::withLineStart(2048, "")},
      {"Delete of the line's last letters, then a letter and Enter where they were",
       [](TextView& v) {
         select(v, T::kThirdPiece, T::kThirdLine - 2);
         QTest::keyClick(&v, Qt::Key_Delete);
         QTest::keyClicks(&v, QStringLiteral("x"));
         QTest::keyClick(&v, Qt::Key_Return);
         QTest::keyClicks(&v, QStringLiteral("y"));
       },
       "first line\r\n" + repeated("a", 2 * 2048) + "x\r\ny\r\nthird line", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TextView view;
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setCp932Text(T::bytes());
    ASSERT_NE(editableText(view), nullptr);

    c.edit(view);

    const std::string saved = view.cp932Text();
    EXPECT_EQ(shortened(saved), shortened(c.expected));
    view.selectAll();
    view.copy();
    const QString copied = QApplication::clipboard()->text();
    const QString read = QString::fromLatin1(saved).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(copied == read) << "a copy reads otherwise than a save writes: " << firstDifference(copied, read);
    if (c.oneStep) {
      view.undo();
      EXPECT_EQ(shortened(view.cp932Text()), shortened(T::bytes())) << "after one undo";
      view.redo();
      EXPECT_EQ(shortened(view.cp932Text()), shortened(c.expected)) << "after one redo";
    }
    while (view.canUndo()) view.undo();
    EXPECT_EQ(shortened(view.cp932Text()), shortened(T::bytes())) << "after undo";
    while (view.canRedo()) view.redo();
    EXPECT_EQ(shortened(view.cp932Text()), shortened(c.expected)) << "after redo";
  }
}

// A copy across pieces takes the text between whole; a pasted long line, with
// a character code page 932 has no code for where a piece would end, reads as
// it came and the save names that character where it stands.
TEST(TextViewLongLines, CopyAndPasteTakeALongLineWhole) {
  TextView view;
  view.resize(640, 480);
  view.show();
  view.setCp932Text("x\r\n" + repeated("a", 5000) + "bc");
  view.setSelection({3 + 2040, 0}, {3 + 5002, 0});
  view.copy();
  const QString copied = QApplication::clipboard()->text();
  const QString expected = QString(2960, u'a') + QStringLiteral("bc");
  EXPECT_TRUE(copied == expected) << firstDifference(copied, expected);

  // 日 is two bytes: 𠮷 comes after 2046 of them.
  const QString pasted =
      QString(1023, u'\u65E5') + QStringLiteral("\U00020BB7") + QString(2 * 2048, u'\u65E5');
  view.placeCaret(0);
  QApplication::clipboard()->setText(pasted);
  view.paste();
  const QString whole = view.textBetween({}, view.textEnd());
  const QString wholeExpected = pasted + QStringLiteral("x\n") + QString(5000, u'a') + QStringLiteral("bc");
  EXPECT_TRUE(whole == wholeExpected) << firstDifference(whole, wholeExpected);
  try {
    view.cp932Text();
    ADD_FAILURE() << "the save was not refused";
  } catch (const UnencodableCharacter& refused) {
    EXPECT_EQ(refused.reason(), UnencodableCharacter::Reason::NotInCodePage);
    EXPECT_EQ(refused.line(), 1u);
    EXPECT_EQ(refused.column(), 1024u);
    EXPECT_EQ(refused.codePoint(), 0x20BB7u);
  }
  view.undo();
  EXPECT_EQ(view.cp932Text(), "x\r\n" + repeated("a", 5000) + "bc");
}

}  // namespace
}  // namespace sorv
