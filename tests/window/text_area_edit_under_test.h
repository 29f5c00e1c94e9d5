// Today's text area under the edit model test: a document of blocks, a long
// line broken into blocks that continue it, kept bytes as private-use
// stand-ins.
#pragma once

#include <cstddef>
#include <vector>

#include "text_area_under_test.h"

namespace sorv {
class TextAreaEdit;
}

namespace sorv::model {

class TextAreaEditUnderTest : public TextAreaUnderTest {
 public:
  explicit TextAreaEditUnderTest(TextAreaEdit& area) : area_(area) {}

  QWidget& widget() override;
  void load(const std::string& bytes) override;
  QString heldText() override;
  bool copiedForm() const override { return false; }
  bool holdsBytes() const override { return false; }
  std::string cp932Text() override;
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
  int accessibleOffset(std::size_t item, bool afterBreak) override;

 private:
  struct BlockSpan {
    int position;
    std::size_t unitStart;
    int length;
    bool continues;
  };

  void readBlocks();
  std::optional<std::size_t> itemOfUnit(std::size_t unit) const;
  int positionOfUnit(std::size_t unit, bool afterBreak) const;
  std::size_t unitAtPosition(int position) const;
  int positionOfItem(std::size_t item, bool afterBreak) const;

  TextAreaEdit& area_;
  std::vector<BlockSpan> blocks_;
  std::vector<std::size_t> unitStarts_;  // of each model item, and one past the last
};

}  // namespace sorv::model
