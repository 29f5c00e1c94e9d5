// A plain reference model of the text view's text, written only for the
// differential test: the text is a sequence of items (a character, a byte
// kept from the file, or a line break), the caret and the selection are item
// indices, and a save is worked out from the items alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/window_ops.h"

namespace sorv::model {

struct Item {
  enum class Kind : std::uint8_t { Character, KeptByte, LineBreak };
  Kind kind = Kind::Character;
  char32_t value = 0;  // the code point, or the kept byte; 0 for a line break

  static Item character(char32_t codePoint) { return {Kind::Character, codePoint}; }
  static Item kept(unsigned char byte) { return {Kind::KeptByte, byte}; }
  static Item lineBreak() { return {Kind::LineBreak, 0}; }
  bool operator==(const Item&) const = default;
};

using Items = std::vector<Item>;

// The items a load of `bytes` gives: CR LF is one line break, a lone CR or LF
// a kept byte, and each byte of a character the code page leaves unassigned
// (a lead byte and the trail byte it takes, or a lone lead byte) a kept byte.
Items itemsOfFile(std::string_view bytes);

// The items of text the user brings in (typed, pasted, committed by an input
// method, inserted by assistive technology): CR LF, CR, LF, U+2028 and U+2029
// start lines, and a stand-in of a byte is U+FFFD, never a byte.
Items itemsOfInput(std::u16string_view text);

// `items` as the view, which holds only code page 932 bytes, reads them back:
// a character with a code as the character its bytes read as (U+2212 as
// U+FF0D, U+301C as U+FF5E), anything else as it is.
Items readBackFromBytes(Items items);

// The bytes code page 932 has for `character`, or nothing when it has no
// code for it.
std::optional<std::string> bytesOfCharacter(char32_t character);

// How many UTF-16 units the view gives other programs for `item`.
std::size_t unitsOf(const Item& item);

// Why and where a save is refused.
struct Refusal {
  UnencodableCharacter::Reason reason;
  std::size_t line;    // from 1, counted in line breaks only
  std::size_t column;  // from 1, in items
  std::size_t item;    // the refused item's index
};

// What a save of `items` must give: the bytes, or a refusal. A save is
// refused at the first character code page 932 cannot hold, or where the
// written bytes would first read back as other items (two kept bytes, or a
// kept byte and a character, forming another character; a kept CR before a
// kept LF; a kept byte that alone reads as a character), naming the
// character involved, else the first kept byte.
struct Save {
  std::string bytes;
  std::optional<Refusal> refusal;
};
Save expectedSave(const Items& items);

// The bytes the view, holding code page 932 bytes, holds for `items`,
// whatever a save would say of them: a character without a code takes none.
std::string heldBytesOf(const Items& items);

// The text, its caret and its selection.
class TextModel {
 public:
  void load(std::string_view bytes);

  const Items& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  std::size_t anchor() const { return anchor_; }
  std::size_t caret() const { return caret_; }
  std::size_t selectionStart() const { return std::min(anchor_, caret_); }
  std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
  bool hasSelection() const { return anchor_ != caret_; }

  void select(std::size_t anchor, std::size_t caret);
  void moveCaret(std::size_t caret, bool keepAnchor);
  // Writes `items` over the selection; the caret follows them.
  void replaceSelection(const Items& items);
  // Removes [from, to); the caret and anchor stand at `from`.
  void remove(std::size_t from, std::size_t to);
  // Puts back a whole text, as an undo does; the caret is set afterwards.
  void restore(const Items& items);

  // The first item of the line that holds `index`, and the index of its end.
  std::size_t lineStart(std::size_t index) const;
  std::size_t lineEnd(std::size_t index) const;

  // What a copy of the selection must put on the clipboard: a kept byte as
  // U+FFFD, a line break as LF.
  std::u16string selectedCopy() const;

 private:
  Items items_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
};

// The items as text for a failure message: characters as they are, kept
// bytes as <XX>, line breaks as ⏎, a long text shortened around `near`,
// which ▶ marks.
std::string describe(const Items& items, std::size_t near);

}  // namespace sorv::model
