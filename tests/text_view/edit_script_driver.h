// Drives the text view and the reference model with the same steps and
// tells where they first disagree: in the bytes a save writes (or its
// refusal), in the text, on the clipboard, or in where the caret stands.
#pragma once

#include <QString>
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit_model.h"
#include "view_under_test.h"
#include "shared/window_ops.h"

namespace sorv::model {

struct Step {
  enum class Kind : std::uint8_t {
    Load,         // setCp932Text(bytes)
    Key,          // QTest::keyClick(key, modifiers)
    Type,         // a key press that brings `text`
    Select,       // the cursor put at `to` with its anchor at `from`
    Paste,        // `text` put on the clipboard, then pasted
    Commit,       // an input method commits `text`
    AccessibleDelete,
    AccessibleInsert,   // `text` at `from`
    AccessibleReplace,  // `text` over [from, to)
    Undo,
    Redo,
  };
  Kind kind = Kind::Key;
  std::string bytes;
  QString text;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  Pick from;
  Pick to;
};

// What an edit does to the model's items: writes `items` over [from, to).
struct TextEdit {
  std::size_t from = 0;
  std::size_t to = 0;
  Items items;
};

// One line about `step`, for a failure message.
std::string describe(const Step& step);

class ScriptRunner {
 public:
  // The view should be shown, so that keys that move by what is seen
  // (Up, Down, Home, End, PageUp, PageDown) act on a laid out text.
  explicit ScriptRunner(ViewUnderTest& view);

  // Runs `step` on the view and on the model, then compares them.
  // Returns what disagreed, or nothing.
  std::optional<std::string> run(const Step& step);

  // Whether the accessibility interface offered editable text; its steps are
  // skipped when it did not.
  bool accessibleEditing() const;

  const TextModel& model() const { return model_; }
  // The edit `step` makes of the model's text, for a step that edits where
  // the model alone can tell (typing, a paste, Enter, a plain Backspace or
  // Delete, a cut, an input method's commit, assistive technology); nothing
  // for any other.
  std::optional<TextEdit> editOf(const Step& step);

 private:
  // What the view holds after a step, read once.
  struct RealSave {
    std::string bytes;
    bool refused = false;
    UnencodableCharacter::Reason reason = UnencodableCharacter::Reason::NotInCodePage;
    std::size_t line = 0;
    std::size_t column = 0;
    std::uint32_t codePoint = 0;
  };
  // Whether the model knows where a step leaves the caret, or takes it from
  // the view (a key that moves by what is seen or by words, an undo of a
  // step the model did not see).
  enum class CaretRule : std::uint8_t { Predicted, Adopted };

  // What the view makes of `text` brought in.
  Items inputItems(const QString& text) const;
  void indexItems();
  void readReal();
  std::size_t unitOfItem(std::size_t item) const;
  std::optional<std::size_t> itemOfUnit(std::size_t unit) const;

  std::optional<std::string> act(const Step& step, CaretRule& rule);
  std::optional<std::string> key(const Step& step, CaretRule& rule);
  // `could`: whether the view said it could before it was asked.
  std::optional<std::string> undoOrRedo(bool undo, bool could, CaretRule& rule);
  std::optional<std::string> copyCheck(bool cut);
  std::optional<std::string> caretItems(std::size_t& anchor, std::size_t& caret) const;
  std::optional<std::string> takeCaret();
  std::optional<std::string> compareCaret();
  std::optional<std::string> compareText();
  std::optional<std::string> compareSave();
  // The unit index kept in step with the view against the model's units.
  std::optional<std::string> compareUnitIndex();
  bool savesAs(const Items& items) const;
  bool agreesWith(const Items& items) const;

  ViewUnderTest& view_;
  TextModel model_;
  QString clipboard_;
  // A text the history held, with what the reference knows of the edit
  // that made it (none for the text loaded).
  struct Snapshot {
    Items items;
    std::size_t caretBefore = 0;  // where the caret stood before the edit: an undo puts it back there
    std::size_t madeEnd = 0;      // after what the edit wrote: where a redo puts the caret
    // A plain Backspace or Delete at the caret, or characters typed at it
    // with nothing selected, and the item where the erase began.
    enum class Run : std::uint8_t { None, Typing, Backspace, Delete } run = Run::None;
    std::size_t erasedFrom = 0;
    // One undo step with the edit before it: surely (a Backspace that ends
    // where the Backspace before began, a Delete where the Delete before
    // was), or perhaps (typing on where typing stopped, whose run the bytes
    // written may end).
    bool mustJoin = false;
    bool mayJoin = false;
  };
  // What the snapshot that `step` makes knows, from the model as it was
  // before the step: `edit` as editOf gave it, the caret, whether anything
  // was selected.
  Snapshot snapshotOf(const Step& step, const std::optional<TextEdit>& edit, std::size_t caretBefore,
                      bool selectedBefore) const;

  std::vector<Snapshot> history_;
  std::size_t now_ = 0;  // which snapshot the text is
  // An edit the view made that changed nothing the model sees (a paste of
  // what was selected) may stand between two steps: the next edit need
  // not join the one before it.
  bool unseenEdit_ = false;
  // The line, first item and end, that Home or End must leave the caret in.
  std::optional<std::pair<std::size_t, std::size_t>> caretLine_;
  ItemUnits units_;  // of the model's items
  QString realText_;
  std::string realBytes_;
  RealSave realSave_;
};

}  // namespace sorv::model
