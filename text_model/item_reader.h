// The items of an edited text, read one at a time forward or backward from
// any place: what the caret steps over, what a layout shows, what the unit
// index counts. The one place that knows how the bytes, the seams, the bytes
// held kept and the characters without a code make items.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shared/char_code.h"
#include "text_model/edited_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// One item. A character is one or two bytes as characterLength cuts them and
// decodes to one character; a kept byte is a byte that is no character or
// part of none (each byte of a pair the code page leaves unassigned, a lead
// byte without its trail byte, a byte held kept); a lone CR or LF is a kept
// byte too, shown by its own sign; a character without a code takes no
// bytes; a line break is a CR LF with nothing parting its two bytes.
struct TextItem {
  enum class Kind { Character, KeptByte, LoneBreak, Uncoded, LineBreak };
  Kind kind = Kind::Character;
  TextPoint start;
  TextPoint end;
  // What a character shows as (Character, Uncoded); none for the others,
  // which show as their byte.
  char32_t codePoint = 0;
  // Its code page 932 code as codeOf gives it: the character's, the byte of a
  // kept byte or a lone CR or LF, 0x0D for a line break; none for a
  // character without a code.
  CharCode code = 0;

  // Whether a save writes it as the byte it holds, not as a character.
  bool kept() const { return kind == Kind::KeptByte || kind == Kind::LoneBreak; }
  std::size_t byteLength() const { return end.byte - start.byte; }
  friend bool operator==(const TextItem&, const TextItem&) = default;
};

// Reads the items of `text` from a place. A place inside an item (the second
// byte of a character, the LF of a line break) is read as the item's start.
// The text must not change while a reader reads it.
//
// Code page 932 cannot be read backwards: an item is found from the last
// place before it known to start one (a line's start, a seam, a character
// without a code, a byte held kept, the start of a run of lead bytes). Read
// forward, the bytes are decoded a block at a time, so that a walk over the
// whole text decodes each byte once.
class ItemReader {
 public:
  // Long enough that a walk over a long text opens the decoder seldom, short
  // enough that a reader made for one step decodes little.
  static constexpr std::size_t kBlockBytes = 16 * 1024;

  // `blockBytes`: the most bytes decoded at a time; a reader that reads a
  // short stretch only says how long it is, so as not to decode a block of
  // text it never reads.
  ItemReader(const EditedText& text, TextPoint at, std::size_t blockBytes = kBlockBytes);

  // The place between the item last read and the next.
  TextPoint position() const { return position_; }
  // The item starting at position(), and moves past it; none at the text's end.
  std::optional<TextItem> next();
  // The start of the item next() would read, and moves past it without
  // making the item: for a walk that only counts items and marks where they
  // start, such as cutting a long line into pieces.
  std::optional<TextPoint> skip();
  // The item ending at position(), and moves to its start; none at the text's start.
  std::optional<TextItem> previous();

 private:
  // Decodes the stretch from `from`, a byte that starts a cut, up to the
  // next place where reading starts afresh or `most` bytes.
  void fill(std::size_t from, std::size_t most);
  // The item at the block's cursor, and moves the cursor past it.
  TextItem take();

  const EditedText& text_;
  TextPoint position_;
  std::size_t blockBytes_;
  std::size_t entry_ = 0;  // the first character without a code at or after position_
  // The block being read: its bytes (one more than it reads, when it ends
  // within a stretch, to see whether its last character goes on), their
  // decoding, and where the next item starts in both.
  std::size_t blockStart_ = 0;
  std::size_t blockEnd_ = 0;  // items start before it
  bool blockHeld_ = false;    // the block is one byte held kept
  std::size_t blockUncoded_ = 0;  // characters without a code before its first byte
  std::string bytes_;
  std::u16string units_;
  std::size_t cursor_ = 0;
  std::size_t cutEnd_ = 0;  // where the cut holding the last item read ends
  std::size_t unit_ = 0;
  bool filled_ = false;
};

// The item starting at `at` (or holding it), and the one ending at `at`.
std::optional<TextItem> itemAfter(const EditedText& text, TextPoint at);
std::optional<TextItem> itemBefore(const EditedText& text, TextPoint at);
// The start of the item holding `at`, or `at` where an item starts there.
TextPoint itemStart(const EditedText& text, TextPoint at);

// Where the text's reading starts the cut (one or two bytes, as characterLength
// cuts them, or a CR LF) that holds the byte at `byte`, below the text's size.
std::size_t cutStartHolding(const EditedText& text, std::size_t byte);
// The first place after `at` where the text's reading starts afresh: a seam,
// a character without a code, a byte held kept or the byte after one, or
// the text's end.
std::size_t restartAfter(const EditedText& text, std::size_t at);

}  // namespace sorv
