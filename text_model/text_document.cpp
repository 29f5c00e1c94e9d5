#include "text_model/text_document.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "text_model/item_reader.h"
#include "text_model/neighbour_items.h"

namespace sorv {

TextPoint TextDocument::end() const {
  const std::size_t size = text_.bytes().size();
  return {size, text_.uncodedAt(size)};
}

void TextDocument::addWatcher(TextWatcher* watcher) { watchers_.push_back(watcher); }

void TextDocument::removeWatcher(TextWatcher* watcher) { std::erase(watchers_, watcher); }

void TextDocument::tellAbout(TextPoint from, TextPoint to) {
  for (TextWatcher* watcher : std::vector(watchers_)) watcher->aboutToChange(from, to);
}

void TextDocument::tellChanged(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
#ifndef NDEBUG
  checkInvariants();
#endif
  for (TextWatcher* watcher : std::vector(watchers_)) watcher->changed(from, erasedTo, insertedTo);
}

void TextDocument::load(EditedText text) {
  const TextPoint oldEnd = end();
  tellAbout({}, oldEnd);
  text_ = std::move(text);
  history_ = EditHistory();
  tellChanged({}, oldEnd, end());
}

TextSpan TextDocument::withNeighbourRules(TextPoint from, TextPoint to, TextSpan inserted) const {
  // The items either side of the edit, where they are bytes.
  const ChunkedText& bytes = text_.bytes();
  std::string before;
  if (from.uncoded == 0 && from.byte > 0) {
    if (const std::optional<TextItem> item = itemBefore(text_, from)) before = bytes.bytes(item->start.byte, from.byte);
  }
  std::string after;
  if (to.uncoded >= text_.uncodedAt(to.byte) && to.byte < bytes.size()) {
    if (const std::optional<TextItem> item = itemAfter(text_, to)) {
      after = bytes.bytes(to.byte, std::max(to.byte, item->end.byte));
    }
  }
  const std::size_t firstUncoded = inserted.uncoded.empty() ? inserted.bytes.size() : inserted.uncoded.front().offset;
  const std::size_t lastUncoded = inserted.uncoded.empty() ? 0 : inserted.uncoded.back().offset;
  const std::string_view written(inserted.bytes);
  inserted.seams.clear();
  // Only the bytes between two characters without a code meet nothing of
  // the text: those at the ends meet the items either side.
  if (inserted.empty()) {
    if (!before.empty() && !after.empty() && !keepsNeighbourItems(before, {}, after)) inserted.seams.push_back(0);
  } else {
    if (!before.empty() && firstUncoded > 0 && !keepsNeighbourItems(before, {}, written.substr(0, firstUncoded))) {
      inserted.seams.push_back(0);
    }
    if (!after.empty() && lastUncoded < written.size() &&
        !keepsNeighbourItems(written.substr(lastUncoded), {}, after)) {
      inserted.seams.push_back(written.size());
    }
  }
  // The byte after the edit, kept as it read, stays kept where read afresh
  // it would be another item (the second of a pair the code page leaves
  // unassigned, parted from the first, reads as a character).
  inserted.kept.clear();
  if (text_.keptByteReadsOtherwiseAlone(to.byte)) inserted.kept.push_back(written.size());
  return inserted;
}

TextPoint TextDocument::write(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind,
                              std::optional<TextPoint> caretBefore) {
  const std::size_t size = text_.bytes().size();
  if (to < from || to.byte > size || from.uncoded > text_.uncodedAt(from.byte) ||
      to.uncoded > text_.uncodedAt(to.byte)) {
    throw std::out_of_range("TextDocument: a place outside the text");
  }
  if (from == to && inserted.empty()) return to;
  inserted = withNeighbourRules(from, to, std::move(inserted));
  tellAbout(from, to);
  Edit edit = text_.replace(from, to, std::move(inserted));
  const TextPoint insertedTo = pointAfter(from, edit.inserted.bytes.size(), edit.inserted.uncoded);
  history_.record(std::move(edit), kind, caretBefore);
  tellChanged(from, to, insertedTo);
  return insertedTo;
}

std::optional<TextDocument::StepChange> TextDocument::stepChange(bool undo) const {
  const std::vector<Edit>* step = undo ? history_.undoStep() : history_.redoStep();
  if (step == nullptr) return std::nullopt;
  if (step->size() == 1) {
    const Edit& edit = step->front();
    const TextSpan& gone = undo ? edit.inserted : edit.erased;
    const TextSpan& made = undo ? edit.erased : edit.inserted;
    return StepChange{edit.at, pointAfter(edit.at, gone.bytes.size(), gone.uncoded),
                      pointAfter(edit.at, made.bytes.size(), made.uncoded),
                      made.bytes.find("\r\n") != std::string::npos};
  }
  // A run of erases: by Delete each at the place of the one before, by
  // Backspace each ending where the one before began. Read left to right,
  // what they erased lies side by side, so a held key undone is told as
  // one stretch, not as the whole text (which a long line lays out again).
  for (const Edit& edit : *step) {
    if (!edit.inserted.empty()) return std::nullopt;
  }
  std::vector<const Edit*> leftToRight;
  bool deletes = true;
  bool backspaces = true;
  for (std::size_t i = 1; i < step->size(); ++i) {
    const Edit& before = (*step)[i - 1];
    const Edit& edit = (*step)[i];
    deletes = deletes && edit.at == before.at;
    backspaces = backspaces && pointAfter(edit.at, edit.erased.bytes.size(), edit.erased.uncoded) == before.at;
  }
  if (!deletes && !backspaces) return std::nullopt;
  for (const Edit& edit : *step) leftToRight.push_back(&edit);
  if (!deletes) std::reverse(leftToRight.begin(), leftToRight.end());
  const TextPoint from = leftToRight.front()->at;
  TextPoint end = from;
  std::string erased;
  for (const Edit* edit : leftToRight) {
    end = pointAfter(end, edit->erased.bytes.size(), edit->erased.uncoded);
    erased += edit->erased.bytes;
  }
  if (!undo) return StepChange{from, end, from, false};
  return StepChange{from, from, end, erased.find("\r\n") != std::string::npos};
}

std::optional<TextPoint> TextDocument::undoOrRedo(bool undo) {
  if ((undo ? history_.undoStep() : history_.redoStep()) == nullptr) return std::nullopt;
  const std::optional<StepChange> change = stepChange(undo);
  const TextPoint from = change ? change->from : TextPoint{};
  const TextPoint goneTo = change ? change->goneTo : end();
  tellAbout(from, goneTo);
  const std::optional<TextPoint> caret = undo ? history_.undo(text_) : history_.redo(text_);
  tellChanged(from, goneTo, change ? change->madeTo : end());
  return caret;
}

}  // namespace sorv
