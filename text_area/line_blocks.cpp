#include "text_area/line_blocks.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

#include "text_area/qt_strings.h"

namespace sorv {
namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

// Set on a document once a writer has broken a line in it.
constexpr const char* kLineBlocksMark = "sorvLineBlocks";

QTextBlockFormat lineStartFormat() { return {}; }

QTextBlockFormat continuationFormat() {
  QTextBlockFormat format;
  format.setProperty(kContinuesLine, true);
  return format;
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

bool continuesLine(const QTextBlock& block) { return block.blockFormat().boolProperty(kContinuesLine); }

bool mayHoldLineBlocks(const QTextDocument& document) { return document.property(kLineBlocksMark).toBool(); }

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
    : cursor_(cursor),
      blockUnits_(static_cast<std::size_t>(cursor.positionInBlock())),
      inContinuation_(continuesLine(cursor.block())) {}

void LineBlockWriter::write(std::u16string_view units) {
  // Runs of short lines go in with one insertion each: the cursor's block
  // format, which the blocks it makes take, is then that of a line start.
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
    if (inContinuation_) {
      // A block made by the insertion would continue the line; this one
      // starts a new line.
      insert(units.substr(runStart, pos - runStart));
      cursor_.insertBlock(lineStartFormat());
      inContinuation_ = false;
      runStart = pos + 1;
    }
    blockUnits_ = 0;
    ++pos;
  }
  insert(units.substr(runStart));
}

void LineBlockWriter::insert(std::u16string_view units) {
  if (!units.empty()) cursor_.insertText(fromUtf16(units));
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
    cursor_.insertBlock(continuationFormat());
    inContinuation_ = true;
    blockUnits_ = 0;
  }
  insert(line);
  blockUnits_ += line.size();
}

}  // namespace sorv
