// The rules the text model's structures keep between edits, checked whole:
// slow, for tests and debug builds, which call them after every change.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "text_model/chunked_text.h"
#include "text_model/edited_text.h"
#include "text_model/item_reader.h"
#include "text_model/text_document.h"
#include "text_model/unit_index.h"

namespace sorv {
namespace {

[[noreturn]] void broken(const std::string& what, std::size_t at) {
  throw std::logic_error(what + " (at " + std::to_string(at) + ")");
}

// Every entry must be at most `limit`, so an entry may stand at the text's end, and each must be
// strictly above the one before it.
template <class List>
void checkAscending(const List& list, std::size_t limit, const char* what) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] > limit) broken(std::string(what) + " past the text's end", list[i]);
    if (i > 0 && list[i] <= list[i - 1]) broken(std::string(what) + " out of order or twice", list[i]);
  }
}

}  // namespace

void ChunkedText::checkInvariants() const {
  // There is one start per chunk plus one for the text's end, and counting begins at byte 0 with
  // no breaks.
  if (starts_.size() != chunks_.size() + 1 || starts_.front().bytes != 0 || starts_.front().breaks != 0) {
    broken("chunk starts do not match the chunks", starts_.size());
  }
  checkAscending(apart_, size(), "a pair kept apart");
  for (const std::size_t lf : apart_) {
    // Each entry names the LF's byte, so the byte before it must be a CR; 0 and the text's end
    // cannot hold such an LF.
    if (lf == 0 || lf >= size() || bytes(lf - 1, lf + 1) != "\r\n") broken("a pair kept apart is no CR LF", lf);
  }
  for (std::size_t at = 0; at < chunks_.size(); ++at) {
    const Chunk& chunk = chunks_[at];
    const std::size_t start = starts_[at].bytes;
    if (chunk.bytes.size() > kMaxChunkBytes) broken("a chunk past its most bytes", start);
    if (starts_[at + 1].bytes != start + chunk.bytes.size() ||
        starts_[at + 1].breaks != starts_[at].breaks + chunk.breaks.size()) {
      broken("chunk starts do not count the chunk before", start);
    }
    // A CR ending one chunk must not meet an LF opening the next, whether or not that pair is kept
    // apart.
    if (at + 1 < chunks_.size() && !chunk.bytes.empty() && chunk.bytes.back() == '\r' &&
        !chunks_[at + 1].bytes.empty() && chunks_[at + 1].bytes.front() == '\n') {
      broken("a CR LF straddles two chunks", start + chunk.bytes.size());
    }
    // Its breaks: every CR LF in it but those kept apart.
    std::vector<std::uint16_t> expected;
    // After a CR LF is found, the extra ++cr skips its LF, so "\r\n\r\n" gives breaks 0 and 2. A
    // break is stored at its CR's offset within the chunk, while apart_ holds the LF's offset in
    // the whole text, hence start + cr + 1.
    for (std::size_t cr = 0; cr + 1 < chunk.bytes.size(); ++cr) {
      if (chunk.bytes[cr] != '\r' || chunk.bytes[cr + 1] != '\n') continue;
      if (!std::binary_search(apart_.begin(), apart_.end(), start + cr + 1)) {
        expected.push_back(static_cast<std::uint16_t>(cr));
      }
      ++cr;
    }
    if (expected != chunk.breaks) broken("a chunk's breaks are not its CR LFs", start);
  }
}

void EditedText::checkInvariants() const {
  bytes_.checkInvariants();
  const std::size_t size = bytes_.size();
  checkAscending(seams_, size, "a seam");
  // A byte held kept must be a real byte, below the size, unlike a seam, which may stand at the
  // end.
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i] >= size) broken("a byte held kept past the text's end", kept_[i]);
    if (i > 0 && kept_[i] <= kept_[i - 1]) broken("bytes held kept out of order or twice", kept_[i]);
  }
  const std::vector<UncodedCharacter>& entries = uncoded_.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].offset > size) broken("a character without a code past the text's end", entries[i].offset);
    // Equal offsets are allowed, since several characters without a code may stand at one byte.
    if (i > 0 && entries[i].offset < entries[i - 1].offset) {
      broken("characters without a code out of order", entries[i].offset);
    }
  }
  // A CR LF is a line break unless reading starts afresh between its bytes.
  for (const std::size_t lf : bytes_.keptApart()) {
    // A CR LF kept apart needs either a seam at its LF or a character without a code standing at
    // the LF's byte.
    if (!std::binary_search(seams_.begin(), seams_.end(), lf) && uncodedAt(lf) == 0) {
      broken("a CR LF kept apart with nothing between them", lf);
    }
  }
  for (const std::size_t seam : seams_) {
    // A seam at 0 or at the end has no pair of bytes around it to check.
    if (seam == 0 || seam >= size) continue;
    // A seam between a CR and an LF must be recorded as kept apart; the loop before checks the
    // reverse.
    if (bytes_.bytes(seam - 1, seam + 1) == "\r\n" &&
        !std::binary_search(bytes_.keptApart().begin(), bytes_.keptApart().end(), seam)) {
      broken("a seam between a CR and an LF read as a line break", seam);
    }
  }
}

void TextDocument::checkInvariants() const {
  text_.checkInvariants();
  // The items tile the text: each starts where the one before ended.
  ItemReader reader(text_, {});
  TextPoint at;
  std::size_t lines = 1;
  while (const std::optional<TextItem> item = reader.next()) {
    // Positions are compared as TextPoints, so an item without a code, which takes no bytes, still
    // moves `at` by its uncoded count; an empty item fails.
    if (item->start != at || !(at < item->end)) broken("an item that does not follow the one before", at.byte);
    if (item->kind == TextItem::Kind::LineBreak) ++lines;
    at = item->end;
  }
  // end() counts the characters without a code after the last byte, so the walk must reach past
  // them too.
  if (at != end()) broken("the items end before the text", at.byte);
  // Counting starts at 1, so a text with no line break has one line.
  if (lines != text_.bytes().lineCount()) broken("line breaks read otherwise than the lines count", lines);
}

void UnitIndex::checkInvariants() const {
  // Marks must be strictly ascending in bytes and units alike, starting from byte 0 and unit 0.
  if (marks_.empty() || marks_.front().byte != 0 || marks_.front().unit != 0) broken("the index's first mark", 0);
  for (std::size_t i = 1; i < marks_.size(); ++i) {
    if (marks_[i].byte <= marks_[i - 1].byte || marks_[i].unit <= marks_[i - 1].unit) {
      broken("the index's marks out of order", marks_[i].byte);
    }
  }
  // Each mark counts the units before it, as a count from the mark before finds them.
  for (std::size_t i = 1; i < marks_.size(); ++i) {
    // The walk from one mark must land exactly on the next mark's byte and count exactly the units
    // between them.
    const WalkEnd walked = walk(marks_[i - 1].byte, marks_[i].byte, nullptr, nullptr);
    if (walked.byte != marks_[i].byte || marks_[i - 1].unit + walked.units != marks_[i].unit) {
      broken("a mark of the index counts otherwise than its stretch", marks_[i].byte);
    }
  }
  if (complete_) {
    // SIZE_MAX walks to the text's end; the total is only checked once the index is complete_.
    const WalkEnd walked = walk(marks_.back().byte, SIZE_MAX, nullptr, nullptr);
    if (marks_.back().unit + walked.units != units_) broken("the index's count of the whole text", units_);
  }
}

}  // namespace sorv
