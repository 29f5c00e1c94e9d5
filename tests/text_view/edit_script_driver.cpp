/*
 * Runs a script of editing steps against a text view and a model in lockstep, and reports the
 * first way the view departs from the model. run applies a step through act, which sends keys,
 * input-method commits, accessibility calls or pastes to the widget and makes the same edit in the
 * model. It then reads the view's text, held bytes and CP932 save into realText_, realBytes_ and
 * realSave_, rebuilds the model's UTF-16 unit starts, and compares text, save, unit index and
 * caret in that order. Where only the view can place the caret, the rule becomes Adopted and the
 * model takes the view's selection instead of checking it. A history of snapshots, with now_
 * marking the current one, lets undo and redo be checked against the texts the view may return to
 * and the edits that must or may merge into one step.
 */
#include "edit_script_driver.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "codec/cp932_codec.h"
#include "window/qt_strings.h"

namespace sorv::model {
namespace {

// Formats up to count bytes from index from as two-digit lowercase hex, each followed by a space,
// with an ellipsis when bytes remain past the window; e.g. bytes 41 42 43 with from 0 and count 2
// give "41 42 …". A from at or past the end gives an empty string.
std::string hex(std::string_view bytes, std::size_t from, std::size_t count) {
  std::string text;
  const std::size_t to = std::min(bytes.size(), from + count);
  for (std::size_t i = from; i < to; ++i) {
    char buffer[4];
    // The double cast keeps a byte at or above 0x80 from sign-extending when char is signed; four
    // chars fit two digits, a space and the terminator.
    std::snprintf(buffer, sizeof buffer, "%02x ", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    text += buffer;
  }
  if (to < bytes.size()) text += "…";
  return text;
}

// Shows up to 40 UTF-16 units either side of unit near, ending with the total unit count; e.g.
// near 100 in a 200-unit text shows units 60 to 139, with an ellipsis at each cut end.
std::string describeText(const QString& text, std::size_t near) {
  const std::u16string_view units = utf16Of(text);
  constexpr std::size_t kShown = 40;
  const std::size_t from = near > kShown ? near - kShown : 0;
  const std::size_t to = std::min(units.size(), near + kShown);
  std::string out = from > 0 ? "…" : "";
  for (std::size_t i = from; i < to; ++i) {
    // The marker goes before the unit at near, and never at unit 0, so callers that pass 0 just
    // print the start.
    if (i == near && near > 0) out += "▶";
    const char16_t unit = units[i];
    char buffer[16];
    // Printable ASCII appears as itself; anything else, each surrogate half included, appears as
    // its own U+XXXX code.
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(unit));
      out += buffer;
    }
  }
  if (to < units.size()) out += "…";
  return out + " (" + std::to_string(units.size()) + " units)";
}

// Every reason other than JoinsRawByte is named NotInCodePage.
std::string reasonName(UnencodableCharacter::Reason reason) {
  return reason == UnencodableCharacter::Reason::JoinsRawByte ? "JoinsRawByte" : "NotInCodePage";
}

// Whether `units` are what the view gives other programs for `item`, as a
// copy does: a line break as LF, a kept byte as U+FFFD (which kept byte it is
// the held bytes tell).
bool unitsMatch(const Item& item, std::u16string_view units) {
  switch (item.kind) {
    case Item::Kind::LineBreak:
      return units.size() == 1 && units[0] == u'\n';
    case Item::Kind::KeptByte:
      return units.size() == 1 && units[0] == u'\uFFFD';
    case Item::Kind::Character:
      // A character beyond the BMP must appear as a surrogate pair: e.g. U+1F600 gives bits
      // 0xF600, so the units must be D83D then DE00.
      if (item.value >= 0x10000) {
        const char32_t bits = item.value - 0x10000;
        return units.size() == 2 && units[0] == 0xD800 + (bits >> 10) && units[1] == 0xDC00 + (bits & 0x3FF);
      }
      return units.size() == 1 && units[0] == item.value;
  }
  // Reached only for a kind outside the three cases above.
  return false;
}

// The index of the first item of `items` that `text` does not hold, or
// items.size() when it holds them all and nothing more.
std::size_t firstDifference(const Items& items, std::size_t from, std::size_t to, const QString& text) {
  const std::u16string_view units = utf16Of(text);
  std::size_t unit = 0;
  // The text is read from its first unit against items[from], so text holds just the units of this
  // range, not of the whole document.
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t width = unitsOf(items[i]);
    // A text too short for the item's width, or units that don't match the item, stop the walk at
    // that item.
    if (unit + width > units.size() || !unitsMatch(items[i], units.substr(unit, width))) return i;
    unit += width;
  }
  return to;  // all held; any units left over differ at the end
}

