// What assistive technology reads and edits of the own text view, read
// through QAccessible as it reads it, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "text_view/text_view.h"
#include "text_view/text_view_margin.h"
#include "repeated_text.h"

namespace sorv {
namespace {

// The events sent while a test runs, as assistive technology receives them.
struct Told {
  QAccessible::Event type = QAccessible::InvalidEvent;
  int position = -1;
  QString removed;
  QString inserted;
  int selectionStart = -1;
  int selectionEnd = -1;
};
std::vector<Told>* told = nullptr;

void record(QAccessibleEvent* event) {
  if (told == nullptr) return;
  Told seen;
  seen.type = event->type();
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      seen.position = inserted->changePosition();
      seen.inserted = inserted->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
      seen.position = removed->changePosition();
      seen.removed = removed->textRemoved();
      break;
    }
    case QAccessible::TextUpdated: {
      auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
      seen.position = updated->changePosition();
      seen.removed = updated->textRemoved();
      seen.inserted = updated->textInserted();
      break;
    }
    case QAccessible::TextCaretMoved:
      seen.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    case QAccessible::TextSelectionChanged: {
      auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
      seen.position = selection->cursorPosition();
      seen.selectionStart = selection->selectionStart();
      seen.selectionEnd = selection->selectionEnd();
      break;
    }
    default:
      return;
  }
  told->push_back(seen);
}

// The view as assistive technology reads it, active or not: offscreen it is
// not, under with_accessibility_bus.sh it is, and every edit is then told.
// Each view installs its interface itself.
class TextViewAccessibility : public testing::Test {
 protected:
  static QAccessibleTextInterface* textOf(TextView& view) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    return face == nullptr ? nullptr : face->textInterface();
  }
  static QAccessibleEditableTextInterface* editableOf(TextView& view) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    return face == nullptr ? nullptr : face->editableTextInterface();
  }

};

// Assistive technology is active, as under a screen reader: the counts are
// kept in step with edits, and the events sent are recorded before they go
// out over AT-SPI. Only under with_accessibility_bus.sh, where Qt's bridge
// to the AT-SPI bus is on.
class TextViewAccessibilityInUse : public TextViewAccessibility {
 protected:
  void SetUp() override {
    // The bridge finds the bus once the event loop runs.
    for (int i = 0; i < 100 && !QAccessible::isActive(); ++i) QTest::qWait(50);
    ASSERT_TRUE(QAccessible::isActive()) << "no AT-SPI bus: run through with_accessibility_bus.sh";
    told = &events;
    previous = QAccessible::installUpdateHandler(record);
  }
  void TearDown() override {
    QAccessible::installUpdateHandler(previous);
    told = nullptr;
  }

  std::vector<Told> events;
  QAccessible::UpdateHandler previous = nullptr;
};

// In a window shown before anything asks: a generic interface cached for it
// on the way, while it was being built, would hide its own.
TEST_F(TextViewAccessibility, TheViewIsEditableTextWithTheNameTheWindowGivesIt) {
  QWidget window;
  auto* view = new TextView(&window);
  view->setAccessibleName(QStringLiteral("本文"));
  view->setAccessibleDescription(QStringLiteral("文書の本文です。"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::EditableText);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("本文"));
  EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("文書の本文です。"));
  const QAccessible::State state = face->state();
  EXPECT_TRUE(state.editable);
  EXPECT_TRUE(state.multiLine);
  EXPECT_TRUE(state.selectableText);
  EXPECT_FALSE(state.readOnly);
  EXPECT_NE(face->textInterface(), nullptr);
  EXPECT_NE(face->editableTextInterface(), nullptr);
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::u16string text;                // as other programs read it
  std::vector<std::u16string> lines;  // each with its line break
};

void PrintTo(const ReadCase& read, std::ostream* out) { *out << read.name; }

class TextViewAccessibleReads : public TextViewAccessibility, public testing::WithParamInterface<ReadCase> {};

