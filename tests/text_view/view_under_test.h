// The text view under the edit model test: what the script runner does to
// it, and how it reads it back. Its places are TextPoints (a byte, and how
// many characters without a code standing there come before), worked out
// from the model's items.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit_model.h"
#include "text_model/uncoded_characters.h"
#include "text_model/unit_index.h"

class QWidget;

namespace sorv {
class TextView;
}

namespace sorv::model {

// A place in the text, chosen when the step runs against the items there.
// Item: an item index, taken modulo the items there are, plus one.
// PieceEnd: near where the view may end a piece of a long line, the first
// of those places taken modulo how many there are, moved by `delta` items.
// KeptByte: beside a kept byte (where seams stand), taken modulo the kept
// bytes there are, moved by `delta` items; with none, as Item.
struct Pick {
  enum class Mode : std::uint8_t { Item, PieceEnd, KeptByte };
  Mode mode = Mode::Item;
  std::uint32_t value = 0;
  int delta = 0;
};

// The model's items and where each starts in units of the text the view
// gives other programs (one unit a line break or a kept byte, two a
// character past U+FFFF), with one more for the end.
struct ItemUnits {
  const Items* items = nullptr;
  std::vector<std::size_t> starts;
};

class ViewUnderTest {
 public:
  // Follows the view's changes with a unit index of its own over the view's
  // document, as assistive technology follows them while it is active.
  explicit ViewUnderTest(TextView& view);

  // Where keys, typed text and input method events go.
  QWidget& widget();
  void load(const std::string& bytes);
  // As the view gives text to other programs: a line break as LF, a kept
  // byte or a lone CR or LF as U+FFFD. What kept bytes they are is left to
  // the comparison of the bytes.
  QString heldText();
  // The bytes a save writes; throws UnencodableCharacter when it refuses.
  std::string cp932Text();
  // The bytes it holds whatever a save would say, characters without a code
  // left out: these tell a kept byte from a character without a code that
  // heldText shows alike.
  std::string heldBytes();

  // Told the model's items after every step that agreed, and at the start:
  // the places below are read against them.
  void index(const ItemUnits& units);
  std::size_t itemOf(const Pick& pick) const;
  // Selects from item `anchor` to item `caret`.
  void select(std::size_t anchor, std::size_t caret);
  bool hasSelection();
  // The anchor and caret as items, or what is wrong with them.
  std::optional<std::string> selection(std::size_t& anchor, std::size_t& caret) const;
  // The caret as an item of the text indexed last, read again now: the text
  // before it must not have changed since.
  std::optional<std::size_t> caretNow() const;

  // `text` put on the clipboard, then pasted.
  void paste(const QString& text);
  // Whether the view's own history has a step to undo or redo.
  bool canUndo();
  bool canRedo();
  // Undo by Ctrl+Z or by the view's own call; redo by Ctrl+Y.
  void undo(bool byKey);
  void redo();
  // The offset the accessibility interface takes for the place before item
  // `item`: in units of heldText.
  int accessibleOffset(std::size_t item) const;
  // The first rule of its document, or of the unit index kept in step with
  // the view's changes, that does not hold, checked whole after every step.
  std::optional<std::string> brokenRule();
  // The units of the whole text as the unit index kept in step counts them.
  std::size_t indexedUnits() { return unitIndex_.size(); }
  // The offset it gives the place before item `item` of the items indexed last.
  std::size_t indexedOffset(std::size_t item) { return unitIndex_.offsetOf(places_[item]); }

  // The place before item `item` of the items indexed last.
  TextPoint placeOf(std::size_t item) const { return places_[item]; }

 private:
  std::size_t bytesOf(const Item& item) const;
  std::optional<std::size_t> itemAt(TextPoint place) const;

  TextView& view_;
  ItemUnits units_;
  std::vector<TextPoint> places_;  // before each item, and the end
  // Items near which a long line's pieces may end (see kPieceItems in the
  // .cpp), and the kept bytes, of the items indexed last.
  std::vector<std::size_t> pieceEnds_;
  std::vector<std::size_t> keptBytes_;
  // Told every change the view tells (TextView::replaced), never cleared:
  // the places it has counted must move with each edit.
  UnitIndex unitIndex_;
  QObject receiver_;  // its connection goes with it
};

}  // namespace sorv::model
