// The edits of a text, to be taken back and done again, step by step.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "text_model/edited_text.h"

namespace sorv {

// A step is what one undo takes back: one edit, a run of typing, or the edits
// of one user action grouped. A new edit drops the steps that were undone.
class EditHistory {
 public:
  enum class Kind {
    Typed,       // characters typed at the caret: runs of them are one step
    Backspaced,  // the item before the caret erased: runs of them are one step
    Deleted,     // the item after the caret erased: runs of them are one step
    // Typed over the items after the caret (or inserted at a line's end):
    // a run of them, each where the one before it ended, is one step.
    Overwritten,
    // Goes on with the step before it, if nothing came between: an input
    // method's commit after the erase of the selection it composed over.
    Continued,
    Other,
  };

  // Records an edit made on the text, with the caret where the user had it
  // before (where an undo of the step puts it back). A typed edit that
  // inserts where the step before it, also typed, left the caret, and that
  // holds no line break, joins that step: undo takes back the run of typing
  // as editors do. So does an erase by Backspace that ends where the run of
  // them before it began, or one by Delete at the place of the run before it.
  void record(Edit edit, Kind kind = Kind::Other, std::optional<TextPoint> caretBefore = std::nullopt);

  // The edits recorded from beginGroup to its endGroup are one step, as a
  // replace is an erase and an insert. Groups may nest; the outermost counts.
  void beginGroup();
  void endGroup();

  bool canUndo() const { return done_ > 0; }
  bool canRedo() const { return done_ < steps_.size(); }
  // Takes back the last step done, or does again the last one taken back, on
  // `text`, and gives the place for the caret: for an undo where the user had
  // it before the step (when recorded; else after what the step restored),
  // for a redo after what the step made. None when there is nothing to undo
  // or redo.
  std::optional<TextPoint> undo(EditedText& text);
  std::optional<TextPoint> redo(EditedText& text);
  // The edits of the step the next undo takes back (last first when it
  // does) or the next redo does again; none when there is none.
  const std::vector<Edit>* undoStep() const;
  const std::vector<Edit>* redoStep() const;

  // The text is as last loaded or saved: undo and redo back to this step say
  // it is clean again, and an edit past it typed on never joins a step before it.
  void markClean();
  bool isClean() const { return clean_ == done_; }

 private:
  struct Step {
    std::vector<Edit> edits;
    // A run the next edit of this kind may join: Typed, one typed edit;
    // Backspaced or Deleted, erases by that key. Other joins nothing.
    Kind run = Kind::Other;
    std::optional<TextPoint> caretBefore;
  };

  bool joinsTyping(const Edit& edit) const;
  bool joinsErasing(const Edit& edit, Kind kind) const;
  bool joinsOverwriting(const Edit& edit) const;
  void startStep(std::optional<TextPoint> caretBefore);

  std::vector<Step> steps_;
  std::size_t done_ = 0;
  // steps_ index where the text is clean; none once those steps are dropped.
  std::optional<std::size_t> clean_ = 0;
  std::size_t groupDepth_ = 0;
  bool groupStarted_ = false;
};

// The edits recorded while it lives are one step (beginGroup to endGroup).
class EditGroup {
 public:
  explicit EditGroup(EditHistory& history) : history_(history) { history_.beginGroup(); }
  ~EditGroup() { history_.endGroup(); }
  EditGroup(const EditGroup&) = delete;
  EditGroup& operator=(const EditGroup&) = delete;

 private:
  EditHistory& history_;
};

}  // namespace sorv
