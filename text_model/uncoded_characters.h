// Characters the user brought in that code page 932 has no code for: kept
// beside the bytes, taking none, until a save refuses them.
#pragma once

#include <cstddef>
#include <vector>

namespace sorv {

// A place in the text: a byte offset, and how many of the characters without
// a code standing at that offset come before it. Such characters take no
// bytes, so the offset alone cannot say whether the caret is before or after
// them; `uncoded` does.
struct TextPoint {
  std::size_t byte = 0;
  std::size_t uncoded = 0;
  // In text order: by byte, then by the characters without a code passed there.
  friend auto operator<=>(const TextPoint&, const TextPoint&) = default;
};

// A character without a code, standing before the byte at `offset` (and after
// any character listed before it at the same offset).
struct UncodedCharacter {
  std::size_t offset = 0;
  char32_t character = 0;
  friend bool operator==(const UncodedCharacter&, const UncodedCharacter&) = default;
};

// The characters without a code of a whole text, in text order, their offsets
// from the start of the text. One list rather than one per chunk of the bytes:
// the list is short (a save refuses the text while it is not empty), so an
// edit moving every entry after it costs less than keeping the chunks' lists
// in step with their splits and mends.
class UncodedCharacters {
 public:
  // How many there are: whether a save must refuse, without a look at the text.
  std::size_t count() const { return entries_.size(); }
  // In text order.
  const std::vector<UncodedCharacter>& entries() const { return entries_; }

  // The edit of the text that replaces what lies between `from` and `to`
  // (from before to) by `insertedBytes` bytes and the characters `inserted`,
  // whose offsets count from `from.byte` (at most insertedBytes, in order).
  // Entries after `to` move with their bytes. Gives back the entries that
  // stood between `from` and `to`, their offsets counted from `from.byte`.
  // Throws std::out_of_range for a point that names more characters than
  // stand at its offset or lies past `to`.
  std::vector<UncodedCharacter> replace(TextPoint from, TextPoint to, std::size_t insertedBytes,
                                        const std::vector<UncodedCharacter>& inserted);

 private:
  // The index in entries_ of the first entry after `point`.
  std::size_t indexOf(TextPoint point) const;

  std::vector<UncodedCharacter> entries_;
};

// The place after `bytes` bytes and the characters `uncoded` (offsets counted
// from `at.byte`, in order) put at `at`.
TextPoint pointAfter(TextPoint at, std::size_t bytes, const std::vector<UncodedCharacter>& uncoded);

}  // namespace sorv
