/*
 * Keeps the characters without a code as byte offsets in ascending order, several allowed at one
 * offset, and moves them with each byte edit. A TextPoint names a byte and how many of the
 * characters standing at that byte lie before it.
 */
#include "text_model/uncoded_characters.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace sorv {

std::size_t UncodedCharacters::indexOf(TextPoint point) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), point.byte,
                                   [](const UncodedCharacter& entry, std::size_t byte) { return entry.offset < byte; });
  const auto index = static_cast<std::size_t>(at - entries_.begin());
  // Example: with entries at offsets 3, 3 and 7, the point {3,2} gives index 0 and returns 2. The
  // point {3,3} finds entries[2] at 7, not 3, and throws.
  if (index + point.uncoded > entries_.size() ||
      (point.uncoded > 0 && entries_[index + point.uncoded - 1].offset != point.byte)) {
    throw std::out_of_range("UncodedCharacters: fewer characters stand at the place than it names");
  }
  return index + point.uncoded;
}

std::vector<UncodedCharacter> UncodedCharacters::replace(TextPoint from, TextPoint to, std::size_t insertedBytes,
                                                         const std::vector<UncodedCharacter>& inserted) {
  const std::size_t first = indexOf(from);
  const std::size_t last = indexOf(to);
  if (to.byte < from.byte || last < first) throw std::out_of_range("UncodedCharacters: a range ends before it starts");
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    if (inserted[i].offset > insertedBytes || (i > 0 && inserted[i].offset < inserted[i - 1].offset)) {
      throw std::out_of_range("UncodedCharacters: an inserted character stands outside its bytes or out of order");
    }
  }
  std::vector<UncodedCharacter> erased(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                                       entries_.begin() + static_cast<std::ptrdiff_t>(last));
  // Erased entries are given back with offsets relative to from.byte.
  for (UncodedCharacter& entry : erased) entry.offset -= from.byte;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                 entries_.begin() + static_cast<std::ptrdiff_t>(last));
  for (auto entry = entries_.begin() + static_cast<std::ptrdiff_t>(first); entry != entries_.end(); ++entry) {
    // An entry after the range has offset >= to.byte, so subtracting to.byte first cannot wrap.
    // Example: offset 10, from 4, to 6 and 3 bytes inserted gives 11.
    entry->offset = entry->offset - to.byte + from.byte + insertedBytes;
  }
  std::vector<UncodedCharacter> placed = inserted;
  for (UncodedCharacter& entry : placed) entry.offset += from.byte;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(first), placed.begin(), placed.end());
  return erased;
}

TextPoint pointAfter(TextPoint at, std::size_t bytes, const std::vector<UncodedCharacter>& uncoded) {
  // The uncoded count of `at` survives only when no bytes are passed. Each given character at
  // offset == bytes, the very end, adds one. Example: at {5,1}, 3 bytes and entries at 1 and 3
  // give {8,1}.
  TextPoint end{at.byte + bytes, bytes == 0 ? at.uncoded : 0};
  for (const UncodedCharacter& entry : uncoded) {
    if (entry.offset == bytes) ++end.uncoded;
  }
  return end;
}

}  // namespace sorv
