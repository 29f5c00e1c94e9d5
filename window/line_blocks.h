// Long lines in the text area's document: a line longer than a few thousand
// units is held as several blocks, each after the first marked as continuing
// the line of the block before it.
//
// The edit control lays out and shapes a whole block again after each edit in
// it, so a keystroke in one block of a megabyte costs a second. Held as blocks
// of at most kLineBlockUnits, an edit relays out one short block whatever the
// line's length. The marks keep the text exact: the break between a block and
// its continuation is no character of the text, and every reading of the text
// (a save, a copy, a line number) leaves it out.
#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstddef>
#include <string_view>

class QTextBlock;
class QTextDocument;

namespace sorv {

// The most units a block takes from a longer line. A block this short relays
// out in a few milliseconds; a longer one would show a typed key later, a
// shorter one would break the wrapped display of a long line more often.
inline constexpr std::size_t kLineBlockUnits = 4096;

// Whether `block` continues the line of the block before it.
bool continuesLine(const QTextBlock& block);

// Keeps the marks of `document` on the breaks a writer made, whatever edits
// it takes, for as long as it lives. The edit control writes text and line
// breaks in the format it finds before them; after each edit, the document is
// put back in a form where that is never a mark, the text unchanged.
void keepLineBreaksTrue(QTextDocument& document);

// Whether a block of `document` may continue a line: a LineBlockWriter has
// broken a line in it. A document never marked is read without a walk over
// its blocks.
bool mayHoldLineBlocks(const QTextDocument& document);

// The document's text with its line breaks as U+2029, and none where a block
// continues a line.
QString textOf(const QTextDocument& document);

// The selected text of `cursor`, its line breaks as LF, as textOf reads it.
QString selectedTextOf(const QTextCursor& cursor);

// Writes text at a cursor, breaking it into blocks as a load does: every LF
// starts a new line, and a line that would make a block longer than
// kLineBlockUnits goes on in continuation blocks. What was in the cursor's
// block after the cursor stays after the written text.
class LineBlockWriter {
 public:
  explicit LineBlockWriter(const QTextCursor& cursor);

  // Appends `units`, LF being the only line break; the next call goes on
  // where this one ended, within the same line if no LF ended it.
  void write(std::u16string_view units);

  const QTextCursor& cursor() const { return cursor_; }

 private:
  void insert(std::u16string_view units);
  void writeLongLinePart(std::u16string_view line);

  QTextCursor cursor_;
  std::size_t blockUnits_;  // units in the cursor's block before the cursor
};

}  // namespace sorv
