#include "line_blocks.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

#include "qt_strings.h"

namespace sorv {
namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

// Set on a document once a writer has broken a line in it.
constexpr const char* kLineBlocksMark = "sorvLineBlocks";

// The mark sits in the character format of the paragraph separator that
// starts a block, not in the block's format: the separator is removed exactly
// when the break it stands for is, and an undo puts it back with its format,
// whereas a block's format is kept by a node that a merge of two blocks keeps
// from either side.
bool marked(const QTextCharFormat& format) { return format.boolProperty(kContinuesLine); }

QTextCharFormat plainFormat() { return {}; }

QTextCharFormat continuationFormat() {
  QTextCharFormat format;
  format.setProperty(kContinuesLine, true);
  return format;
}

// Restores, after an edit that touched the blocks from `first` to `last`,
// what keeps the edit control from copying a mark: the edit control writes
// text in the format of the character before it, or in an empty block in
// that of the separator before the block, and a line break in that same
// format. So every character but a separator is plain, and no block that
// continues a line is empty: its break, no character of the text, goes. Both
// leave the text as it is; they join the edit's own step of the undo
// history, so an undo or redo finds them done.
void keepMarksOnBreaks(QTextDocument& document, QTextBlock first, const QTextBlock& last) {
  struct Range {
    int from;
    int to;
  };
  std::vector<Range> markedText;
  std::vector<int> emptyContinuations;  // positions of their breaks
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (block.length() == 1 && continuesLine(block)) emptyContinuations.push_back(block.position() - 1);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (marked(fragment.charFormat())) {
        markedText.push_back({fragment.position(), fragment.position() + fragment.length()});
      }
    }
    if (block == last) break;
  }
  if (markedText.empty() && emptyContinuations.empty()) return;
  QTextCursor cursor(&document);
  cursor.joinPreviousEditBlock();
  for (const Range& range : markedText) {
    cursor.setPosition(range.from);
    cursor.setPosition(range.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(plainFormat());
  }
  // From the last, so that each removal leaves the positions before it.
  for (auto it = emptyContinuations.rbegin(); it != emptyContinuations.rend(); ++it) {
    cursor.setPosition(*it);
    cursor.deleteChar();
  }
  cursor.endEditBlock();
}

// Units after which a long line breaks between blocks where the wrapped
// display would break it anyway: after a space or a comma, or after the tag
// ends and statement ends of the minified pages that make most long lines.
constexpr bool readsWellBefore(char16_t unit) {
  switch (unit) {
    case u' ':
    case u'\t':
    case u'\u3000':
    case u'>':
    case u',':
    case u';':
    case u'}':
    case u'\u3001':
    case u'\u3002':
      return true;
    default:
      return false;
  }
}

// How many units of `line` go in a block that has room for `room` (0 <
// room < line.size()): up to a unit that reads well before a break when
// one is near the end, never between the halves of a surrogate pair.
std::size_t blockCut(std::u16string_view line, std::size_t room) {
  constexpr std::size_t kLookBack = 256;
  const std::size_t lowest = room > kLookBack ? room - kLookBack : 1;
  for (std::size_t cut = room; cut >= lowest; --cut) {
    if (readsWellBefore(line[cut - 1])) return cut;
  }
  if (QChar::isHighSurrogate(line[room - 1]) && QChar::isLowSurrogate(line[room])) return room - 1;
  return room;
}

// Removes from `text`, the document's text from position `offset` up to
// `end`, the break before every continuation block from `block` on: the unit
// before the block's start. In place, in one pass, however many there are.
void removeBreaksBefore(QString& text, QTextBlock block, qsizetype end, qsizetype offset) {
  qsizetype to = 0;
  qsizetype from = 0;
  for (; block.isValid() && block.position() <= end; block = block.next()) {
    if (!continuesLine(block)) continue;
    const qsizetype lineBreak = block.position() - 1 - offset;
    std::copy(text.cbegin() + from, text.cbegin() + lineBreak, text.begin() + to);
    to += lineBreak - from;
    from = lineBreak + 1;
  }
  if (from == 0) return;
  std::copy(text.cbegin() + from, text.cend(), text.begin() + to);
  text.truncate(to + (text.size() - from));
}

}  // namespace

bool continuesLine(const QTextBlock& block) { return marked(block.charFormat()); }

bool mayHoldLineBlocks(const QTextDocument& document) { return document.property(kLineBlocksMark).toBool(); }

void keepLineBreaksTrue(QTextDocument& document) {
  auto busy = std::make_shared<bool>(false);
  QObject::connect(&document, &QTextDocument::contentsChange, &document,
                   [busy, &document](int position, int, int added) {
                     if (*busy || !mayHoldLineBlocks(document)) return;
                     *busy = true;
                     keepMarksOnBreaks(document, document.findBlock(position), document.findBlock(position + added));
                     *busy = false;
                   });
}

QString textOf(const QTextDocument& document) {
  // The raw text keeps what toPlainText would alter (no-break spaces).
  QString text = document.toRawText();
  if (mayHoldLineBlocks(document)) removeBreaksBefore(text, document.begin().next(), text.size(), 0);
  return text;
}

QString selectedTextOf(const QTextCursor& cursor) {
  QString text = cursor.selectedText();
  const QTextDocument& document = *cursor.document();
  if (mayHoldLineBlocks(document)) {
    const int start = cursor.selectionStart();
    removeBreaksBefore(text, document.findBlock(start).next(), cursor.selectionEnd(), start);
  }
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

LineBlockWriter::LineBlockWriter(const QTextCursor& cursor)
    : cursor_(cursor), blockUnits_(static_cast<std::size_t>(cursor.positionInBlock())) {}

void LineBlockWriter::write(std::u16string_view units) {
  // Runs of short lines go in with one insertion each; the blocks it makes
  // start lines, as their separators take the plain format.
  std::size_t runStart = 0;
  std::size_t pos = 0;
  while (pos < units.size()) {
    std::size_t lineEnd = units.find(u'\n', pos);
    if (lineEnd == std::u16string_view::npos) lineEnd = units.size();
    const std::size_t lineUnits = lineEnd - pos;
    if (blockUnits_ + lineUnits > kLineBlockUnits) {
      insert(units.substr(runStart, pos - runStart));
      writeLongLinePart(units.substr(pos, lineUnits));
      runStart = lineEnd;
    } else {
      blockUnits_ += lineUnits;
    }
    pos = lineEnd;
    if (pos == units.size()) break;
    blockUnits_ = 0;
    ++pos;
  }
  insert(units.substr(runStart));
}

void LineBlockWriter::insert(std::u16string_view units) {
  if (!units.empty()) cursor_.insertText(fromUtf16(units), plainFormat());
}

void LineBlockWriter::writeLongLinePart(std::u16string_view line) {
  QTextDocument& document = *cursor_.document();
  if (!mayHoldLineBlocks(document)) document.setProperty(kLineBlocksMark, true);
  while (blockUnits_ + line.size() > kLineBlockUnits) {
    // A paste into a block already full leaves it as it is and goes on after it.
    const std::size_t room = blockUnits_ >= kLineBlockUnits ? 0 : kLineBlockUnits - blockUnits_;
    const std::size_t cut = room == 0 ? 0 : blockCut(line, room);
    insert(line.substr(0, cut));
    line.remove_prefix(cut);
    cursor_.insertBlock(QTextBlockFormat(), continuationFormat());
    blockUnits_ = 0;
  }
  insert(line);
  blockUnits_ += line.size();
}

}  // namespace sorv
