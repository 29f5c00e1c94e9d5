#include "text_model/edited_text.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "codec/cp932_codec.h"
#include "shared/char_code.h"

namespace sorv {
namespace {

auto byteOf(char c) { return static_cast<unsigned char>(c); }

// How many items the bytes of one stretch read as: a unit of the decoding is
// one (a character, a kept byte, a lone CR or LF), decoded a block at a time
// so that a long line is not decoded whole.
std::size_t itemsIn(const ChunkedText& text, std::size_t from, std::size_t to) {
  constexpr std::size_t kBlock = 1 << 16;
  std::u16string units;
  std::size_t items = 0;
  while (from < to) {
    const std::string bytes = text.bytes(from, std::min(to, from + kBlock + 1));
    // Up to a cut between characters, so that the block reads as the whole does.
    std::size_t cut = 0;
    const std::size_t limit = std::min(bytes.size(), kBlock);
    while (cut < bytes.size() && cut + characterLength(bytes, cut) <= limit) cut += characterLength(bytes, cut);
    if (cut == 0) cut = bytes.size();
    units.resize(std::max(units.size(), cut));
    items += decodeCp932Into(std::string_view(bytes).substr(0, cut), units).size;
    from += cut;
  }
  return items;
}

}  // namespace

Edit EditedText::replace(TextPoint from, TextPoint to, TextSpan inserted) {
  if (from.byte > to.byte || to.byte > bytes_.size()) throw std::out_of_range("EditedText: range outside the text");
  for (std::size_t i = 0; i < inserted.seams.size(); ++i) {
    if (inserted.seams[i] > inserted.bytes.size() || (i > 0 && inserted.seams[i] <= inserted.seams[i - 1])) {
      throw std::out_of_range("EditedText: a seam stands outside its bytes or out of order");
    }
  }
  Edit edit{from, {}, std::move(inserted)};
  // The list checks its places before it changes, so it goes first.
  edit.erased.uncoded = uncoded_.replace(from, to, edit.inserted.bytes.size(), edit.inserted.uncoded);
  edit.erased.bytes = bytes_.bytes(from.byte, to.byte);
  bytes_.erase(from.byte, to.byte);
  bytes_.insert(from.byte, edit.inserted.bytes);

  const auto first = std::lower_bound(seams_.begin(), seams_.end(), from.byte);
  const auto last = std::upper_bound(first, seams_.end(), to.byte);
  for (auto seam = first; seam != last; ++seam) edit.erased.seams.push_back(*seam - from.byte);
  const auto after = seams_.erase(first, last);
  for (auto seam = after; seam != seams_.end(); ++seam) *seam = *seam - to.byte + from.byte + edit.inserted.bytes.size();
  std::vector<std::size_t> placed = edit.inserted.seams;
  for (std::size_t& seam : placed) seam += from.byte;
  seams_.insert(after, placed.begin(), placed.end());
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

std::size_t EditedText::uncodedAt(std::size_t byte) const {
  const auto& entries = uncoded_.entries();
  const auto [first, last] = std::equal_range(entries.begin(), entries.end(), UncodedCharacter{byte, 0},
                                              [](const UncodedCharacter& a, const UncodedCharacter& b) {
                                                return a.offset < b.offset;
                                              });
  return static_cast<std::size_t>(last - first);
}

std::vector<std::size_t> EditedText::restartsBetween(std::size_t from, std::size_t to) const {
  std::vector<std::size_t> restarts;
  if (to <= from + 1) return restarts;
  const auto& entries = uncoded_.entries();
  auto entry = std::upper_bound(entries.begin(), entries.end(), from,
                                [](std::size_t byte, const UncodedCharacter& e) { return byte < e.offset; });
  for (; entry != entries.end() && entry->offset < to; ++entry) {
    if (restarts.empty() || restarts.back() != entry->offset) restarts.push_back(entry->offset);
  }
  const auto seamsFrom = std::upper_bound(seams_.begin(), seams_.end(), from);
  const auto seamsTo = std::lower_bound(seamsFrom, seams_.end(), to);
  const std::size_t middle = restarts.size();
  restarts.insert(restarts.end(), seamsFrom, seamsTo);
  std::inplace_merge(restarts.begin(), restarts.begin() + static_cast<std::ptrdiff_t>(middle), restarts.end());
  restarts.erase(std::unique(restarts.begin(), restarts.end()), restarts.end());
  return restarts;
}

TextSpan EditedText::span(TextPoint from, TextPoint to) const {
  TextSpan span;
  if (to <= from) return span;
  span.bytes = bytes_.bytes(from.byte, to.byte);
  const auto& entries = uncoded_.entries();
  auto entry = std::lower_bound(entries.begin(), entries.end(), from.byte,
                                [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  entry += static_cast<std::ptrdiff_t>(std::min(from.uncoded, uncodedAt(from.byte)));
  std::size_t atTo = 0;
  for (; entry != entries.end() && entry->offset <= to.byte; ++entry) {
    if (entry->offset == to.byte && atTo++ >= to.uncoded) break;
    span.uncoded.push_back({entry->offset - from.byte, entry->character});
  }
  const auto seamsFrom = std::upper_bound(seams_.begin(), seams_.end(), from.byte);
  const auto seamsTo = std::lower_bound(seamsFrom, seams_.end(), to.byte);
  for (auto seam = seamsFrom; seam != seamsTo; ++seam) span.seams.push_back(*seam - from.byte);
  return span;
}

std::size_t EditedText::columnOf(TextPoint at) const {
  const std::size_t start = bytes_.lineStart(bytes_.lineOf(at.byte));
  std::size_t items = 0;
  std::size_t from = start;
  for (const std::size_t restart : restartsBetween(start, at.byte)) {
    items += itemsIn(bytes_, from, restart);
    from = restart;
  }
  items += itemsIn(bytes_, from, at.byte);
  // The characters without a code before it in its line.
  const auto& entries = uncoded_.entries();
  const auto first = std::lower_bound(entries.begin(), entries.end(), start,
                                      [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  const auto last = std::lower_bound(first, entries.end(), at.byte,
                                     [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  items += static_cast<std::size_t>(last - first) + std::min(at.uncoded, uncodedAt(at.byte));
  return items;
}

std::optional<UnencodableCharacter> EditedText::firstUncoded() const {
  if (uncoded_.count() == 0) return std::nullopt;
  const UncodedCharacter& first = uncoded_.entries().front();
  const std::size_t line = bytes_.lineOf(first.offset);
  return UnencodableCharacter(line + 1, columnOf({first.offset, 0}) + 1, static_cast<std::uint32_t>(first.character));
}

std::optional<UnencodableCharacter> EditedText::firstRefusal() const {
  // A save writes no further than the first character without a code: what
  // lies past it is never read back.
  const std::size_t written = uncoded_.count() > 0 ? uncoded_.entries().front().offset : bytes_.size();
  for (const std::size_t seam : seams_) {
    if (seam >= written) break;
    if (std::optional<UnencodableCharacter> misread = misreadAt(seam, written)) return misread;
  }
  return firstUncoded();
}

std::size_t EditedText::leadRunStart(std::size_t end, std::size_t floor) const {
  constexpr std::size_t kBlock = 256;
  while (end > floor) {
    const std::size_t from = end - std::min(kBlock, end - floor);
    const std::string bytes = bytes_.bytes(from, end);
    std::size_t at = bytes.size();
    while (at > 0 && isLeadByte(byteOf(bytes[at - 1]))) --at;
    if (at > 0) return from + at;
    end = from;
  }
  return floor;
}

EditedText::Item EditedText::itemBefore(std::size_t seam) const {
  // Read from where reading last started afresh before it.
  std::size_t floor = bytes_.lineStart(bytes_.lineOf(seam - 1));
  const auto seamBefore = std::lower_bound(seams_.begin(), seams_.end(), seam);
  if (seamBefore != seams_.begin()) floor = std::max(floor, *(seamBefore - 1));
  const auto& entries = uncoded_.entries();
  const auto entryBefore = std::lower_bound(entries.begin(), entries.end(), seam,
                                            [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  if (entryBefore != entries.begin()) floor = std::max(floor, (entryBefore - 1)->offset);

  const std::string last = bytes_.bytes(seam - 1, seam);
  // A run of lead bytes reads in pairs from its start: the last one ends a
  // character when the run before it is odd.
  if (isLeadByte(byteOf(last[0])) && seam - 1 > floor && (seam - leadRunStart(seam, floor)) % 2 == 0) {
    const std::string pair = bytes_.bytes(seam - 2, seam);
    const std::u16string read = decodeCp932(pair).text;
    if (read.size() == 1 && !isRawByteStandIn(read[0])) return {seam - 2, 2, true, read[0]};
  }
  const std::u16string read = decodeCp932(last).text;
  const bool kept = isRawByteStandIn(read[0]) || read[0] == u'\r' || read[0] == u'\n';
  return {seam - 1, 1, !kept, kept ? char32_t{0} : char32_t{read[0]}};
}

EditedText::Item EditedText::itemAfter(std::size_t seam) const {
  std::size_t ceiling = bytes_.size();
  const auto seamAfter = std::upper_bound(seams_.begin(), seams_.end(), seam);
  if (seamAfter != seams_.end()) ceiling = std::min(ceiling, *seamAfter);
  const auto& entries = uncoded_.entries();
  const auto entryAfter = std::upper_bound(entries.begin(), entries.end(), seam,
                                           [](std::size_t byte, const UncodedCharacter& e) { return byte < e.offset; });
  if (entryAfter != entries.end()) ceiling = std::min(ceiling, entryAfter->offset);
  const std::string bytes = bytes_.bytes(seam, std::min(ceiling, seam + 2));
  if (characterLength(bytes, 0) == 2) {
    const std::u16string read = decodeCp932(bytes).text;
    if (read.size() == 1 && !isRawByteStandIn(read[0])) return {seam, 2, true, read[0]};
  }
  const std::u16string read = decodeCp932(bytes.substr(0, 1)).text;
  const bool kept = isRawByteStandIn(read[0]) || read[0] == u'\r' || read[0] == u'\n';
  return {seam, 1, !kept, kept ? char32_t{0} : char32_t{read[0]}};
}

std::optional<UnencodableCharacter> EditedText::misreadAt(std::size_t seam, std::size_t written) const {
  if (seam == 0 || seam >= written) return std::nullopt;
  // Read as the file would be: from its start, a CR LF a line break and
  // characters cut as characterLength cuts them, with no seam at all. That
  // reading is in step with the items up to this seam (no seam before it was
  // misread), so only the cut holding the byte before it can cross it.
  const std::string around = bytes_.bytes(seam - 1, seam + 1);
  const auto last = byteOf(around[0]);
  const auto next = byteOf(around[1]);
  bool crosses = false;
  if (last == '\r') {
    crosses = next == '\n';
  } else if (isLeadByte(last) && isTrailByte(next)) {
    // A lead byte opens a character unless it ends one: lead bytes pair up
    // from the start of their run, which follows a byte that ends a cut.
    crosses = (seam - leadRunStart(seam, bytes_.lineStart(bytes_.lineOf(seam - 1)))) % 2 == 1;
  }
  if (!crosses) return std::nullopt;
  const Item before = itemBefore(seam);
  const Item after = itemAfter(seam);
  if (last != '\r') {
    // A pair the code page leaves unassigned reads back as two kept bytes:
    // nothing is misread when that is what stood there.
    const std::u16string read = decodeCp932(around).text;
    const bool keptBytes = std::all_of(read.begin(), read.end(), [](char16_t unit) { return isRawByteStandIn(unit); });
    if (keptBytes && !before.character && !after.character) return std::nullopt;
  }
  // The character involved is named, else the kept byte the next one joins.
  const Item& named = before.character || !after.character ? before : after;
  const std::size_t line = bytes_.lineOf(named.start) + 1;
  const std::size_t column = columnOf({named.start, 0}) + 1;
  if (named.character) {
    return UnencodableCharacter(line, column, static_cast<std::uint32_t>(named.codePoint),
                                UnencodableCharacter::Reason::JoinsRawByte);
  }
  const auto byte = byteOf(bytes_.bytes(named.start, named.start + 1)[0]);
  return UnencodableCharacter(line, column, static_cast<std::uint32_t>(kRawByteStandIn + byte),
                              UnencodableCharacter::Reason::JoinsRawByte, byte);
}

}  // namespace sorv
