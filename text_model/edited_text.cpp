#include "text_model/edited_text.h"

#include <stdexcept>
#include <utility>

#include "shared/char_code.h"

namespace sorv {

Edit EditedText::replace(TextPoint from, TextPoint to, TextSpan inserted) {
  if (from.byte > to.byte || to.byte > bytes_.size()) throw std::out_of_range("EditedText: range outside the text");
  Edit edit{from, {}, std::move(inserted)};
  // The list checks its places before it changes, so it goes first.
  edit.erased.uncoded = uncoded_.replace(from, to, edit.inserted.bytes.size(), edit.inserted.uncoded);
  edit.erased.bytes = bytes_.bytes(from.byte, to.byte);
  bytes_.erase(from.byte, to.byte);
  bytes_.insert(from.byte, edit.inserted.bytes);
  return edit;
}

TextPoint EditedText::redo(const Edit& edit) {
  replace(edit.at, pointAfter(edit.at, edit.erased.bytes.size(), edit.erased.uncoded), edit.inserted);
  return pointAfter(edit.at, edit.inserted.bytes.size(), edit.inserted.uncoded);
}

TextPoint EditedText::undo(const Edit& edit) {
  replace(edit.at, pointAfter(edit.at, edit.inserted.bytes.size(), edit.inserted.uncoded), edit.erased);
  return pointAfter(edit.at, edit.erased.bytes.size(), edit.erased.uncoded);
}

std::optional<UnencodableCharacter> EditedText::firstUncoded() const {
  if (uncoded_.count() == 0) return std::nullopt;
  const UncodedCharacter& first = uncoded_.entries().front();
  const std::size_t line = bytes_.lineOf(first.offset);
  // Nothing without a code stands before it, in its line or any other.
  const std::size_t column = characterCount(bytes_.bytes(bytes_.lineStart(line), first.offset)) + 1;
  return UnencodableCharacter(line + 1, column, static_cast<std::uint32_t>(first.character));
}

}  // namespace sorv
