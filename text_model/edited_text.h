// The text an editor edits: code page 932 bytes, and the characters without
// a code the user brought in, changed by one kind of edit that the edit
// history can record and reverse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/unencodable_character.h"
#include "text_model/chunked_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// Bytes, and characters without a code among them (offsets from the span's start).
struct TextSpan {
  std::string bytes;
  std::vector<UncodedCharacter> uncoded;
  bool empty() const { return bytes.empty() && uncoded.empty(); }
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// `erased` stood at `at` and `inserted` stands there now.
struct Edit {
  TextPoint at;
  TextSpan erased;
  TextSpan inserted;
};

class EditedText {
 public:
  explicit EditedText(std::size_t loadChunkBytes = ChunkedText::kLoadChunkBytes) : bytes_(loadChunkBytes) {}

  // Adds file bytes at the end, as a load reads them.
  void append(std::string_view bytes) { bytes_.append(bytes); }

  const ChunkedText& bytes() const { return bytes_; }
  const UncodedCharacters& uncoded() const { return uncoded_; }

  // Puts `inserted` in the place of what lies between `from` and `to`, and
  // says what was done. Throws std::out_of_range, and changes nothing, for a
  // place outside the text.
  Edit replace(TextPoint from, TextPoint to, TextSpan inserted);
  // Does `edit` again (forward) or takes it back; gives the place after what
  // now stands there, where the caret shows it.
  TextPoint redo(const Edit& edit);
  TextPoint undo(const Edit& edit);

  // The first character without a code, as the error a save raises for it:
  // its line and its column in characters of the line as shown, both from 1.
  // None when there is none, which is the whole answer to whether a save
  // must refuse.
  std::optional<UnencodableCharacter> firstUncoded() const;

 private:
  ChunkedText bytes_;
  UncodedCharacters uncoded_;
};

}  // namespace sorv