// True when text is exactly the units of items from to to: the widths must sum to the text's
// length, which catches trailing units that firstDifference alone lets through.
bool holdsExactly(const Items& items, std::size_t from, std::size_t to, const QString& text) {
  std::size_t units = 0;
  for (std::size_t i = from; i < to; ++i) units += unitsOf(items[i]);
  return units == static_cast<std::size_t>(text.size()) && firstDifference(items, from, to, text) == to;
}

// Names a pick for messages: an item pick by its value alone, the other modes by value and signed
// delta; e.g. value 3 with delta -1 reads "piece end 3-1", delta 2 reads "kept byte 3+2", and
// delta 0 reads "+0".
std::string describePick(const Pick& pick) {
  const std::string moved = (pick.delta < 0 ? "" : "+") + std::to_string(pick.delta);
  switch (pick.mode) {
    case Pick::Mode::Item:
      break;
    case Pick::Mode::PieceEnd:
      return "piece end " + std::to_string(pick.value) + moved;
    case Pick::Mode::KeptByte:
      return "kept byte " + std::to_string(pick.value) + moved;
  }
  return "item " + std::to_string(pick.value);
}

}  // namespace

// One-line description of a step for failure messages; step text is shown through describeText
// with no marker, and loaded bytes as the first 24 in hex followed by the total count.
std::string describe(const Step& step) {
  const std::string text = describeText(step.text, 0);
  switch (step.kind) {
    case Step::Kind::Load:
      return "load " + hex(step.bytes, 0, 24) + "(" + std::to_string(step.bytes.size()) + " bytes)";
    case Step::Kind::Key:
      return "key " + QKeySequence(step.key | step.modifiers).toString().toStdString();
    case Step::Kind::Type:
      return "type " + text;
    case Step::Kind::Select:
      return "select from " + describePick(step.from) + " to " + describePick(step.to);
    case Step::Kind::Paste:
      return "paste " + text;
    case Step::Kind::Commit:
      return "input method commits " + text;
    case Step::Kind::AccessibleDelete:
      return "accessibility deleteText " + describePick(step.from) + " to " + describePick(step.to);
    case Step::Kind::AccessibleInsert:
      return "accessibility insertText at " + describePick(step.from) + ": " + text;
    case Step::Kind::AccessibleReplace:
      return "accessibility replaceText " + describePick(step.from) + " to " + describePick(step.to) + ": " + text;
    case Step::Kind::Undo:
      // An undo step whose key is Z stands for the Ctrl+Z shortcut, any other for a direct call;
      // act passes view_.undo the same test.
      return step.key == Qt::Key_Z ? "key Ctrl+Z" : "undo()";
    case Step::Kind::Redo:
      return "redo()";
  }
  return "?";
}

// Puts a known text on the system clipboard, so that a copy with no selection has something to be
// compared with, and gives the view the index of the model's empty text.
ScriptRunner::ScriptRunner(ViewUnderTest& view) : view_(view) {
  clipboard_ = QStringLiteral("clip");
  QApplication::clipboard()->setText(clipboard_);
  // The index must be built before view_.index reads units_.
  indexItems();
  view_.index(units_);
  // The history holds the text before any load too: a script may edit the
  // empty view first.
  history_.assign(1, Snapshot{model_.items()});
}

// True when the widget's accessible interface offers editable text; without it act turns the
// accessibility steps into steps that change nothing.
bool ScriptRunner::accessibleEditing() const {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view_.widget());
  return face != nullptr && face->editableTextInterface() != nullptr;
}

// Rebuilds units_.starts as running sums of each item's UTF-16 width, so starts has one more entry
// than there are items and its last entry is the total; e.g. widths 1, 2, 1 give 0, 1, 3, 4.
// units_.items points into the model, and this must run after every change to the model's items
// before unitOfItem, itemOfUnit or view_.index use units_.
void ScriptRunner::indexItems() {
  units_.items = &model_.items();
  units_.starts.assign(1, 0);
  for (const Item& item : model_.items()) units_.starts.push_back(units_.starts.back() + unitsOf(item));
}

// item may equal the item count, which gives the total number of units.
std::size_t ScriptRunner::unitOfItem(std::size_t item) const { return units_.starts[item]; }

