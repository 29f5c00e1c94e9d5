// The own text view under the edit model test. It has no blocks: its places
// are TextPoints (a byte, and how many characters without a code standing
// there come before), worked out from the model's items, and a pick of a
// block takes a stretch of a line instead (see itemOf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text_area_under_test.h"
#include "text_model/uncoded_characters.h"

namespace sorv {
class TextView;
}

namespace sorv::model {

class TextViewUnderTest : public TextAreaUnderTest {
 public:
  explicit TextViewUnderTest(TextView& view) : view_(view) {}

  QWidget& widget() override;
  void load(const std::string& bytes) override;
  // As the view gives text to other programs: a line break as LF, a kept
  // byte or a lone CR or LF as U+FFFD. What kept bytes they are is left to
  // the comparison of the save.
  QString heldText() override;
  bool copiedForm() const override { return true; }
  bool holdsBytes() const override { return true; }
  std::string cp932Text() override;
  std::string heldBytes() override;
  void index(const ItemUnits& units) override;
  std::size_t itemOf(const Pick& pick) override;
  void select(std::size_t anchor, bool anchorAfter, std::size_t caret, bool caretAfter) override;
  bool hasSelection() override;
  std::optional<std::string> selection(std::size_t& anchor, std::size_t& caret) override;
  std::optional<std::size_t> caretNow() override;
  void paste(const QString& text) override;
  bool canUndo() override;
  bool canRedo() override;
  void undo(bool byKey) override;
  void redo() override;
  // In units of the text the view gives other programs (heldText).
  int accessibleOffset(std::size_t item, bool afterBreak) override;
  std::optional<std::string> brokenRule() override;

  // The place before item `item` of the items indexed last.
  TextPoint placeOf(std::size_t item) const { return places_[item]; }

 private:
  std::size_t bytesOf(const Item& item);
  std::optional<std::size_t> itemAt(TextPoint place) const;

  TextView& view_;
  ItemUnits units_;
  std::vector<TextPoint> places_;  // before each item, and the end
  // Items that start a stretch of a line, as a block of today's text area
  // starts: a line's first, and the first past every kStretchBytes of it.
  std::vector<std::size_t> stretches_;
  std::unordered_map<char32_t, std::uint8_t> characterBytes_;
};

}  // namespace sorv::model
