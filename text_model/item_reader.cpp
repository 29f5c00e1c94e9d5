#include "text_model/item_reader.h"

#include <algorithm>

#include "codec/cp932_codec.h"

namespace sorv {
namespace {

auto byteOf(char c) { return static_cast<unsigned char>(c); }

// The index of the first character without a code at or after `at`.
std::size_t entryAt(const EditedText& text, TextPoint at) {
  const auto& entries = text.uncoded().entries();
  const auto first = std::lower_bound(entries.begin(), entries.end(), at.byte,
                                      [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  return static_cast<std::size_t>(first - entries.begin()) + std::min(at.uncoded, text.uncodedAt(at.byte));
}

// The start of the run of lead bytes ending at `end`, not before `floor`.
std::size_t leadRunStart(const ChunkedText& bytes, std::size_t end, std::size_t floor) {
  constexpr std::size_t kLook = 256;
  while (end > floor) {
    const std::size_t from = end - std::min(kLook, end - floor);
    const std::string look = bytes.bytes(from, end);
    std::size_t at = look.size();
    while (at > 0 && isLeadByte(byteOf(look[at - 1]))) --at;
    if (at > 0) return from + at;
    end = from;
  }
  return floor;
}

}  // namespace

std::size_t restartAfter(const EditedText& text, std::size_t at) {
  std::size_t next = text.bytes().size();
  const auto& seams = text.seams();
  const auto seam = std::upper_bound(seams.begin(), seams.end(), at);
  if (seam != seams.end()) next = std::min(next, *seam);
  const auto& kept = text.keptBytes();
  const auto held = std::lower_bound(kept.begin(), kept.end(), at);
  if (held != kept.end()) next = std::min(next, *held == at ? at + 1 : *held);
  const auto& entries = text.uncoded().entries();
  const auto entry = std::upper_bound(entries.begin(), entries.end(), at,
                                      [](std::size_t byte, const UncodedCharacter& e) { return byte < e.offset; });
  if (entry != entries.end()) next = std::min(next, entry->offset);
  return next;
}

std::size_t cutStartHolding(const EditedText& text, std::size_t byte) {
  if (text.keptByteAt(byte)) return byte;
  const ChunkedText& bytes = text.bytes();
  // Reading last started afresh at the latest of: the line's start, a seam,
  // a character without a code, the byte after a byte held kept.
  std::size_t floor = bytes.lineStart(bytes.lineOf(byte));
  const auto& seams = text.seams();
  const auto seam = std::upper_bound(seams.begin(), seams.end(), byte);
  if (seam != seams.begin()) floor = std::max(floor, *(seam - 1));
  const auto& entries = text.uncoded().entries();
  const auto entry = std::upper_bound(entries.begin(), entries.end(), byte,
                                      [](std::size_t at, const UncodedCharacter& e) { return at < e.offset; });
  if (entry != entries.begin()) floor = std::max(floor, (entry - 1)->offset);
  const auto& kept = text.keptBytes();
  const auto held = std::lower_bound(kept.begin(), kept.end(), byte);
  if (held != kept.begin()) floor = std::max(floor, *(held - 1) + 1);
  if (byte <= floor) return byte;
  const std::string two = bytes.bytes(byte - 1, byte + 1);
  if (two[0] == '\r' && two[1] == '\n') return byte - 1;
  if (!isLeadByte(byteOf(two[0])) || !isTrailByte(byteOf(two[1]))) return byte;
  // Lead bytes pair up from the start of their run: the byte ends a
  // two-byte cut when the run before it is odd.
  return (byte - leadRunStart(bytes, byte, floor)) % 2 == 1 ? byte - 1 : byte;
}

ItemReader::ItemReader(const EditedText& text, TextPoint at, std::size_t blockBytes)
    : text_(text), blockBytes_(std::max<std::size_t>(blockBytes, 1)) {
  const std::size_t size = text.bytes().size();
  at.byte = std::min(at.byte, size);
  at.uncoded = std::min(at.uncoded, text.uncodedAt(at.byte));
  position_ = at;
  if (at.uncoded == 0 && at.byte < size) {
    const std::size_t start = cutStartHolding(text, at.byte);
    if (start < at.byte) {
      // Inside a cut: at its start, unless the cut is two items (a pair the
      // code page leaves unassigned) and `at` starts the second.
      fill(start, 2);
      const TextItem first = take();
      position_ = first.end.byte <= at.byte ? at : first.start;
      if (position_ == first.start) filled_ = false;
    }
  }
  entry_ = entryAt(text, position_);
}

void ItemReader::fill(std::size_t from, std::size_t most) {
  filled_ = true;
  blockStart_ = from;
  blockUncoded_ = text_.uncodedAt(from);
  cursor_ = 0;
  cutEnd_ = 0;
  unit_ = 0;
  const ChunkedText& bytes = text_.bytes();
  blockHeld_ = text_.keptByteAt(from);
  if (blockHeld_) {
    bytes_ = bytes.bytes(from, from + 1);
    blockEnd_ = from + 1;
    return;
  }
  const std::size_t limit = restartAfter(text_, from);
  blockEnd_ = std::min(limit, from + most);
  bytes_ = bytes.bytes(from, std::min(limit, blockEnd_ + 1));
  units_.resize(bytes_.size());
  units_.resize(decodeCp932Into(bytes_, units_).size);
}

TextItem ItemReader::take() {
  TextItem item;
  const std::size_t at = blockStart_ + cursor_;
  item.start = {at, cursor_ == 0 ? blockUncoded_ : 0};
  const unsigned char first = byteOf(bytes_[cursor_]);
  std::size_t length = 1;
  std::size_t units = 1;
  const char16_t unit = blockHeld_ ? char16_t{0} : units_[unit_];
  if (blockHeld_ || isRawByteStandIn(unit)) {
    item.kind = first == '\r' || first == '\n' ? TextItem::Kind::LoneBreak : TextItem::Kind::KeptByte;
    // The first of a pair the code page leaves unassigned, at the block's
    // end: its second byte, read afresh, would be another item.
    if (!blockHeld_ && cursor_ >= cutEnd_) {
      cutEnd_ = cursor_ + characterLength(bytes_, cursor_);
      if (cutEnd_ == cursor_ + 2 && at + 1 == blockEnd_) ++blockEnd_;
    }
  } else if (unit == u'\r' && cursor_ + 1 < bytes_.size() && bytes_[cursor_ + 1] == '\n') {
    item.kind = TextItem::Kind::LineBreak;
    length = 2;
    units = 2;
  } else if (unit == u'\r' || unit == u'\n') {
    item.kind = TextItem::Kind::LoneBreak;
  } else {
    item.kind = TextItem::Kind::Character;
    item.codePoint = unit;
    length = characterLength(bytes_, cursor_);
  }
  item.code = codeOf(std::string_view(bytes_).substr(cursor_, item.kind == TextItem::Kind::Character ? length : 1));
  item.end = {at + length, 0};
  cursor_ += length;
  cutEnd_ = std::max(cutEnd_, cursor_);
  unit_ += units;
  return item;
}

std::optional<TextItem> ItemReader::next() {
  const auto& entries = text_.uncoded().entries();
  if (entry_ < entries.size() && entries[entry_].offset == position_.byte) {
    TextItem item{TextItem::Kind::Uncoded, position_, {position_.byte, position_.uncoded + 1},
                  entries[entry_].character, 0};
    ++entry_;
    position_ = item.end;
    return item;
  }
  if (position_.byte >= text_.bytes().size()) return std::nullopt;
  if (!filled_ || position_.byte != blockStart_ + cursor_ || position_.byte >= blockEnd_) {
    fill(position_.byte, blockBytes_);
  }
  const TextItem item = take();
  position_ = item.end;
  return item;
}

std::optional<TextPoint> ItemReader::skip() {
  // Inside the block already decoded, past its first byte (where characters
  // without a code may stand before the item; a block ends before the next
  // one), a plain character is stepped over as take() would step over it;
  // anything else is read whole.
  if (filled_ && !blockHeld_ && cursor_ > 0 && position_.byte == blockStart_ + cursor_ && position_.byte < blockEnd_) {
    const char16_t unit = units_[unit_];
    if (!isRawByteStandIn(unit) && unit != u'\r' && unit != u'\n') {
      const TextPoint start{position_.byte, 0};
      cursor_ += characterLength(bytes_, cursor_);
      cutEnd_ = std::max(cutEnd_, cursor_);
      ++unit_;
      position_ = {blockStart_ + cursor_, 0};
      return start;
    }
  }
  const std::optional<TextItem> item = next();
  if (!item) return std::nullopt;
  return item->start;
}

std::optional<TextItem> ItemReader::previous() {
  filled_ = false;
  if (position_.uncoded > 0) {
    const std::size_t entry = entryAt(text_, position_) - 1;
    TextItem item{TextItem::Kind::Uncoded, {position_.byte, position_.uncoded - 1}, position_,
                  text_.uncoded().entries()[entry].character, 0};
    position_ = item.start;
    entry_ = entry;
    return item;
  }
  if (position_.byte == 0) return std::nullopt;
  const std::size_t last = position_.byte - 1;
  fill(cutStartHolding(text_, last), 2);
  TextItem item = take();
  if (item.end.byte <= last) item = take();  // the second byte of an unassigned pair
  filled_ = false;
  position_ = item.start;
  entry_ = entryAt(text_, position_);
  return item;
}

std::optional<TextItem> itemAfter(const EditedText& text, TextPoint at) { return ItemReader(text, at).next(); }

std::optional<TextItem> itemBefore(const EditedText& text, TextPoint at) { return ItemReader(text, at).previous(); }

TextPoint itemStart(const EditedText& text, TextPoint at) { return ItemReader(text, at).position(); }

}  // namespace sorv
