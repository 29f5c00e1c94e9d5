/*
 * Maps between the model's items and the document positions of a TextAreaEdit, where each block
 * break takes one position. index stores the items' unit starts, and readBlocks records each
 * block's position, unit start and length. A block that continues the line above has a break that
 * takes a position but no unit, so its unit start is its position less the continuations so far.
 * The place functions binary-search these two sorted tables. caretNow reads the blocks again
 * first, because editing may have changed them.
 */
#include "text_area_edit_under_test.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "text_area/line_blocks.h"
#include "text_area/text_area_edit.h"

namespace sorv::model {

QWidget& TextAreaEditUnderTest::widget() { return area_; }

void TextAreaEditUnderTest::load(const std::string& bytes) { area_.setCp932Text(bytes); }

QString TextAreaEditUnderTest::heldText() { return textOf(*area_.document()); }

std::string TextAreaEditUnderTest::cp932Text() { return area_.cp932Text(); }

void TextAreaEditUnderTest::index(const ItemUnits& units) {
  unitStarts_ = units.starts;
  readBlocks();
}

void TextAreaEditUnderTest::readBlocks() {
  blocks_.clear();
  const QTextDocument& document = *area_.document();
  // When this is false, no block counts as a continuation, and every break is one unit.
  const bool marked = mayHoldLineBlocks(document);
  std::size_t continuations = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // textOf leaves the first block's break alone, whatever its mark.
    const bool continues = marked && block.blockNumber() > 0 && continuesLine(block);
    if (continues) ++continuations;
    // Take a first block "ab" at position 0 and a block "cd" continuing it at position 3: their
    // unit starts are 0 and 2. length - 1 leaves out the block's own break.
    blocks_.push_back({block.position(), static_cast<std::size_t>(block.position()) - continuations,
                       block.length() - 1, continues});
  }
}

// Only an exact item start matches. A unit inside an item, such as the second half of a surrogate
// pair, gives nullopt.
std::optional<std::size_t> TextAreaEditUnderTest::itemOfUnit(std::size_t unit) const {
  const auto found = std::lower_bound(unitStarts_.begin(), unitStarts_.end(), unit);
  if (found == unitStarts_.end() || *found != unit) return std::nullopt;
  return static_cast<std::size_t>(found - unitStarts_.begin());
}

int TextAreaEditUnderTest::positionOfUnit(std::size_t unit, bool afterBreak) const {
  if (afterBreak) {
    // The last block that starts at or before the unit.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), unit,
                                        [](std::size_t u, const BlockSpan& b) { return u < b.unitStart; });
    // The first block's unit start is 0, so the upper bound is past at least one block and
    // stepping back stays in range.
    const BlockSpan& block = *(after - 1);
    // In the example above, unit 2 with afterBreak lands at position 3, the start of the
    // continuing block.
    return block.position + static_cast<int>(unit - block.unitStart);
  }
  // The first block that ends at or after the unit.
  const auto block = std::find_if(blocks_.begin(), blocks_.end(), [unit](const BlockSpan& b) {
    // Without afterBreak, unit 2 meets the first block first, whose end 0 + 2 reaches it, and
    // lands at position 2, before the break.
    return b.unitStart + static_cast<std::size_t>(b.length) >= unit;
  });
  return block->position + static_cast<int>(unit - block->unitStart);
}

std::size_t TextAreaEditUnderTest::unitAtPosition(int position) const {
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), position,
                                      [](int p, const BlockSpan& b) { return p < b.position; });
  const BlockSpan& block = *(after - 1);
  // A position on a block's break is clamped to the block's length, so it reads as the unit at the
  // block's end.
  return block.unitStart + static_cast<std::size_t>(std::min(position - block.position, block.length));
}

int TextAreaEditUnderTest::positionOfItem(std::size_t item, bool afterBreak) const {
  return positionOfUnit(unitStarts_[item], afterBreak);
}

std::size_t TextAreaEditUnderTest::itemOf(const Pick& pick) {
  // unitStarts_ has one entry past the last item, so there are items + 1 places, the end included.
  const std::size_t items = unitStarts_.size() - 1;
  if (pick.mode == Pick::Mode::Item) return pick.value % (items + 1);
  // In block mode, delta counts from the block's unit start and is clamped to lie between 0 and
  // the end unit.
  const BlockSpan& block = blocks_[pick.value % blocks_.size()];
  const auto unit = static_cast<std::size_t>(
      std::clamp<long long>(static_cast<long long>(block.unitStart) + pick.delta, 0,
                            static_cast<long long>(unitStarts_.back())));
  // Within a surrogate pair, the character after it.
  const auto found = std::lower_bound(unitStarts_.begin(), unitStarts_.end(), unit);
  // The unit is at most the last start, so the search never runs past the end.
  return static_cast<std::size_t>(found - unitStarts_.begin());
}

void TextAreaEditUnderTest::select(std::size_t anchor, bool anchorAfter, std::size_t caret, bool caretAfter) {
  QTextCursor cursor(area_.document());
  cursor.setPosition(positionOfItem(anchor, anchorAfter));
  // The anchor is placed first, then the caret moves with KeepAnchor, so the selection can run
  // either way.
  cursor.setPosition(positionOfItem(caret, caretAfter), QTextCursor::KeepAnchor);
  area_.setTextCursor(cursor);
}

bool TextAreaEditUnderTest::hasSelection() { return area_.textCursor().hasSelection(); }

std::optional<std::string> TextAreaEditUnderTest::selection(std::size_t& anchor, std::size_t& caret) {
  const QTextCursor cursor = area_.textCursor();
  const auto a = itemOfUnit(unitAtPosition(cursor.anchor()));
  const auto c = itemOfUnit(unitAtPosition(cursor.position()));
  // Either end falling between an item's units makes the selection unreadable as items.
  if (!a || !c) return "the cursor stands inside a character";
  anchor = *a;
  caret = *c;
  return std::nullopt;
}

std::optional<std::size_t> TextAreaEditUnderTest::caretNow() {
  readBlocks();
  return itemOfUnit(unitAtPosition(area_.textCursor().position()));
}

void TextAreaEditUnderTest::paste(const QString& text) {
  // Replaces the application clipboard's text, which the area's paste then reads.
  QApplication::clipboard()->setText(text);
  area_.paste();
}

bool TextAreaEditUnderTest::canUndo() { return area_.document()->isUndoAvailable(); }

bool TextAreaEditUnderTest::canRedo() { return area_.document()->isRedoAvailable(); }

void TextAreaEditUnderTest::undo(bool byKey) {
  if (byKey) {
    // Sends Ctrl+Z as a key event to the widget, so the widget's key handling decides the undo.
    QTest::keyClick(&area_, Qt::Key_Z, Qt::ControlModifier);
  } else {
    area_.undo();
  }
}

void TextAreaEditUnderTest::redo() { area_.redo(); }

int TextAreaEditUnderTest::accessibleOffset(std::size_t item, bool afterBreak) {
  // Positions of the document, block breaks counted.
  return positionOfItem(item, afterBreak);
}

}  // namespace sorv::model
