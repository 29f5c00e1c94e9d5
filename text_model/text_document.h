// The document an editor edits: the text and the history of its edits, and
// the rules every edit keeps, so that what a view shows is what a save writes.
// Every edit, undo and redo goes through it; those who show or follow the
// text watch it.
#pragma once

#include <optional>
#include <vector>

#include "text_model/edit_history.h"
#include "text_model/edited_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// Told of every change of a document's text, before and after it.
class TextWatcher {
 public:
  virtual ~TextWatcher() = default;
  // What lies between `from` and `to` is about to be replaced: the text
  // still holds it.
  virtual void aboutToChange(TextPoint from, TextPoint to) = 0;
  // What lay between `from` and `erasedTo` now lies between `from` and
  // `insertedTo`.
  virtual void changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) = 0;
};

class TextDocument {
 public:
  TextDocument() = default;
  TextDocument(const TextDocument&) = delete;
  TextDocument& operator=(const TextDocument&) = delete;

  const EditedText& text() const { return text_; }
  // The place after the whole text, past the characters without a code at its end.
  TextPoint end() const;

  // A watcher must outlive its watch: remove it before it goes.
  void addWatcher(TextWatcher* watcher);
  void removeWatcher(TextWatcher* watcher);

  // Takes `text` whole, with a fresh history; told as a change of all of it.
  void load(EditedText text);

  // Writes `inserted` (bytes and characters without a code; its seams and
  // bytes held kept are decided here) in place of what lies between `from`
  // and `to`, and records it in the history as `kind`, with the caret
  // where the user had it (where an undo puts it back). Where the items
  // either side would read as others beside what is written (a kept lead
  // byte joining a trail byte, a lone CR meeting a lone LF), a seam keeps
  // them as they were, and the byte after the edit, if it would read
  // otherwise alone, stays held kept. Gives the place after what was
  // written; nothing is done, and `to` given, for an empty write over
  // nothing. Throws std::out_of_range, told to none and changing nothing,
  // for a place outside the text.
  TextPoint write(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind = EditHistory::Kind::Other,
                  std::optional<TextPoint> caretBefore = std::nullopt);

  bool canUndo() const { return history_.canUndo(); }
  bool canRedo() const { return history_.canRedo(); }
  // Takes back the last step, or does again the last one taken back, and
  // gives the place for the caret (see EditHistory); none when there is
  // none. A step is told as stepChange gives it, or else as a change of the
  // whole text.
  std::optional<TextPoint> undo() { return undoOrRedo(true); }
  std::optional<TextPoint> redo() { return undoOrRedo(false); }
  // The edits the next undo or redo would make; none when there is none.
  const std::vector<Edit>* undoStep() const { return history_.undoStep(); }
  const std::vector<Edit>* redoStep() const { return history_.redoStep(); }
  // What the next undo or redo changes, as one replacement: what lies
  // between `from` and `goneTo` now will lie between `from` and `madeTo`,
  // and whether what it writes holds a line break (CR LF). Given for a step
  // of one edit and for a run of Backspaces or of Deletes, whose erases lie
  // side by side; none for any other step of several edits (told as a
  // change of the whole text) and when there is nothing to undo or redo.
  struct StepChange {
    TextPoint from;
    TextPoint goneTo;
    TextPoint madeTo;
    bool madeBreaks = false;
  };
  std::optional<StepChange> stepChange(bool undo) const;
  // The edits written while the group lives are one step of the history.
  [[nodiscard]] EditGroup group() { return EditGroup(history_); }

  // Throws std::logic_error naming the first rule of the text that does not
  // hold; a debug build checks after every change.
  void checkInvariants() const;

 private:
  std::optional<TextPoint> undoOrRedo(bool undo);
  // `inserted` with the seams and the byte held kept at its ends that keep
  // the items either side of `from` and `to` as they read.
  TextSpan withNeighbourRules(TextPoint from, TextPoint to, TextSpan inserted) const;
  void tellAbout(TextPoint from, TextPoint to);
  void tellChanged(TextPoint from, TextPoint erasedTo, TextPoint insertedTo);

  EditedText text_;
  EditHistory history_;
  std::vector<TextWatcher*> watchers_;
};

}  // namespace sorv
