/*
 * Keeps a sparse list of marks, each pairing a byte offset at an item boundary with the UTF-16
 * units before it, so offsets and places convert by a binary search plus the decoding of one
 * stretch. walk is the one reader of items: complete uses it to extend the marks to the text's
 * end, stretch to decode one stretch, and replaced to recount the stretch an edit touched. stretch
 * caches a single decoded stretch, which clear and any edit invalidate. size, offsetOf and pointAt
 * call complete first, so the marks reach the end before any search.
 */
#include "text_model/unit_index.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "text_model/item_reader.h"

namespace sorv {

void UnitIndex::clear() {
  // Mark 0 stays {0, 0} through every change, so each upper_bound over marks_ finds a mark at or
  // before its key.
  marks_.assign(1, Mark{});
  complete_ = false;
  units_ = 0;
  stretchMark_ = SIZE_MAX;
  stretchItems_.clear();
}

UnitIndex::WalkEnd UnitIndex::walk(std::size_t from, std::size_t stop, std::vector<Mark>* marks,
                                   std::vector<Item>* items) const {
  const std::size_t size = text_.bytes().size();
  std::size_t counted = 0;
  std::size_t lastMark = from;
  ItemReader reader(text_, {from, 0});
  // Past `stop` only for the characters without a code at the text's end.
  while (reader.position().byte < stop || reader.position().byte >= size) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    const TextPoint at = item->start;
    // A mark stands only where no character without a code is passed at that byte: a Mark keeps no
    // such count, and a stretch decoded from it starts at {byte, 0}.
    if (marks != nullptr && at.uncoded == 0 && at.byte - lastMark >= kMarkBytes) {
      marks->push_back({at.byte, counted});
      lastMark = at.byte;
    }
    if (items != nullptr) {
      items->push_back({static_cast<std::uint32_t>(at.byte - from), static_cast<std::uint32_t>(at.uncoded),
                        static_cast<std::uint32_t>(counted)});
    }
    // A line break is one unit as other programs read it; a character
    // without a code past the BMP two.
    counted += item->kind == TextItem::Kind::Uncoded && item->codePoint > 0xFFFF ? std::size_t{2} : std::size_t{1};
  }
  const TextPoint end = reader.position();
  // The closing item marks the stretch's end for the searches and keeps the list non-empty for
  // pointAt's front().
  if (items != nullptr) {
    items->push_back({static_cast<std::uint32_t>(end.byte - from), static_cast<std::uint32_t>(end.uncoded),
                      static_cast<std::uint32_t>(counted)});
  }
  return {end.byte, counted};
}

void UnitIndex::complete() {
  if (complete_) return;
  const Mark last = marks_.back();
  std::vector<Mark> more;
  const WalkEnd end = walk(last.byte, SIZE_MAX, &more, nullptr);
  // Walked marks count units from last.byte; adding last.unit makes them count from the text's
  // start.
  for (Mark& mark : more) mark.unit += last.unit;
  marks_.insert(marks_.end(), more.begin(), more.end());
  units_ = last.unit + end.units;
  complete_ = true;
}

const std::vector<UnitIndex::Item>& UnitIndex::stretch(std::size_t mark) {
  if (stretchMark_ == mark) return stretchItems_;
  stretchItems_.clear();
  const std::size_t stop = mark + 1 < marks_.size() ? marks_[mark + 1].byte : text_.bytes().size();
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
  at.byte = std::min(at.byte, text_.bytes().size());
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), at.byte,
                                      [](std::size_t byte, const Mark& mark) { return byte < mark.byte; });
  // after is never marks_.begin(), so this is the last mark whose byte is at most at.byte.
  const auto mark = static_cast<std::size_t>(after - marks_.begin()) - 1;
  const std::vector<Item>& items = stretch(mark);
  const auto key = std::make_tuple(at.byte - marks_[mark].byte, at.uncoded);
  // The last item starting at or before the key holds `at`: with items at relative bytes 4 and 6,
  // a place at byte 5 gets the units before the item at 4.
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
  // Each item adds at least one unit, so the item before the bound holds `within`: a surrogate
  // pair at unit 7, asked for 8, gives the pair's start.
  const Item& item = past == items.begin() ? items.front() : *std::prev(past);
  return {marks_[mark].byte + item.byte, item.uncoded};
}

void UnitIndex::replaced(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  // The cached stretch holds offsets from before the edit, so it goes even when no marks are kept.
  stretchMark_ = SIZE_MAX;
  if (!counted()) return;
  // From the last mark before the edit: an item ending at the edit may read
  // otherwise now (a kept lead byte meeting what follows it).
  const auto firstAt = std::lower_bound(marks_.begin(), marks_.end(), from.byte,
                                        [](const Mark& mark, std::size_t byte) { return mark.byte < byte; });
  // The last mark strictly before from.byte, or mark 0.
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
  // Example: marks at 0, 16384 and 32800, erasing 20000 to 20010 and inserting 4 bytes: before is
  // 1, next is 2, and stop is 32800 - 20010 + 20004 = 32794.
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
  // Marks from next on keep their items and only move by the edit's change in bytes and units;
  // marks_[i].byte exceeds erasedTo.byte, so the subtraction does not wrap.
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