// Binary search over the ascending starts; a unit inside a surrogate pair has no exact entry and
// gives nullopt; e.g. with starts 0, 1, 3, 4, unit 3 gives item 2 and unit 2 gives none.
std::optional<std::size_t> ScriptRunner::itemOfUnit(std::size_t unit) const {
  const auto found = std::lower_bound(units_.starts.begin(), units_.starts.end(), unit);
  if (found == units_.starts.end() || *found != unit) return std::nullopt;
  return static_cast<std::size_t>(found - units_.starts.begin());
}

// The items the model expects typed, pasted or committed text to become: its units pass through
// itemsOfInput, then readBackFromBytes.
Items ScriptRunner::inputItems(const QString& text) const {
  return readBackFromBytes(itemsOfInput(utf16Of(text)));
}

// Predicts, before the step runs, which item range it replaces and with what, for its history
// snapshot. It returns nullopt for steps with no edit to place in advance, among them
// Ctrl+Backspace and Ctrl+Delete with no selection, and plain X or V.
std::optional<TextEdit> ScriptRunner::editOf(const Step& step) {
  const bool control = step.modifiers.testFlag(Qt::ControlModifier);
  const std::size_t start = model_.selectionStart();
  const std::size_t end = model_.selectionEnd();
  switch (step.kind) {
    case Step::Kind::Type:
    case Step::Kind::Paste:
    case Step::Kind::Commit:
      return TextEdit{start, end, inputItems(step.text)};
    case Step::Kind::AccessibleDelete:
    case Step::Kind::AccessibleInsert:
    case Step::Kind::AccessibleReplace: {
      // Accessibility picks resolve through the view to items, and a reversed range is swapped so
      // from never exceeds to, just as act does.
      std::size_t from = view_.itemOf(step.from);
      std::size_t to = step.kind == Step::Kind::AccessibleInsert ? from : view_.itemOf(step.to);
      if (to < from) std::swap(from, to);
      return TextEdit{from, to, step.kind == Step::Kind::AccessibleDelete ? Items{} : inputItems(step.text)};
    }
    case Step::Kind::Key:
      break;
    default:
      return std::nullopt;
  }
  const std::size_t caret = model_.caret();
  switch (step.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TextEdit{start, end, {Item::lineBreak()}};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (start != end) return TextEdit{start, end, {}};
      if (control) return std::nullopt;  // how far is the view's to say
      // Backspace at item 0 gives the empty range 0 to 0, and Delete at the end gives an empty
      // range at the end.
      if (step.key == Qt::Key_Backspace) return TextEdit{caret > 0 ? caret - 1 : 0, caret, {}};
      return TextEdit{caret, std::min(caret + 1, model_.size()), {}};
    case Qt::Key_X:
      if (!control) return std::nullopt;
      return TextEdit{start, end, {}};
    case Qt::Key_V:
      if (!control) return std::nullopt;
      return TextEdit{start, end, inputItems(clipboard_)};
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ScriptRunner::run(const Step& step) {
  // The items, caret and selection are taken before act, which changes the model, so that
  // snapshotOf can tell whether the step edited and where the caret stood.
  const Items before = model_.items();
  const std::size_t caretBefore = model_.caret();
  const bool selectedBefore = model_.hasSelection();
  const std::optional<TextEdit> edit = editOf(step);
  // editing is true for any edit editOf places and for every Backspace or Delete; such a step that
  // leaves the model's items unchanged sets unseenEdit_ below.
  const bool editing = edit.has_value() || (step.kind == Step::Kind::Key && (step.key == Qt::Key_Backspace ||
                                                                            step.key == Qt::Key_Delete));
  // Cleared here so that only a Home or End of this step bounds the caret to a line.
  caretLine_.reset();
  CaretRule rule = CaretRule::Predicted;
  if (auto failed = act(step, rule)) return failed;
  if (auto broken = view_.brokenRule()) return broken;
  // The view is read once, and the index rebuilt, before any comparison: compareText and the rest
  // use realText_, realBytes_, realSave_ and units_.
  readReal();
  indexItems();
  if (auto failed = compareText()) return failed;
  if (auto failed = compareSave()) return failed;
  view_.index(units_);
  if (auto failed = compareUnitIndex()) return failed;
  // Under the Adopted rule the model takes the view's anchor and caret; otherwise they must equal
  // the model's.
  if (auto failed = rule == CaretRule::Adopted ? takeCaret() : compareCaret()) return failed;
  // After Home or End without Ctrl, the view's caret must lie between the start and end of the
  // line the caret was on before the key.
  if (caretLine_ && (model_.caret() < caretLine_->first || model_.caret() > caretLine_->second)) {
    return "Home or End took the cursor out of its line, to item " + std::to_string(model_.caret()) +
           "\n  items: " + describe(model_.items(), model_.caret());
  }
  // A load starts a fresh history.
  const bool history = step.kind != Step::Kind::Load && step.kind != Step::Kind::Undo && step.kind != Step::Kind::Redo;
  // Only a step that changed the model's items adds a snapshot; entries past now_ are dropped
  // first, so an edit after an undo discards what could have been redone.
  if (history && model_.items() != before) {
    Snapshot made = snapshotOf(step, edit, caretBefore, selectedBefore);
    history_.resize(now_ + 1);
    history_.push_back(std::move(made));
    ++now_;
    unseenEdit_ = false;
  } else if (history && editing) {
    unseenEdit_ = true;
  }
  return std::nullopt;
}

// Builds the history entry for an edit just made: the items after it, the caret before it, and
// madeEnd, the item just past what it wrote, from plus the inserted count when editOf placed it,
// otherwise the caret now; e.g. two items typed over a selection starting at 5 give madeEnd 7. It
// also marks the edit as a run of plain Backspaces, plain Deletes or typing without line breaks,
// so a run's next edit can be marked as joining this one.
ScriptRunner::Snapshot ScriptRunner::snapshotOf(const Step& step, const std::optional<TextEdit>& edit,
                                                std::size_t caretBefore, bool selectedBefore) const {
  Snapshot made;
  made.items = model_.items();
  made.caretBefore = caretBefore;
  made.madeEnd = edit ? edit->from + edit->items.size() : model_.caret();
  const bool plainKey = step.kind == Step::Kind::Key && step.modifiers == Qt::NoModifier && !selectedBefore;
  if (plainKey && step.key == Qt::Key_Backspace) {
    made.run = Snapshot::Run::Backspace;
    // caretBefore is at least 1 here: a plain Backspace with no selection changes the items only
    // when the caret is past item 0.
    made.erasedFrom = caretBefore - 1;
  } else if (plainKey && step.key == Qt::Key_Delete) {
    made.run = Snapshot::Run::Delete;
    made.erasedFrom = caretBefore;
  } else if (step.kind == Step::Kind::Type && !selectedBefore && !step.text.contains(u'\n') &&
             !step.text.contains(u'\r') && !step.text.contains(QChar(0x2029))) {
    made.run = Snapshot::Run::Typing;
  }
  // Nothing undone stands between: a new edit drops it.
  const Snapshot& last = history_[now_];
  // There is also no join when this edit is not a run, or is a different kind of run from the last
  // snapshot.
  if (now_ + 1 != history_.size() || made.run == Snapshot::Run::None || made.run != last.run) return made;
  // Typing joins when it starts where the last typing ended; an erase when the caret stands where
  // the last erase began; e.g. Backspaces with the caret at 5 then at 4: the first erases from 4,
  // the second starts at 4, so they are adjacent.
  const bool adjacent = made.run == Snapshot::Run::Typing ? last.madeEnd == caretBefore : last.erasedFrom == caretBefore;
  // An edit the model did not see may stand between, if the view made one.
  if (made.run == Snapshot::Run::Typing || unseenEdit_) {
    // Typing, and any run after an edit the model did not see, may merge or not; otherwise an
    // adjacent Backspace or Delete run must merge.
    made.mayJoin = adjacent;
  } else {
    made.mustJoin = adjacent;
  }
  return made;
}

// Applies a step to the view and the same edit to the model, and sets rule to Adopted where the
// view's caret cannot be predicted. Undo and redo are handed to undoOrRedo, which takes the
// model's text from the history.
std::optional<std::string> ScriptRunner::act(const Step& step, CaretRule& rule) {
  switch (step.kind) {
    case Step::Kind::Load:
      view_.load(step.bytes);
      model_.load(step.bytes);
      // The history restarts at the loaded text, with nothing to undo or redo.
      history_.assign(1, Snapshot{model_.items()});
      now_ = 0;
      unseenEdit_ = false;
      return std::nullopt;
    case Step::Kind::Key:
      return key(step, rule);
    case Step::Kind::Type: {
      // Typed text goes as one key press with Key_unknown that carries the text.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, step.text);
      QApplication::sendEvent(&view_.widget(), &press);
      model_.replaceSelection(inputItems(step.text));
      return std::nullopt;
    }
    case Step::Kind::Select: {
      // Both picks are resolved through the view, so view and model select the same anchor and
      // caret items.
      const std::size_t anchor = view_.itemOf(step.from);
      const std::size_t caret = view_.itemOf(step.to);
      view_.select(anchor, caret);
      model_.select(anchor, caret);
      return std::nullopt;
    }
    case Step::Kind::Paste:
      // Recorded so that a later Ctrl+V, and a copy with no selection, are measured against this
      // text.
      clipboard_ = step.text;
      view_.paste(step.text);
      model_.replaceSelection(inputItems(step.text));
      return std::nullopt;
    case Step::Kind::Commit: {
      QInputMethodEvent commit;
      commit.setCommitString(step.text);
      QApplication::sendEvent(&view_.widget(), &commit);
      model_.replaceSelection(inputItems(step.text));
      return std::nullopt;
    }
    case Step::Kind::AccessibleDelete:
    case Step::Kind::AccessibleInsert:
    case Step::Kind::AccessibleReplace: {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view_.widget());
      QAccessibleEditableTextInterface* editable = face ? face->editableTextInterface() : nullptr;
      // With no editable-text interface neither view nor model changes, and the rule stays
      // Predicted.
      if (editable == nullptr) return std::nullopt;
      // After an accessibility edit the model takes the view's caret and selection.
      rule = CaretRule::Adopted;
      std::size_t from = view_.itemOf(step.from);
      std::size_t to = step.kind == Step::Kind::AccessibleInsert ? from : view_.itemOf(step.to);
      if (to < from) std::swap(from, to);
      // Item positions become the view's accessible offsets before the interface is called.
      const int start = view_.accessibleOffset(from);
      const int end = view_.accessibleOffset(to);
      if (step.kind == Step::Kind::AccessibleDelete) editable->deleteText(start, end);
      if (step.kind == Step::Kind::AccessibleInsert) editable->insertText(start, step.text);
      if (step.kind == Step::Kind::AccessibleReplace) editable->replaceText(start, end, step.text);
      // The model selects the range and replaces it, as editOf predicted.
      model_.select(from, to);
      model_.replaceSelection(step.kind == Step::Kind::AccessibleDelete ? Items{} : inputItems(step.text));
      return std::nullopt;
    }
    case Step::Kind::Undo: {
      // Read before the call, since undoing changes what can be undone.
      const bool could = view_.canUndo();
      view_.undo(step.key == Qt::Key_Z);
      return undoOrRedo(true, could, rule);
    }
    case Step::Kind::Redo: {
      const bool could = view_.canRedo();
      view_.redo();
      return undoOrRedo(false, could, rule);
    }
  }
  return std::nullopt;
}

// Sends the key to the widget, then mirrors its effect in the model from the caret and the view's
// unit count as they were before the key. Returns a message for a key the model does not handle,
// or when Ctrl+Backspace or Ctrl+Delete leaves the view where the model cannot map it to items.
std::optional<std::string> ScriptRunner::key(const Step& step, CaretRule& rule) {
  const bool shift = step.modifiers.testFlag(Qt::ShiftModifier);
  const bool control = step.modifiers.testFlag(Qt::ControlModifier);
  const std::size_t caret = model_.caret();
  // Taken before the key so that Ctrl+Delete can tell how many units went.
  const std::size_t oldUnits = static_cast<std::size_t>(view_.heldText().size());
  QTest::keyClick(&view_.widget(), step.key, step.modifiers);

  switch (step.key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = step.key == Qt::Key_Left;
      if (control) {
        // Word moves are the view's to make, so the caret is adopted.
        rule = CaretRule::Adopted;
      } else if (model_.hasSelection() && !shift) {
        // A plain arrow over a selection collapses it to its start or end instead of moving one
        // item.
        model_.moveCaret(left ? model_.selectionStart() : model_.selectionEnd(), false);
      } else if (left) {
        model_.moveCaret(caret > 0 ? caret - 1 : 0, shift);
      } else {
        model_.moveCaret(std::min(caret + 1, model_.size()), shift);
      }
      return std::nullopt;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool home = step.key == Qt::Key_Home;
      if (control) {
        // Ctrl+Home and Ctrl+End go to the first or last place, extending the selection with
        // Shift.
        model_.moveCaret(home ? 0 : model_.size(), shift);
      } else {
        // Where a line as seen starts or ends is the layout's to say (a short
        // line with a wave dash or an emoji can wrap): the caret must stay
        // within its line of the text.
        rule = CaretRule::Adopted;
        caretLine_ = {model_.lineStart(caret), model_.lineEnd(caret)};
      }
      return std::nullopt;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Vertical and page moves follow the layout, so the caret is adopted.
      rule = CaretRule::Adopted;
      return std::nullopt;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
      const bool back = step.key == Qt::Key_Backspace;
      if (model_.hasSelection()) {
        model_.remove(model_.selectionStart(), model_.selectionEnd());
      } else if (!control) {
        if (back && caret > 0) model_.remove(caret - 1, caret);
        if (!back && caret < model_.size()) model_.remove(caret, caret + 1);
      } else if (back) {
        // Where a word starts is the view's to say: what went is what
        // lies between where the caret stood and where it stands now, and
        // nothing before it has moved.
        const auto start = view_.caretNow();
        // Fails when the view's caret no longer falls on an item boundary, or has moved past where
        // it stood.
        if (!start || *start > caret) return "Ctrl+Backspace left the caret inside a character or after it stood";
        model_.remove(*start, caret);
      } else {
        // As far as the word's end: as many units as the text lost.
        const std::size_t units = static_cast<std::size_t>(view_.heldText().size());
        // The caret's unit plus the units lost, mapped back to an item; e.g. the caret at unit 4
        // and the text going from 10 to 7 units give unit 7. A text that grew counts as losing
        // nothing.
        const auto end = itemOfUnit(unitOfItem(caret) + (oldUnits - std::min(oldUnits, units)));
        if (!end) return "Ctrl+Delete removed part of a character";
        model_.remove(caret, *end);
      }
      return std::nullopt;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      model_.replaceSelection({Item::lineBreak()});
      return std::nullopt;
    case Qt::Key_A:
      model_.select(0, model_.size());
      return std::nullopt;
    case Qt::Key_C:
    case Qt::Key_X:
      // Copy and cut both check the clipboard; a cut then removes the selection from the model.
      return copyCheck(step.key == Qt::Key_X);
    case Qt::Key_V:
      model_.replaceSelection(inputItems(clipboard_));
      return std::nullopt;
    default:
      // The key has already reached the widget by now; only the model could not follow it.
      return "the script has a key the model does not know: " + describe(step);
  }
}

// Checks the system clipboard after Ctrl+C or Ctrl+X: with no selection it must still hold
// clipboard_, and with one it must hold exactly the selected items as units. On success the copied
// text becomes clipboard_ for Ctrl+V, and a cut removes the selection from the model.
std::optional<std::string> ScriptRunner::copyCheck(bool cut) {
  const QString copied = QApplication::clipboard()->text();
  if (!model_.hasSelection()) {
    if (copied != clipboard_) return "a copy without a selection changed the clipboard to " + describeText(copied, 0);
    return std::nullopt;
  }
  const std::size_t start = model_.selectionStart();
  const std::size_t end = model_.selectionEnd();
  if (!holdsExactly(model_.items(), start, end, copied)) {
    // at - start places the marker within the selected slice, which starts at 0 in the message.
    const std::size_t at = firstDifference(model_.items(), start, end, copied);
    return "the clipboard holds " + describeText(copied, 0) + "\n  the model copies " +
           describe(Items(model_.items().begin() + static_cast<std::ptrdiff_t>(start),
                          model_.items().begin() + static_cast<std::ptrdiff_t>(end)),
                    at - start);
  }
  clipboard_ = copied;
  if (cut) model_.remove(start, end);
  return std::nullopt;
}

// Reads the view after an undo or redo and finds which history entry it matches; on success it
// moves now_ there and restores the model's items and caret from the history.
std::optional<std::string> ScriptRunner::undoOrRedo(bool undo, bool could, CaretRule& rule) {
  readReal();
  const std::size_t held = now_;
  if (agreesWith(model_.items())) {
    // A step of the view's own history may change nothing the model
    // sees (a paste of the same text over it), and puts the caret where
    // that step had it; but a view with nothing to undo while the model's
    // history holds texts has lost them.
    rule = CaretRule::Adopted;
    // Unchanged text passes for a redo, when the view had something to undo, or when the history
    // is at its first entry.
    if (held == 0 || could || !undo) return std::nullopt;
    return "undo had nothing to do, though the history holds " + std::to_string(held) + " texts to go back to";
  }
  // The nearest text of the history that agrees is where it went; the
  // snapshots it passed over must be one step, and it must not stop inside
  // a run that is one step.
  std::optional<std::size_t> found;
  if (undo) {
    // Walks back from now_ - 1 to 0; the k-- > 0 test stops at 0 without wrapping the unsigned
    // index.
    for (std::size_t k = held; k-- > 0;) {
      if (agreesWith(history_[k].items)) {
        found = k;
        break;
      }
    }
  } else {
    for (std::size_t k = held + 1; k < history_.size(); ++k) {
      if (agreesWith(history_[k].items)) {
        found = k;
        break;
      }
    }
  }
  if (!found) {
    std::string message = std::string(undo ? "undo" : "redo") + " gave a text that the history never held";
    // An undo at the first entry has no earlier text to set beside the view's.
    if (held == 0 && undo) return message + ": " + describeText(realText_, 0);
    // Beside the text it should most likely have given.
    const Items& nearest = history_[undo ? held - 1 : std::min(held + 1, history_.size() - 1)].items;
    const std::size_t at = firstDifference(nearest, 0, nearest.size(), realText_);
    std::size_t unit = 0;
    // The unit where the first differing item starts places the marker in the view's text.
    for (std::size_t i = 0; i < at; ++i) unit += unitsOf(nearest[i]);
    return message + ":\n  view:      " + describeText(realText_, unit) + "\n  last text: " + describe(nearest, at);
  }
  // e.g. an undo from now_ 5 that lands on 2 spans snapshots 3 to 5; a redo from 2 that lands on 4
  // spans 3 to 4.
  const std::size_t first = undo ? *found + 1 : held + 1;  // the first snapshot of the step
  const std::size_t last = undo ? held : *found;           // and its last
  // The step's first snapshot had to join the one before it, so the step began inside a run.
  if (history_[first].mustJoin) {
    return std::string(undo ? "undo" : "redo") + " stopped inside a run of Backspaces or of Deletes, at item " +
           std::to_string(history_[first].caretBefore) + "\n  items: " + describe(model_.items(), model_.caret());
  }
  // Nor may the snapshot just after the step's last be one that had to join it.
  if (last + 1 < history_.size() && history_[last + 1].mustJoin) {
    return std::string(undo ? "undo" : "redo") + " took back part of a run of Backspaces or of Deletes" +
           "\n  items: " + describe(model_.items(), model_.caret());
  }
  // Every snapshot after the step's first must have been allowed to join the one before it.
  for (std::size_t j = first + 1; j <= last; ++j) {
    if (!history_[j].mustJoin && !history_[j].mayJoin) {
      return std::string(undo ? "undo" : "redo") + " took " + std::to_string(last - first + 1) +
             " edits as one step, though edit " + std::to_string(j - first + 1) + " of them starts a step of its own" +
             "\n  items: " + describe(model_.items(), model_.caret());
    }
  }
  now_ = *found;
  model_.restore(history_[now_].items);
  // Undo puts the caret where it stood before the step, redo after what the
  // step wrote; nothing is selected after either.
  const std::size_t caret = undo ? history_[first].caretBefore : history_[last].madeEnd;
  model_.select(caret, caret);
  return std::nullopt;
}

// Reads the view's text, held bytes and save for the comparisons; a save the view refuses is kept
// as its reason, line, column and code point instead of bytes. realSave_ is cleared first so a
// refusal keeps no bytes from an earlier save.
void ScriptRunner::readReal() {
  realText_ = view_.heldText();
  realBytes_ = view_.heldBytes();
  realSave_ = RealSave{};
  try {
    realSave_.bytes = view_.cp932Text();
  } catch (const UnencodableCharacter& e) {
    realSave_.refused = true;
    realSave_.reason = e.reason();
    realSave_.line = e.line();
    realSave_.column = e.column();
    realSave_.codePoint = e.codePoint();
  }
}

// True when the view's save is what expectedSave predicts for items: the same bytes, or a refusal
// with the same reason, line and column, and the same code point when the refused item is a
// character.
bool ScriptRunner::savesAs(const Items& items) const {
  const Save expected = expectedSave(items);
  if (expected.refusal.has_value() != realSave_.refused) return false;
  if (!expected.refusal) return expected.bytes == realSave_.bytes;
  const Refusal& refusal = *expected.refusal;
  const Item& item = items[refusal.item];
  return refusal.reason == realSave_.reason && refusal.line == realSave_.line &&
         refusal.column == realSave_.column &&
         (item.kind != Item::Kind::Character || item.value == realSave_.codePoint);
}

// Whether the view's last read state could be items: text, held bytes and save all match;
// undoOrRedo uses it to find the history entry an undo or redo reached.
bool ScriptRunner::agreesWith(const Items& items) const {
  return holdsExactly(items, 0, items.size(), realText_) && realBytes_ == heldBytesOf(items) &&
         savesAs(items);
}

std::optional<std::string> ScriptRunner::compareText() {
  const Items& items = model_.items();
  // A text that reads alike may still hold different bytes, so the held bytes are compared next.
  if (holdsExactly(items, 0, items.size(), realText_)) {
    const std::string expected = heldBytesOf(items);
    if (realBytes_ == expected) return std::nullopt;
    // The four-iterator mismatch also stops where the shorter side ends, so bytes of different
    // lengths are compared safely.
    const auto differ = std::mismatch(realBytes_.begin(), realBytes_.end(), expected.begin(), expected.end());
    return "the bytes held differ from byte " + std::to_string(differ.first - realBytes_.begin()) +
           " on, where the text reads alike:\n  model: " + describe(items, 0);
  }
  const std::size_t at = firstDifference(items, 0, items.size(), realText_);
  return "the text differs from item " + std::to_string(at) + " on:\n  view:      " +
         describeText(realText_, at < units_.starts.size() ? units_.starts[at] : realText_.size()) +
         "\n  model:     " + describe(items, at);
}

// Reports how the save differs: each side as refused with reason, line and column, or as a byte
// count and 24 bytes of hex starting 8 before the first differing byte; e.g. a first difference at
// byte 20 shows bytes 12 to 35 of both. The items are shown near the item the model refuses, if it
// refuses one.
std::optional<std::string> ScriptRunner::compareSave() {
  if (savesAs(model_.items())) return std::nullopt;
  const Save expected = expectedSave(model_.items());
  std::string message = "the save differs:\n  view:      ";
  std::size_t near = 0;
  if (expected.refusal) near = expected.refusal->item;
  if (realSave_.refused) {
    message += "refused, " + reasonName(realSave_.reason) + " at line " + std::to_string(realSave_.line) +
               " column " + std::to_string(realSave_.column);
  } else {
    std::size_t differ = 0;
    while (differ < realSave_.bytes.size() && differ < expected.bytes.size() &&
           realSave_.bytes[differ] == expected.bytes[differ]) {
      ++differ;
    }
    const std::size_t from = differ > 8 ? differ - 8 : 0;
    message += "writes " + std::to_string(realSave_.bytes.size()) + " bytes, from byte " + std::to_string(from) +
               ": " + hex(realSave_.bytes, from, 24);
    if (!expected.refusal) {
      message += "\n  model:     writes " + std::to_string(expected.bytes.size()) + " bytes, from byte " +
                 std::to_string(from) + ": " + hex(expected.bytes, from, 24);
    }
  }
  if (expected.refusal) {
    message += "\n  model:     refused, " + reasonName(expected.refusal->reason) + " at line " +
               std::to_string(expected.refusal->line) + " column " + std::to_string(expected.refusal->column);
  }
  return message + "\n  items: " + describe(model_.items(), near);
}

// The view reports its anchor and caret as items, or a message when it cannot.
std::optional<std::string> ScriptRunner::caretItems(std::size_t& anchor, std::size_t& caret) const {
  return view_.selection(anchor, caret);
}

std::optional<std::string> ScriptRunner::takeCaret() {
  std::size_t anchor = 0;
  std::size_t caret = 0;
  if (auto failed = caretItems(anchor, caret)) return failed;
  model_.select(anchor, caret);
  return std::nullopt;
}

std::optional<std::string> ScriptRunner::compareCaret() {
  std::size_t anchor = 0;
  std::size_t caret = 0;
  if (auto failed = caretItems(anchor, caret)) return failed;
  if (anchor == model_.anchor() && caret == model_.caret()) return std::nullopt;
  return "the cursor is at item " + std::to_string(caret) + " (anchor " + std::to_string(anchor) +
         "), the model's at " + std::to_string(model_.caret()) + " (anchor " + std::to_string(model_.anchor()) +
         ")\n  items: " + describe(model_.items(), model_.caret());
}

// Checks the view's unit index, which run rebuilt through view_.index, against the model's starts:
// first the total, then the offsets of the items a third and two thirds of the way along and at
// the end; e.g. with 9 items, items 3, 6 and 9.
std::optional<std::string> ScriptRunner::compareUnitIndex() {
  const std::size_t units = units_.starts.back();
  if (const std::size_t counted = view_.indexedUnits(); counted != units) {
    return "the unit index counts " + std::to_string(counted) + " units, the model " + std::to_string(units);
  }
  // Places either side of where the steps edit, read through the marks an
  // edit moved or dropped.
  const std::size_t items = units_.starts.size() - 1;
  for (const std::size_t item : {items / 3, 2 * items / 3, items}) {
    if (const std::size_t offset = view_.indexedOffset(item); offset != units_.starts[item]) {
      return "the unit index puts item " + std::to_string(item) + " at unit " + std::to_string(offset) +
             ", the model at " + std::to_string(units_.starts[item]) + "\n  items: " + describe(model_.items(), item);
    }
  }
  return std::nullopt;
}

}  // namespace sorv::model
