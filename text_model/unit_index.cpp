#include "text_model/unit_index.h"

#include <algorithm>
#include <span>
#include <string>
#include <tuple>

#include "codec/cp932_codec.h"
#include "shared/char_code.h"

namespace sorv {

void UnitIndex::clear() {
  marks_.assign(1, Mark{});
  complete_ = false;
  units_ = 0;
  stretchMark_ = SIZE_MAX;
  stretchItems_.clear();
}

std::size_t UnitIndex::uncodedAt(std::size_t byte, std::size_t* first) const {
  *first = 0;
  if (uncoded_ == nullptr) return 0;
  const std::vector<UncodedCharacter>& entries = uncoded_->entries();
  const auto begin = std::lower_bound(entries.begin(), entries.end(), byte,
                                      [](const UncodedCharacter& entry, std::size_t at) { return entry.offset < at; });
  *first = static_cast<std::size_t>(begin - entries.begin());
  std::size_t count = 0;
  for (auto it = begin; it != entries.end() && it->offset == byte; ++it) ++count;
  return count;
}

UnitIndex::WalkEnd UnitIndex::walk(std::size_t from, std::size_t stop, std::vector<Mark>* marks,
                                   std::vector<Item>* items) const {
  // Read a block at a time, two bytes past what is walked, so the last item
  // walked is decoded with every byte it could take.
  constexpr std::size_t kBlock = 64 * 1024;
  const std::size_t size = text_.size();
  std::size_t counted = 0;
  std::size_t lastMark = from;
  std::size_t entry = 0;
  uncodedAt(from, &entry);
  const auto takeUncoded = [&](std::size_t at) {
    std::uint32_t taken = 0;
    if (uncoded_ == nullptr) return taken;
    const std::vector<UncodedCharacter>& entries = uncoded_->entries();
    for (; entry < entries.size() && entries[entry].offset == at; ++entry, ++taken) {
      if (items != nullptr) {
        items->push_back({static_cast<std::uint32_t>(at - from), taken, static_cast<std::uint32_t>(counted)});
      }
      counted += entries[entry].character > 0xFFFF ? std::size_t{2} : std::size_t{1};
    }
    return taken;
  };

  // Reading starts afresh at a character without a code, as the view reads
  // the text: the bytes either side of one are never one character.
  const auto nextUncodedAfter = [&](std::size_t at) {
    if (uncoded_ == nullptr) return SIZE_MAX;
    const std::vector<UncodedCharacter>& entries = uncoded_->entries();
    std::size_t next = entry;
    while (next < entries.size() && entries[next].offset <= at) ++next;
    return next < entries.size() ? entries[next].offset : SIZE_MAX;
  };

  std::size_t pos = from;
  std::u16string units;
  while (pos < stop && pos < size) {
    std::size_t blockEnd = std::min(size, pos + kBlock + 2);
    const std::size_t uncodedNext = nextUncodedAfter(pos);
    const bool parted = uncodedNext <= blockEnd;
    if (parted) blockEnd = uncodedNext;
    const std::string bytes = text_.bytes(pos, blockEnd);
    units.resize(bytes.size());
    // Each stretch between the places where reading starts afresh decoded
    // alone, as the screen reads it.
    std::vector<std::size_t> restarts;
    if (edited_ != nullptr) restarts = edited_->restartsBetween(pos, blockEnd);
    for (std::size_t& restart : restarts) restart -= pos;
    std::size_t decoded = 0;
    std::size_t stretch = 0;
    restarts.push_back(bytes.size());
    for (const std::size_t restart : restarts) {
      decoded += decodeCp932Into(std::string_view(bytes).substr(stretch, restart - stretch),
                                 std::span<char16_t>(units).subspan(decoded))
                     .size;
      stretch = restart;
    }
    restarts.pop_back();
    const auto restartsAt = [&](std::size_t byte) { return std::binary_search(restarts.begin(), restarts.end(), byte); };
    const std::size_t walkable = blockEnd == size || parted ? bytes.size() : bytes.size() - 2;
    std::size_t byte = 0;
    for (std::size_t unit = 0; unit < decoded && byte < walkable && pos + byte < stop;) {
      const std::size_t at = pos + byte;
      if (marks != nullptr && at - lastMark >= kMarkBytes) {
        marks->push_back({at, counted});
        lastMark = at;
      }
      const std::uint32_t before = takeUncoded(at);
      if (items != nullptr) {
        items->push_back({static_cast<std::uint32_t>(at - from), before, static_cast<std::uint32_t>(counted)});
      }
      const char16_t shown = units[unit];
      if (shown == u'\r' && byte + 1 < bytes.size() && bytes[byte + 1] == '\n' && !restartsAt(byte + 1)) {
        byte += 2;  // the line break, one unit as other programs read it
        unit += 2;
      } else if (isRawByteStandIn(shown) || shown == u'\r' || shown == u'\n') {
        byte += 1;
        unit += 1;
      } else {
        byte += restartsAt(byte + 1) ? 1 : characterLength(bytes, byte);
        unit += 1;
      }
      ++counted;
    }
    pos += byte;
  }
  std::uint32_t atEnd = 0;
  if (pos >= size) atEnd = takeUncoded(size);
  if (items != nullptr) {
    items->push_back({static_cast<std::uint32_t>(pos - from), atEnd, static_cast<std::uint32_t>(counted)});
  }
  return {pos, counted};
}

void UnitIndex::complete() {
  if (complete_) return;
  const Mark last = marks_.back();
  std::vector<Mark> more;
  const WalkEnd end = walk(last.byte, SIZE_MAX, &more, nullptr);
  for (Mark& mark : more) mark.unit += last.unit;
  marks_.insert(marks_.end(), more.begin(), more.end());
  units_ = last.unit + end.units;
  complete_ = true;
}

const std::vector<UnitIndex::Item>& UnitIndex::stretch(std::size_t mark) {
  if (stretchMark_ == mark) return stretchItems_;
  stretchItems_.clear();
  const std::size_t stop = mark + 1 < marks_.size() ? marks_[mark + 1].byte : text_.size();
  walk(marks_[mark].byte, stop, nullptr, &stretchItems_);
  stretchMark_ = mark;
  return stretchItems_;
}

std::size_t UnitIndex::size() {
  complete();
  return units_;
}

std::size_t UnitIndex::offsetOf(TextPoint at) {
  complete();
  at.byte = std::min(at.byte, text_.size());
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), at.byte,
                                      [](std::size_t byte, const Mark& mark) { return byte < mark.byte; });
  const auto mark = static_cast<std::size_t>(after - marks_.begin()) - 1;
  const std::vector<Item>& items = stretch(mark);
  const auto key = std::make_tuple(at.byte - marks_[mark].byte, at.uncoded);
  const auto past = std::upper_bound(items.begin(), items.end(), key, [](const auto& wanted, const Item& item) {
    return wanted < std::make_tuple(std::size_t{item.byte}, std::size_t{item.uncoded});
  });
  return marks_[mark].unit + (past == items.begin() ? 0 : std::prev(past)->unit);
}