// Every offset names a place and back; each unit, each line read alone as a
// paragraph is what the whole text holds there; a long line is one paragraph.
TEST_P(TextViewAccessibleReads, OffsetsUnitsAndLinesOfTheWholeText) {
  const ReadCase& read = GetParam();
  const QString whole = QString::fromStdU16String(read.text);
  TextView view;
  view.setCp932Text(read.bytes);
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->characterCount(), whole.size());
  EXPECT_EQ(text->text(0, text->characterCount()), whole);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Value), whole);

  int line = 0;
  int lineStart = 0;
  for (int offset = 0; offset < whole.size(); ++offset) {
    EXPECT_EQ(text->text(offset, offset + 1), whole.mid(offset, 1)) << offset;
    text->setCursorPosition(offset);
    EXPECT_EQ(text->cursorPosition(), offset);

    const QString expected = QString::fromStdU16String(read.lines[static_cast<std::size_t>(line)]);
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(offset, QAccessible::ParagraphBoundary, &start, &end), expected) << offset;
    EXPECT_EQ(start, lineStart) << offset;
    EXPECT_EQ(end, lineStart + expected.size()) << offset;
    if (offset + 1 == lineStart + expected.size() && whole[offset] == u'\n') {
      ++line;
      lineStart = offset + 1;
    }
  }
  // Characters, as Qt's search finds them, in a line and not past it.
  int start = -1;
  int end = -1;
  EXPECT_EQ(text->textAtOffset(0, QAccessible::CharBoundary, &start, &end), whole.left(1));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, whole.isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextViewAccessibleReads,
    testing::Values(
        ReadCase{"KeptByte", "a\x82 b\r\nc", u"a\uFFFD b\nc", {u"a\uFFFD b\n", u"c"}},
        ReadCase{"LoneCrAndLf", "a\rb\nc\r\n", u"a\uFFFDb\uFFFDc\n", {u"a\uFFFDb\uFFFDc\n", u""}},
        ReadCase{"TwoByteCharacters", "\x82\xA0\x88\x9F\r\n\x82\xA2", u"\u3042\u4E9C\n\u3044", {u"\u3042\u4E9C\n", u"\u3044"}},
        ReadCase{"EmptyLines", "\r\n\r\n", u"\n\n", {u"\n", u"\n", u""}},
        ReadCase{"LineLongerThanAPiece", repeated("\x82\xA0", 3000) + "\r\nz",
                 std::u16string(3000, u'\u3042') + u"\nz", {std::u16string(3000, u'\u3042') + u"\n", u"z"}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A stretch of the text as assistive technology is given it: its text and
// offsets, or nothing ("" at -1, -1).
struct Stretch {
  QString text;
  int start = -1;
  int end = -1;
  friend bool operator==(const Stretch&, const Stretch&) = default;
};

void PrintTo(const Stretch& stretch, std::ostream* out) {
  *out << "\"" << stretch.text.toStdString() << "\" [" << stretch.start << ", " << stretch.end << ")";
}

enum class Side { Before, At, After };

Stretch ask(QAccessibleTextInterface& text, Side side, int offset, QAccessible::TextBoundaryType type) {
  Stretch got;
  switch (side) {
    case Side::Before:
      got.text = text.textBeforeOffset(offset, type, &got.start, &got.end);
      break;
    case Side::At:
      got.text = text.textAtOffset(offset, type, &got.start, &got.end);
      break;
    case Side::After:
      got.text = text.textAfterOffset(offset, type, &got.start, &got.end);
      break;
  }
  return got;
}

// The text `parts` make one after another.
QString joined(const std::vector<std::u16string>& parts) {
  QString whole;
  for (const std::u16string& part : parts) whole += QString::fromStdU16String(part);
  return whole;
}

// At every offset from the text's start to its end, the stretch of `type`
// holding it is the part of `parts` holding it (at the end, the last part),
// the one before it the part before that and the one after it the part after
// that; nothing before the first part, nor after the last or at the text's end.
void expectStretches(QAccessibleTextInterface& text, QAccessible::TextBoundaryType type,
                     const std::vector<std::u16string>& parts) {
  const QString whole = joined(parts);
  ASSERT_EQ(text.characterCount(), whole.size());
  std::vector<Stretch> stretches;
  int start = 0;
  for (const std::u16string& part : parts) {
    const int end = start + static_cast<int>(part.size());
    stretches.push_back({QString::fromStdU16String(part), start, end});
    start = end;
  }
  std::size_t holding = 0;
  for (int offset = 0; offset <= whole.size(); ++offset) {
    while (holding + 1 < stretches.size() && stretches[holding].end <= offset) ++holding;
    const bool after = holding + 1 < stretches.size() && stretches[holding + 1].start < whole.size();
    EXPECT_EQ(ask(text, Side::At, offset, type), stretches[holding]) << "at " << offset;
    EXPECT_EQ(ask(text, Side::Before, offset, type), holding > 0 ? stretches[holding - 1] : Stretch{})
        << "before " << offset;
    EXPECT_EQ(ask(text, Side::After, offset, type), after ? stretches[holding + 1] : Stretch{}) << "after " << offset;
  }
}

// Shows `view` in a font whose kana and kanji are each as wide as the next,
// so wide that `columns` of them fill a row with room for half one more.
void showColumns(TextView& view, int columns) {
  QFont font(QStringLiteral("IPAGothic"));
  font.setPointSize(12);
  view.setFont(font);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const qreal cell = QFontMetricsF(font).horizontalAdvance(QChar(u'\u3042'));
  ASSERT_EQ(QFontMetricsF(font).horizontalAdvance(QChar(u'\u6F22')), cell);
  const int wanted = static_cast<int>(2 * kMargin + (columns + 0.5) * cell);
  view.resize(view.width() + wanted - view.viewport()->width(), 300);
  QCoreApplication::processEvents();
  ASSERT_EQ(view.viewport()->width(), wanted);
}

struct RowCase {
  const char* name;
  int columns;
  std::vector<std::u16string> rows;  // as the screen shows them, each line's last with its line break
};

void PrintTo(const RowCase& rows, std::ostream* out) { *out << rows.name; }

class TextViewAccessibleRows : public TextViewAccessibility, public testing::WithParamInterface<RowCase> {};

// A line is the row on screen, as wide as the view: a wrapped line gives each
// of its rows, not itself whole, and the row after a line's last row is the
// next line's first.
TEST_P(TextViewAccessibleRows, LinesAreTheRowsOnScreen) {
  const RowCase& c = GetParam();
  TextView view;
  view.writeText({}, {}, joined(c.rows));
  showColumns(view, c.columns);
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  expectStretches(*text, QAccessible::LineBoundary, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextViewAccessibleRows,
    testing::Values(
        RowCase{"AWrappedLineAndTheNext", 6, {u"あいうえおか", u"きくけこさし", u"すせそ\n", u"たちつてと"}},
        RowCase{"EmptyLinesAndAnEmptyLastLine", 4, {u"\n", u"漢字漢字", u"かな\n", u"\n", u"ー\n", u""}},
        RowCase{"AFullRowKeepsItsLineBreak", 5, {u"一二三四五\n", u"六七八九十", u"百"}},
        RowCase{"ASpaceWhereARowEnds", 4, {u"あいうえ ", u"かき\n", u"く"}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// "あいうえお" again and again in one line: a piece of it ends after 2,048
// characters, and a row where the piece ends.
QString kanaLine(std::size_t characters) {
  QString line;
  line.reserve(static_cast<qsizetype>(characters));
  for (std::size_t i = 0; i < characters; ++i) line += QChar(u"あいうえお"[i % 5]);
  return line;
}

// Rows of a long line far below the screen are laid out when asked for, and
// those where its pieces end end early.
TEST_F(TextViewAccessibility, RowsOfALongLineOffScreen) {
  const QString whole = kanaLine(5000) + QStringLiteral("\nz");
  TextView view;
  view.writeText({}, {}, whole);
  showColumns(view, 10);
  view.setSelection({}, {});
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  const auto row = [&whole](int start, int end) { return Stretch{whole.mid(start, end - start), start, end}; };
  const struct {
    Side side;
    int offset;
    Stretch expected;
  } cases[] = {
      {Side::At, 3000, row(2998, 3008)},     // the second piece starts at 2048: rows at 2048 + 10n
      {Side::At, 2047, row(2040, 2048)},     // the first piece's last row
      {Side::After, 2045, row(2048, 2058)},  // over to the second piece
      {Side::Before, 2048, row(2040, 2048)},
      {Side::At, 4999, row(4996, 5001)},     // the third piece starts at 4096; the line's last row
      {Side::After, 4990, row(4996, 5001)},
      {Side::After, 4998, row(5001, 5002)},  // the next line
      {Side::Before, 5001, row(4996, 5001)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask(*text, c.side, c.offset, QAccessible::LineBoundary), c.expected)
        << static_cast<int>(c.side) << " " << c.offset;
  }
  // The caret and the screen stayed where they were.
  EXPECT_EQ(text->cursorPosition(), 0);
  EXPECT_FALSE(text->characterRect(0).isEmpty());
}

// A row at the start of a line of 20 MiB is found without cutting the line
// to its end, which a row at its end must: asking for the first is much
// quicker than asking for the last.
TEST_F(TextViewAccessibility, ARowAtTheStartOfATwentyMebibyteLineIsFoundWithoutReadingToItsEnd) {
  TextView view;
  view.setCp932Text(repeated("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", 2 * 1024 * 1024));  // あいうえお
  showColumns(view, 10);
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  const int count = text->characterCount();  // counted once, before the clock starts
  ASSERT_EQ(count, 10 * 1024 * 1024);
  QElapsedTimer clock;
  clock.start();
  const Stretch first = ask(*text, Side::At, 13, QAccessible::LineBoundary);
  const qint64 firstTook = clock.nsecsElapsed();
  EXPECT_EQ(first, (Stretch{QString::fromUtf16(u"あいうえおあいうえお"), 10, 20}));
  clock.restart();
  const Stretch last = ask(*text, Side::At, count - 1, QAccessible::LineBoundary);
  const qint64 lastTook = clock.nsecsElapsed();
  // 5,120 pieces of 2,048 characters: the last row holds what the last piece has over rows of 10.
  EXPECT_EQ(last.end, count);
  EXPECT_EQ(last.end - last.start, 2048 % 10);
  std::printf("a row at the start %.3f ms, at the end %.1f ms\n", static_cast<double>(firstTook) / 1e6,
              static_cast<double>(lastTook) / 1e6);
  EXPECT_LT(firstTook * 10, lastTook) << "the line was cut to its end for a row at its start";
}

struct StretchCase {
  const char* name;
  QAccessible::TextBoundaryType type;
  std::vector<std::u16string> parts;  // the words or sentences, one after another
};

void PrintTo(const StretchCase& stretches, std::ostream* out) { *out << stretches.name; }

class TextViewAccessibleStretches : public TextViewAccessibility, public testing::WithParamInterface<StretchCase> {};

// Words are the view's own, as a double click selects them: a run of one
// script (kanji, hiragana, katakana with its long vowel mark and voiced sound
// marks, Latin letters and digits), a run of spaces, any other character
// alone; a line break stands alone. Sentences end after 。！？, with what
// closes and the spaces after them, after a half-width ! or ? a space
// follows and a . a space and no small letter follow, and with a line break. Either reaches over a line break to the line before
// or after.
TEST_P(TextViewAccessibleStretches, StretchesAroundEveryOffset) {
  const StretchCase& c = GetParam();
  TextView view;
  view.resize(400, 300);
  view.writeText({}, {}, joined(c.parts));
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  expectStretches(*text, c.type, c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextViewAccessibleStretches,
    testing::Values(
        StretchCase{"WordsOfMixedScripts", QAccessible::WordBoundary,
                    {u"東京", u"タワー", u"へ", u"行", u"きました", u"。", u"Qt6", u"  ", u"は", u"速", u"い", u"！",
                     u"\n", u"ｶﾞｲﾄﾞ", u"と", u"ＡＢＣ１２３", u"\n", u"\n", u"ひらがな"}},
        StretchCase{"SentencesOverLines", QAccessible::SentenceBoundary,
                    {u"今日は晴れ。", u"明日は？　", u"はい！\n", u"「そうですか。」", u"と聞いた\n", u"\n",
                     u"Hello world. ", u"3.14 is pi! ", u"See e.g. this one. end"}}),
    [](const testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

// The word at the start of a line of 20 MiB is found without cutting the
// line to its end, which a row at its end must.
TEST_F(TextViewAccessibility, AWordAtTheStartOfATwentyMebibyteLineIsFoundWithoutReadingToItsEnd) {
  TextView view;
  view.setCp932Text("\x8A\xBF\x8E\x9A" + repeated("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", 2 * 1024 * 1024));  // 漢字, あいうえお...
  showColumns(view, 10);
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  const int count = text->characterCount();  // counted once, before the clock starts
  QElapsedTimer clock;
  clock.start();
  const Stretch word = ask(*text, Side::At, 1, QAccessible::WordBoundary);
  const qint64 wordTook = clock.nsecsElapsed();
  EXPECT_EQ(word, (Stretch{QString::fromUtf16(u"漢字"), 0, 2}));
  clock.restart();
  const Stretch last = ask(*text, Side::At, count - 1, QAccessible::LineBoundary);
  const qint64 lastTook = clock.nsecsElapsed();
  EXPECT_EQ(last.end, count);
  std::printf("a word at the start %.3f ms, a row at the end %.1f ms\n", static_cast<double>(wordTook) / 1e6,
              static_cast<double>(lastTook) / 1e6);
  EXPECT_LT(wordTook * 10, lastTook) << "the line was cut to its end for a word at its start";
}

// Words in a line too long to read whole are found in a window around the
// offset, at offsets of the whole text.
TEST_F(TextViewAccessibility, WordsOfALongLine) {
  TextView view;
  view.setCp932Text("x\r\n" + repeated("abc defg ", 4000));  // one line of 36,000 units
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  const struct {
    int offset;
    QString word;
    int start;
  } words[] = {{2 + 9 * 2000 + 1, QStringLiteral("abc"), 2 + 9 * 2000},
               {2 + 9 * 3000 + 5, QStringLiteral("defg"), 2 + 9 * 3000 + 4},
               {2 + 9 * 3999 + 6, QStringLiteral("defg"), 2 + 9 * 3999 + 4}};
  for (const auto& word : words) {
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(word.offset, QAccessible::WordBoundary, &start, &end), word.word) << word.offset;
    EXPECT_EQ(start, word.start) << word.offset;
    EXPECT_EQ(end, word.start + word.word.size()) << word.offset;
  }
}

struct EditCase {
  const char* name;
  std::string bytes;
  enum { Insert, Delete, Replace, Value } how;
  int from;
  int to;
  std::u16string text;
  std::string expected;
};

void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

class TextViewAccessibleEdits : public TextViewAccessibility, public testing::WithParamInterface<EditCase> {};

// Edits through the interface write code page 932 bytes as a paste does:
// line breaks as CR LF, kept bytes beside them untouched, the caret staying
// with the text it stood by.
TEST_P(TextViewAccessibleEdits, WriteTheBytesAsAPasteDoes) {
  const EditCase& edit = GetParam();
  TextView view;
  view.setCp932Text(edit.bytes);
  QAccessibleEditableTextInterface* editable = editableOf(view);
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(editable, nullptr);
  const QString written = QString::fromStdU16String(edit.text);
  const int count = text->characterCount();
  text->setCursorPosition(count);
  switch (edit.how) {
    case EditCase::Insert:
      editable->insertText(edit.from, written);
      break;
    case EditCase::Delete:
      editable->deleteText(edit.from, edit.to);
      break;
    case EditCase::Replace:
      editable->replaceText(edit.from, edit.to, written);
      break;
    case EditCase::Value:
      QAccessible::queryAccessibleInterface(&view)->setText(QAccessible::Value, written);
      break;
  }
  EXPECT_EQ(view.cp932Text(), edit.expected);
  const int after = view.textBetween({}, {view.cp932Text().size(), 0}).size();
  EXPECT_EQ(text->characterCount(), after);
  // The caret stood at the end and stays there.
  EXPECT_EQ(text->cursorPosition(), after);
  EXPECT_EQ(view.caret().byte, edit.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TextViewAccessibleEdits,
    testing::Values(
        EditCase{"InsertBeforeAKeptByte", "a\x82 b", EditCase::Insert, 1, 1, u"\u3042", "a\x82\xA0\x82 b"},
        EditCase{"InsertLineBreaks", "ab", EditCase::Insert, 1, 1, u"x\ny\r\nz", "ax\r\ny\r\nzb"},
        EditCase{"DeleteALineBreakIsOneUnit", "a\r\nb", EditCase::Delete, 1, 2, u"", "ab"},
        EditCase{"DeleteAcrossALoneCr", "a\rb\xFF", EditCase::Delete, 0, 2, u"", "b\xFF"},
        EditCase{"ReplaceTwoByteCharacters", "\x82\xA0\x82\xA2\r\nc", EditCase::Replace, 1, 3, u"Q",
                 "\x82\xA0Qc"},
        EditCase{"ReplaceInALongLine", repeated("a", 3000) + "\x81", EditCase::Replace, 2500, 2501, u"\u3044",
                 repeated("a", 2500) + "\x82\xA2" + repeated("a", 499) + "\x81"},
        EditCase{"ValueWritesTheWholeText", "old\r\ntext", EditCase::Value, 0, 0, u"\u65B0\n", "\x90\x56\r\n"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// After edits far up and far down a text of many marks, every answer is the
// one a fresh count of the text gives.
TEST_F(TextViewAccessibilityInUse, CountsFollowEditsFarUpAndFarDown) {
  TextView view;
  // About 600 KiB: lines of two-byte characters, kept bytes and lone CRs.
  view.setCp932Text(repeated("\x82\xA0\x82\xA2 abc\x82\r\n\x81\rxyz\r\n", 40000));
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  ASSERT_GT(text->characterCount(), 0);  // counted now, and kept in step from here on

  // Lines alternate "あい abc" + a kept 0x82, and a kept 0x81 + a lone CR + "xyz":
  // places are counted in bytes from a line's start, between items.
  const struct {
    const char* name;
    std::size_t fromLine, fromByte, toLine, toByte;
    std::u16string text;
  } edits[] = {
      {"TypedAtTheStart", 0, 0, 0, 0, u"\u3042"},
      {"ErasedFarDown", 60001, 0, 60003, 2, u""},
      {"LineBreaksWrittenInTheMiddle", 30000, 5, 30000, 7, u"\n\n\nq"},
      {"WrittenAtTheEnd", SIZE_MAX, 0, SIZE_MAX, 0, u"end"},  // on the last line
      {"ALongPasteFarUp", 2, 4, 2, 4, std::u16string(100000, u'\u3046')},
      {"ErasedOverManyMarks", 1000, 0, 20000, 0, u""},
  };
  for (const auto& edit : edits) {
    const ChunkedText& bytes = view.text();
    const auto lineStart = [&bytes](std::size_t line) { return bytes.lineStart(std::min(line, bytes.lineCount() - 1)); };
    const TextPoint from{lineStart(edit.fromLine) + edit.fromByte, 0};
    const TextPoint to{lineStart(edit.toLine) + edit.toByte, 0};
    const std::string before = view.cp932Text();
    view.writeText(from, to, QString::fromStdU16String(edit.text), true);
    ASSERT_NE(view.cp932Text(), before) << edit.name;
    const QString whole = view.textBetween({}, {view.cp932Text().size(), 0});
    ASSERT_EQ(text->characterCount(), whole.size()) << edit.name;
    for (const int offset : {0, 1, 7, 4095, 40000, 123457, 299999, 300002, 400001, 519999}) {
      if (offset + 9 > whole.size()) continue;
      EXPECT_EQ(text->text(offset, offset + 9), whole.mid(offset, 9)) << edit.name << " at " << offset;
      text->setCursorPosition(offset);
      EXPECT_EQ(text->cursorPosition(), offset) << edit.name << " at " << offset;
    }
    const int last = static_cast<int>(whole.size());
    EXPECT_EQ(text->text(last - 5, last), whole.right(5)) << edit.name;
  }
}

// What assistive technology is told of each change and of each move of the
// caret, at offsets of the whole text.
TEST_F(TextViewAccessibilityInUse, ChangesAndCaretMovesAreTold) {
  TextView view;
  view.resize(400, 300);
  view.setCp932Text("a\r\n\x82\xA0\x85" "0c");  // 0x85 before a byte no trail byte: a kept byte
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  text->setCursorPosition(4);  // after the kept byte
  events.clear();

  // "1", as no byte that could join the kept lead byte before it.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("1"));
  QCoreApplication::sendEvent(&view, &typed);
  QTest::keyClick(&view, Qt::Key_Left);
  QTest::keyClick(&view, Qt::Key_Backspace);
  QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
  QKeyEvent over(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\u3044"));
  QCoreApplication::sendEvent(&view, &over);
  EXPECT_EQ(view.cp932Text(), "a\r\n\x82\xA0\x82\xA2" "0c");  // the kept byte erased, the 1 typed over

  std::vector<Told> textEvents;
  std::vector<int> carets;
  std::vector<std::pair<int, int>> selections;
  for (const Told& event : events) {
    if (event.type == QAccessible::TextCaretMoved) {
      carets.push_back(event.position);
    } else if (event.type == QAccessible::TextSelectionChanged) {
      selections.emplace_back(event.selectionStart, event.selectionEnd);
    } else {
      textEvents.push_back(event);
    }
  }
  ASSERT_EQ(textEvents.size(), 3u);
  EXPECT_EQ(textEvents[0].type, QAccessible::TextInserted);
  EXPECT_EQ(textEvents[0].position, 4);
  EXPECT_EQ(textEvents[0].inserted, QStringLiteral("1"));
  EXPECT_EQ(textEvents[1].type, QAccessible::TextRemoved);
  EXPECT_EQ(textEvents[1].position, 3);
  EXPECT_EQ(textEvents[1].removed, QString::fromUtf16(u"\uFFFD"));
  EXPECT_EQ(textEvents[2].type, QAccessible::TextUpdated);
  EXPECT_EQ(textEvents[2].position, 3);
  EXPECT_EQ(textEvents[2].removed, QStringLiteral("1"));
  EXPECT_EQ(textEvents[2].inserted, QString::fromUtf16(u"\u3044"));
  // Typed, Left, BackSpace, Shift+Right, typed over the selection.
  EXPECT_EQ(carets, (std::vector<int>{5, 4, 3, 4, 4}));
  EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{3, 4}, {4, 4}}));
}

// Where the view shows an offset, and the offset shown at a point: for what
// is on screen; what is not has no box.
TEST_F(TextViewAccessibility, BoxesAndPointsOnScreen) {
  TextView view;
  view.resize(400, 200);
  view.setCp932Text(repeated("\x82\xA0\x82\xA2xy\r\n", 2000));
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  for (const int offset : {0, 1, 3, 5, 11}) {
    const QRect box = text->characterRect(offset);
    ASSERT_FALSE(box.isEmpty()) << offset;
    EXPECT_EQ(text->offsetAtPoint(box.center()), offset) << offset;
  }
  EXPECT_GT(text->characterRect(1).left(), text->characterRect(0).left());
  EXPECT_GT(text->characterRect(5).top(), text->characterRect(0).top());
  EXPECT_TRUE(text->characterRect(text->characterCount() - 2).isEmpty());
  EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(QPoint(-50, -50))), -1);

  // Brought on screen by a scroll, the caret staying.
  const int far = text->characterCount() - 2;
  text->scrollToSubstring(far, far + 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(text->characterRect(far).isEmpty());
  EXPECT_EQ(text->cursorPosition(), 0);
}

// What the first question on a text of 64 MiB takes, and what a read at the
// end, an edit and two more questions take after it, in nanoseconds.
struct QuestionTimes {
  qint64 first = 0;
  qint64 later = 0;
};

// Asks a view of 64 MiB its count, reads its end, edits it and asks again,
// checking each answer.
QuestionTimes askA64MiBText() {
  const std::string line = repeated("\x82\xA0\x82\xA2\x82\xA4", 20) + "abc\x82 def\r\n";  // 130 bytes
  const std::size_t lines = (64u << 20) / line.size();
  TextView view;
  view.setCp932Text(repeated(line, lines));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
  QAccessibleTextInterface* text = face == nullptr ? nullptr : face->textInterface();
  if (text == nullptr) {
    ADD_FAILURE() << "the view has no text interface";
    return {};
  }
  QElapsedTimer clock;
  clock.start();
  const int count = text->characterCount();
  QuestionTimes times;
  times.first = clock.nsecsElapsed();
  EXPECT_EQ(count, static_cast<int>(lines * (60 + 3 + 1 + 4 + 1)));
  clock.restart();
  const QString end = text->text(count - 9, count);
  view.writeText({10, 0}, {10, 0}, QStringLiteral("z"), true);
  const int after = text->characterCount();
  const QString endAfter = text->text(after - 9, after);
  times.later = clock.nsecsElapsed();
  EXPECT_EQ(after, count + 1);
  EXPECT_EQ(end, endAfter);
  std::printf("64 MiB: first question %.1f ms; a read at the end, an edit and two more questions %.3f ms (%s)\n",
              static_cast<double>(times.first) / 1e6, static_cast<double>(times.later) / 1e6,
              QAccessible::isActive() ? "active" : "not active");
  return times;
}

// The first question on a text of 64 MiB counts the whole text once; not
// active, an edit drops the counts, to be made again when asked.
TEST_F(TextViewAccessibility, FirstQuestionOnA64MiBText) { askA64MiBText(); }

// While assistive technology is active the counts are kept in step with an
// edit: the read, the edit and the two questions after it cost a small part
// of counting the whole text, which a count made again would repeat.
TEST_F(TextViewAccessibilityInUse, AnEditOfA64MiBTextCountsItNoMoreThanOnce) {
  const QuestionTimes times = askA64MiBText();
  EXPECT_LT(times.later * 4, times.first) << "the text was counted again after the edit";
}

}  // namespace
}  // namespace sorv
