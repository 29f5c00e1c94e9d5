#include "text_model/edit_history.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace sorv {

namespace {

bool holdsBreak(const TextSpan& span) { return span.bytes.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void EditHistory::startStep(std::optional<TextPoint> caretBefore) {
  steps_.resize(done_);
  if (clean_ && *clean_ > done_) clean_.reset();
  steps_.emplace_back();
  steps_.back().caretBefore = caretBefore;
  ++done_;
}

bool EditHistory::joinsTyping(const Edit& edit) const {
  if (done_ == 0 || clean_ == done_ || done_ < steps_.size()) return false;
  const Step& last = steps_[done_ - 1];
  if (last.run != Kind::Typed) return false;
  const Edit& before = last.edits.back();
  // A typed edit that took a seam out where it wrote is no longer a plain
  // insertion: undoing the run must put the seam back.
  // The hold on the byte after the run is decided anew by each edit at its
  // end, which the run then takes over.
  const std::vector<std::size_t>& held = before.inserted.kept;
  const bool holdTakenOver =
      edit.erased.kept.empty() ||
      (edit.erased.kept == std::vector<std::size_t>{0} && !held.empty() && held.back() == before.inserted.bytes.size());
  return edit.erased.empty() && edit.erased.seams.empty() && holdTakenOver && !holdsBreak(edit.inserted) &&
         edit.at == pointAfter(before.at, before.inserted.bytes.size(), before.inserted.uncoded);
}

bool EditHistory::joinsErasing(const Edit& edit, Kind kind) const {
  if (done_ == 0 || clean_ == done_ || done_ < steps_.size()) return false;
  const Step& last = steps_[done_ - 1];
  if (last.run != kind || !edit.inserted.empty()) return false;
  // Each erase stays an edit of its own in the step, with the seams and
  // holds it took and left, so the run is undone exactly, last first.
  const Edit& before = last.edits.back();
  if (kind == Kind::Deleted) return edit.at == before.at;
  return pointAfter(edit.at, edit.erased.bytes.size(), edit.erased.uncoded) == before.at;
}

bool EditHistory::joinsOverwriting(const Edit& edit) const {
  if (done_ == 0 || clean_ == done_ || done_ < steps_.size()) return false;
  const Step& last = steps_[done_ - 1];
  if (last.run != Kind::Overwritten) return false;
  // Each stays an edit of its own, with what it wrote over, so the run is
  // undone exactly, last first.
  const Edit& before = last.edits.back();
  return edit.at == pointAfter(before.at, before.inserted.bytes.size(), before.inserted.uncoded);
}

void EditHistory::record(Edit edit, Kind kind, std::optional<TextPoint> caretBefore) {
  if (edit.erased.empty() && edit.inserted.empty()) return;
  if (groupDepth_ > 0) {
    if (!groupStarted_) {
      startStep(caretBefore);
      groupStarted_ = true;
    }
    steps_[done_ - 1].edits.push_back(std::move(edit));
    return;
  }
  const bool typed = kind == Kind::Typed && edit.erased.empty() && !holdsBreak(edit.inserted);
  if (typed && joinsTyping(edit)) {
    TextSpan& run = steps_[done_ - 1].edits.back().inserted;
    for (UncodedCharacter character : edit.inserted.uncoded) {
      character.offset += run.bytes.size();
      run.uncoded.push_back(character);
    }
    for (const std::size_t seam : edit.inserted.seams) {
      if (run.seams.empty() || run.seams.back() != seam + run.bytes.size()) run.seams.push_back(seam + run.bytes.size());
    }
    if (!edit.erased.kept.empty()) run.kept.pop_back();
    for (const std::size_t byte : edit.inserted.kept) run.kept.push_back(byte + run.bytes.size());
    run.bytes += edit.inserted.bytes;
    return;
  }
  if (kind == Kind::Continued && done_ > 0 && done_ == steps_.size() && clean_ != done_) {
    steps_[done_ - 1].edits.push_back(std::move(edit));
    steps_[done_ - 1].run = Kind::Other;
    return;
  }
  const bool erasing = (kind == Kind::Backspaced || kind == Kind::Deleted) && edit.inserted.empty() &&
                       !edit.erased.empty();
  if (erasing && joinsErasing(edit, kind)) {
    steps_[done_ - 1].edits.push_back(std::move(edit));
    return;
  }
  const bool overwriting = kind == Kind::Overwritten && !holdsBreak(edit.inserted);
  if (overwriting && joinsOverwriting(edit)) {
    steps_[done_ - 1].edits.push_back(std::move(edit));
    return;
  }
  startStep(caretBefore);
  steps_.back().edits.push_back(std::move(edit));
  steps_.back().run = typed ? Kind::Typed : erasing ? kind : overwriting ? Kind::Overwritten : Kind::Other;
}

void EditHistory::beginGroup() {
  if (groupDepth_++ == 0) groupStarted_ = false;
}

void EditHistory::endGroup() {
  if (groupDepth_ == 0) throw std::logic_error("EditHistory::endGroup without beginGroup");
  --groupDepth_;
}

std::optional<TextPoint> EditHistory::undo(EditedText& text) {
  if (!canUndo() || groupDepth_ > 0) return std::nullopt;
  const Step& step = steps_[--done_];
  TextPoint caret;
  for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) caret = text.undo(*edit);
  return step.caretBefore.value_or(caret);
}

std::optional<TextPoint> EditHistory::redo(EditedText& text) {
  if (!canRedo() || groupDepth_ > 0) return std::nullopt;
  const Step& step = steps_[done_++];
  TextPoint caret;
  for (const Edit& edit : step.edits) caret = text.redo(edit);
  return caret;
}

const std::vector<Edit>* EditHistory::undoStep() const {
  return canUndo() && groupDepth_ == 0 ? &steps_[done_ - 1].edits : nullptr;
}

const std::vector<Edit>* EditHistory::redoStep() const {
  return canRedo() && groupDepth_ == 0 ? &steps_[done_].edits : nullptr;
}

void EditHistory::markClean() { clean_ = done_; }

}  // namespace sorv