TextPoint UnitIndex::pointAt(std::size_t offset) {
  complete();
  offset = std::min(offset, units_);
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), offset,
                                      [](std::size_t unit, const Mark& mark) { return unit < mark.unit; });
  const auto mark = static_cast<std::size_t>(after - marks_.begin()) - 1;
  const std::vector<Item>& items = stretch(mark);
  const std::size_t within = offset - marks_[mark].unit;
  const auto past = std::upper_bound(items.begin(), items.end(), within,
                                     [](std::size_t unit, const Item& item) { return unit < item.unit; });
  const Item& item = past == items.begin() ? items.front() : *std::prev(past);
  return {marks_[mark].byte + item.byte, item.uncoded};
}

void UnitIndex::replaced(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  stretchMark_ = SIZE_MAX;
  if (!counted()) return;
  // From the last mark before the edit: an item ending at the edit may read
  // otherwise now (a kept lead byte meeting what follows it).
  const auto firstAt = std::lower_bound(marks_.begin(), marks_.end(), from.byte,
                                        [](const Mark& mark, std::size_t byte) { return mark.byte < byte; });
  const auto before = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, firstAt - marks_.begin() - 1));
  const auto next = static_cast<std::size_t>(
      std::upper_bound(marks_.begin(), marks_.end(), erasedTo.byte,
                       [](std::size_t byte, const Mark& mark) { return byte < mark.byte; }) -
      marks_.begin());
  const auto dropFrom = [&] {
    marks_.resize(before + 1);
    complete_ = false;
  };
  if (next == marks_.size()) {
    dropFrom();
    return;
  }
  const std::size_t stop = marks_[next].byte - erasedTo.byte + insertedTo.byte;
  std::vector<Mark> between;
  const WalkEnd end = walk(marks_[before].byte, stop, &between, nullptr);
  if (end.byte != stop) {
    // An item now runs over the next mark (a lone CR met an LF there).
    dropFrom();
    return;
  }
  const std::size_t units = marks_[before].unit + end.units;
  const std::size_t oldUnits = marks_[next].unit;
  for (std::size_t i = next; i < marks_.size(); ++i) {
    marks_[i].byte = marks_[i].byte - erasedTo.byte + insertedTo.byte;
    marks_[i].unit = marks_[i].unit - oldUnits + units;
  }
  if (complete_) units_ = units_ - oldUnits + units;
  for (Mark& mark : between) mark.unit += marks_[before].unit;
  marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(before) + 1,
               marks_.begin() + static_cast<std::ptrdiff_t>(next));
  marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(before) + 1, between.begin(), between.end());
}

}  // namespace sorv
