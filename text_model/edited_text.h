// The text an editor edits: code page 932 bytes, and the characters without
// a code the user brought in, changed by one kind of edit that the edit
// history can record and reverse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/unencodable_character.h"
#include "text_model/chunked_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// Bytes, and characters without a code among them (offsets from the span's
// start). `seams` are the offsets (0 to bytes.size(), in order) where two
// items stand side by side that, read together, would be read otherwise:
// a kept lead byte before a byte that could end a character, a lone CR
// before a lone LF. Reading starts afresh at a seam, so both stay as they
// were; a save refuses them, as the file would read back otherwise.
struct TextSpan {
  std::string bytes;
  std::vector<UncodedCharacter> uncoded;
  std::vector<std::size_t> seams;
  // The offsets (0 to bytes.size(), in order) of bytes held as kept bytes
  // whatever they would read as: a byte that was kept where it stood (the
  // second of a pair the code page leaves unassigned) and now stands where
  // it would read as a character, or take the byte after it into one.
  // Reading starts afresh at each and after it. bytes.size() names the
  // byte just past the span.
  std::vector<std::size_t> kept{};  // defaulted, so that a span may be written without it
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
  // A loaded text: its bytes, read as they stand.
  explicit EditedText(ChunkedText bytes) : bytes_(std::move(bytes)) {}

  // Adds file bytes at the end, as a load reads them.
  void append(std::string_view bytes) { bytes_.append(bytes); }

  const ChunkedText& bytes() const { return bytes_; }
  const UncodedCharacters& uncoded() const { return uncoded_; }
  // The offsets of the seams (see TextSpan), in order.
  const std::vector<std::size_t>& seams() const { return seams_; }
  // The offsets of the bytes held as kept bytes (see TextSpan), in order.
  const std::vector<std::size_t>& keptBytes() const { return kept_; }
  bool keptByteAt(std::size_t byte) const;
  // Whether the byte at `to`, a kept byte as the text reads now, would read
  // as another item if the text were read afresh from it without holding it
  // kept, as what an edit writes before it leaves it.
  bool keptByteReadsOtherwiseAlone(std::size_t to) const;
  // How many characters without a code stand at offset `byte`.
  std::size_t uncodedAt(std::size_t byte) const;
  // Where reading starts afresh strictly between `from` and `to`: a seam,
  // the offset of a character without a code, or either side of a byte held
  // kept. In order, each once.
  std::vector<std::size_t> restartsBetween(std::size_t from, std::size_t to) const;
  // What lies between `from` and `to` (from before to), with the seams
  // strictly inside it.
  TextSpan span(TextPoint from, TextPoint to) const;

  // Puts `inserted` in the place of what lies between `from` and `to`, and
  // says what was done. The seams from `from.byte` to `to.byte`, both ends
  // included, are taken out (and given back in the edit's `erased`), and
  // those of `inserted` put in: who edits decides the seams at both ends of
  // what it writes, as only it knows the items there. So too the bytes held
  // kept, the one at `to.byte` (the first after the edit) included. Throws
  // std::out_of_range, and changes nothing, for a place outside the text.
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
  // Why a save must refuse the text, if it must: the first in text order of
  // a character without a code and a seam whose items a reading of the
  // written bytes would take for others (JoinsRawByte, naming the character
  // there, else the kept byte before it). Looks only at the seams before the
  // first character without a code, and at the lines they stand in.
  std::optional<UnencodableCharacter> firstRefusal() const;

  // Throws std::logic_error naming the first rule of the bytes, the seams,
  // the bytes held kept and the characters without a code that does not
  // hold (text_invariants.cpp); slow, for checks.
  void checkInvariants() const;

 private:
  // One cut of a reading: a character (one or two bytes), a kept byte, a
  // pair the code page leaves unassigned (two kept bytes) or a CR LF.
  struct Cut {
    std::size_t start = 0;
    std::size_t length = 0;
    enum class Kind { Character, Kept, KeptPair, LineBreak } kind = Kind::Kept;
    char32_t codePoint = 0;  // for a character
  };
  // The cut of the text's own reading that starts at `at`, not past `limit`;
  // a byte held kept is a kept byte unless not `held`.
  Cut cutAt(std::size_t at, std::size_t limit, bool held = true) const;
  // The cut of the text's own reading that holds the byte before the seam `seam`.
  Cut cutBefore(std::size_t seam) const;
  // The cut of the text's own reading that holds the byte at `byte`, not
  // past `limit`.
  Cut cutHolding(std::size_t byte, std::size_t limit) const;
  // The first place after `at` where the text's own reading starts afresh
  // (a seam, a character without a code, a byte held kept or the byte after
  // it), or the text's end; not counting a hold on the byte at `at` unless
  // `heldAt`.
  std::size_t restartAfter(std::size_t at, bool heldAt = true) const;
  // The start of the run of lead bytes ending at `end`, not before `floor`.
  std::size_t leadRunStart(std::size_t end, std::size_t floor) const;
  std::optional<UnencodableCharacter> misreadAt(std::size_t seam, std::size_t written) const;
  // Keeps the CR LFs from `from` to `to` that a seam or a character without
  // a code parts out of the line breaks, and puts back those no longer parted.
  void keepPairsApart(std::size_t from, std::size_t to);
  // Items from the start of the line holding `at` up to `at`, as shown.
  std::size_t columnOf(TextPoint at) const;

  ChunkedText bytes_;
  UncodedCharacters uncoded_;
  std::vector<std::size_t> seams_;
  std::vector<std::size_t> kept_;
};

}  // namespace sorv
