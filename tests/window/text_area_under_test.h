// What the edit model test does to a text area, and how it reads one back,
// apart from the runner that picks the steps (the text view's side is
// TextViewUnderTest).
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text_area_model.h"

namespace sorv::model {

// A place in the text, chosen when the step runs: an item index (taken modulo
// the items there are, plus one), or a unit offset from the start of a block
// of the text area's document, where long lines break. Where a place is also
// the break between a block and the one continuing its line, `afterBreak`
// takes the position at the start of the later block. A text area without
// blocks reads a block as a stretch of a line (see TextViewUnderTest).
struct Pick {
  enum class Mode : std::uint8_t { Item, Block };
  Mode mode = Mode::Item;
  std::uint32_t value = 0;
  int delta = 0;  // units from the block's start, for Mode::Block
  bool afterBreak = false;
};

// The model's items and where each starts in units of the text a text area
// holds (one unit a line break or a kept byte, two a character past U+FFFF),
// with one more for the end.
struct ItemUnits {
  const Items* items = nullptr;
  std::vector<std::size_t> starts;
};

class TextAreaUnderTest {
 public:
  virtual ~TextAreaUnderTest() = default;

  // Where keys, typed text and input method events go.
  virtual QWidget& widget() = 0;
  virtual void load(const std::string& bytes) = 0;
  // The whole text, a unit for each unit of the model's items: a line break
  // and a kept byte as the text area holds them (see copiedForm).
  virtual QString heldText() = 0;
  // Whether heldText gives a line break as LF and a kept byte as U+FFFD, as
  // a copy does, rather than as the document holds them.
  virtual bool copiedForm() const = 0;
  // Whether it holds only code page 932 bytes (and characters without a
  // code), so that what is typed reads back as readBackFromBytes says.
  virtual bool holdsBytes() const = 0;
  // The bytes a save writes; throws UnencodableCharacter when it refuses.
  virtual std::string cp932Text() = 0;
  // The bytes it holds whatever a save would say, characters without a
  // code left out: where a save is refused early, these still tell a kept
  // byte from a character without a code that heldText shows alike.
  virtual std::string heldBytes() = 0;

  // Told the model's items after every step that agreed, and at the start:
  // the places below are read against them.
  virtual void index(const ItemUnits& units) = 0;
  virtual std::size_t itemOf(const Pick& pick) = 0;
  // Selects from item `anchor` to item `caret`; `after` as Pick::afterBreak.
  virtual void select(std::size_t anchor, bool anchorAfter, std::size_t caret, bool caretAfter) = 0;
  virtual bool hasSelection() = 0;
  // The anchor and caret as items, or what is wrong with them.
  virtual std::optional<std::string> selection(std::size_t& anchor, std::size_t& caret) = 0;
  // The caret as an item of the text indexed last, read again now: the text
  // before it must not have changed since.
  virtual std::optional<std::size_t> caretNow() = 0;

  // `text` put on the clipboard, then pasted.
  virtual void paste(const QString& text) = 0;
  // Whether the text area's own history has a step to undo or redo.
  virtual bool canUndo() = 0;
  virtual bool canRedo() = 0;
  // Undo by Ctrl+Z or by the text area's own call; redo.
  virtual void undo(bool byKey) = 0;
  virtual void redo() = 0;
  // The offset the accessibility interface takes for the place before item
  // `item`.
  virtual int accessibleOffset(std::size_t item, bool afterBreak) = 0;
  // The first rule of its text that does not hold, checked whole after every step.
  virtual std::optional<std::string> brokenRule() = 0;
};

}  // namespace sorv::model
