#include "text_model/edited_text.h"

#include <algorithm>
#include <iterator>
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
  for (std::size_t i = 0; i < inserted.kept.size(); ++i) {
    if (inserted.kept[i] > inserted.bytes.size() || (i > 0 && inserted.kept[i] <= inserted.kept[i - 1])) {
      throw std::out_of_range("EditedText: a byte held kept stands outside its bytes or out of order");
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
  // The bytes held kept go as the seams do, the one at `to.byte` included:
  // the edit decides anew whether the byte after it stays held.
  const auto keptFirst = std::lower_bound(kept_.begin(), kept_.end(), from.byte);
  const auto keptLast = std::upper_bound(keptFirst, kept_.end(), to.byte);
  for (auto byte = keptFirst; byte != keptLast; ++byte) edit.erased.kept.push_back(*byte - from.byte);
  const auto keptAfter = kept_.erase(keptFirst, keptLast);
  for (auto byte = keptAfter; byte != kept_.end(); ++byte) *byte = *byte - to.byte + from.byte + edit.inserted.bytes.size();
  std::vector<std::size_t> held;
  for (const std::size_t byte : edit.inserted.kept) {
    if (from.byte + byte < bytes_.size()) held.push_back(byte + from.byte);
  }
  kept_.insert(keptAfter, held.begin(), held.end());
  keepPairsApart(from.byte, from.byte + edit.inserted.bytes.size());
  return edit;
}

void EditedText::keepPairsApart(std::size_t from, std::size_t to) {
  // Where reading starts afresh between a CR and an LF, they are a lone CR
  // and a lone LF, not the line break the bytes alone would make.
  std::vector<std::size_t> places;
  const auto seamsFrom = std::lower_bound(seams_.begin(), seams_.end(), from);
  places.insert(places.end(), seamsFrom, std::upper_bound(seamsFrom, seams_.end(), to));
  for (const UncodedCharacter& character : uncoded_.entries()) {
    if (character.offset >= from && character.offset <= to) places.push_back(character.offset);
  }
  const std::vector<std::size_t>& apart = bytes_.keptApart();
  const auto apartFrom = std::lower_bound(apart.begin(), apart.end(), from);
  places.insert(places.end(), apartFrom, std::upper_bound(apartFrom, apart.end(), to));
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  for (const std::size_t place : places) {
    const bool restarts = std::binary_search(seams_.begin(), seams_.end(), place) || uncodedAt(place) > 0;
    bytes_.keepApart(place, restarts);
  }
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

bool EditedText::keptByteAt(std::size_t byte) const { return std::binary_search(kept_.begin(), kept_.end(), byte); }

std::size_t EditedText::restartAfter(std::size_t at, bool heldAt) const {
  std::size_t next = bytes_.size();
  const auto seam = std::upper_bound(seams_.begin(), seams_.end(), at);
  if (seam != seams_.end()) next = std::min(next, *seam);
  const auto held = std::lower_bound(kept_.begin(), kept_.end(), at);
  if (held != kept_.end() && *held == at) {
    next = std::min(next, heldAt ? at + 1 : (held + 1 == kept_.end() ? next : *(held + 1)));
  } else if (held != kept_.end()) {
    next = std::min(next, *held);
  }
  const auto& entries = uncoded_.entries();
  const auto entry = std::upper_bound(entries.begin(), entries.end(), at,
                                      [](std::size_t byte, const UncodedCharacter& e) { return byte < e.offset; });
  if (entry != entries.end()) next = std::min(next, entry->offset);
  return next;
}

bool EditedText::keptByteReadsOtherwiseAlone(std::size_t to) const {
  if (to >= bytes_.size()) return false;
  const char byte = bytes_.bytes(to, to + 1)[0];
  if (byte == '\r' || byte == '\n') return false;  // a lone CR or LF is kept by seams
  const Cut now = cutHolding(to, restartAfter(to));
  if (now.kind != Cut::Kind::Kept && now.kind != Cut::Kind::KeptPair) return false;
  // Read afresh from it, as it is after whatever an edit writes before it,
  // and without its hold: a pair it starts stays that pair, else it must
  // read alone as a kept byte.
  const std::size_t limit = restartAfter(to, false);
  const Cut alone = cutAt(to, limit, false);
  const Cut kept = now.start == to ? now : Cut{to, 1, Cut::Kind::Kept};
  return alone.length != kept.length || alone.kind != kept.kind;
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
  const std::size_t held = restarts.size();
  for (auto byte = std::lower_bound(kept_.begin(), kept_.end(), from); byte != kept_.end() && *byte < to; ++byte) {
    if (*byte > from) restarts.push_back(*byte);
    if (*byte + 1 < to) restarts.push_back(*byte + 1);
  }
  std::inplace_merge(restarts.begin(), restarts.begin() + static_cast<std::ptrdiff_t>(held), restarts.end());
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
  const std::size_t passed = std::min(from.uncoded, uncodedAt(from.byte));
  entry += static_cast<std::ptrdiff_t>(passed);
  // Those at `to` are counted from the text's order there, which begins
  // before `from` when both stand at one byte.
  std::size_t atTo = from.byte == to.byte ? passed : 0;
  for (; entry != entries.end() && entry->offset <= to.byte; ++entry) {
    if (entry->offset == to.byte && atTo++ >= to.uncoded) break;
    span.uncoded.push_back({entry->offset - from.byte, entry->character});
  }
  const auto seamsFrom = std::upper_bound(seams_.begin(), seams_.end(), from.byte);
  const auto seamsTo = std::lower_bound(seamsFrom, seams_.end(), to.byte);
  for (auto seam = seamsFrom; seam != seamsTo; ++seam) span.seams.push_back(*seam - from.byte);
  const auto keptFrom = std::lower_bound(kept_.begin(), kept_.end(), from.byte);
  for (auto byte = keptFrom; byte != kept_.end() && *byte < to.byte; ++byte) span.kept.push_back(*byte - from.byte);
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
  // Where the text's own reading starts afresh other than at a character
  // without a code: there alone may the file's reading part from it.
  std::vector<std::size_t> restarts;
  std::merge(seams_.begin(), seams_.end(), kept_.begin(), kept_.end(), std::back_inserter(restarts));
  restarts.erase(std::unique(restarts.begin(), restarts.end()), restarts.end());
  for (const std::size_t restart : restarts) {
    if (restart >= written) break;
    if (std::optional<UnencodableCharacter> misread = misreadAt(restart, written)) return misread;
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

EditedText::Cut EditedText::cutAt(std::size_t at, std::size_t limit, bool held) const {
  if (held && keptByteAt(at)) return {at, 1, Cut::Kind::Kept};
  const std::string bytes = bytes_.bytes(at, std::min(limit, at + 2));
  if (bytes.size() == 2 && bytes[0] == '\r' && bytes[1] == '\n') return {at, 2, Cut::Kind::LineBreak};
  if (characterLength(bytes, 0) == 2) {
    const std::u16string read = decodeCp932(bytes).text;
    if (read.size() == 1 && !isRawByteStandIn(read[0])) return {at, 2, Cut::Kind::Character, read[0]};
    return {at, 2, Cut::Kind::KeptPair};
  }
  const std::u16string read = decodeCp932(bytes.substr(0, 1)).text;
  if (isRawByteStandIn(read[0]) || read[0] == u'\r' || read[0] == u'\n') return {at, 1, Cut::Kind::Kept};
  return {at, 1, Cut::Kind::Character, read[0]};
}

EditedText::Cut EditedText::cutBefore(std::size_t seam) const { return cutHolding(seam - 1, seam); }

EditedText::Cut EditedText::cutHolding(std::size_t byte, std::size_t limit) const {
  // Read from where reading last started afresh before it: its line's start,
  // a seam, a character without a code or a byte held kept.
  std::size_t floor = bytes_.lineStart(bytes_.lineOf(byte));
  const auto seamBefore = std::upper_bound(seams_.begin(), seams_.end(), byte);
  if (seamBefore != seams_.begin()) floor = std::max(floor, *(seamBefore - 1));
  const auto& entries = uncoded_.entries();
  const auto entryBefore = std::upper_bound(entries.begin(), entries.end(), byte,
                                            [](std::size_t at, const UncodedCharacter& e) { return at < e.offset; });
  if (entryBefore != entries.begin()) floor = std::max(floor, (entryBefore - 1)->offset);
  // A byte held kept is an item of its own, read afresh after it.
  if (keptByteAt(byte)) return {byte, 1, Cut::Kind::Kept};
  const auto heldBefore = std::lower_bound(kept_.begin(), kept_.end(), byte);
  if (heldBefore != kept_.begin()) floor = std::max(floor, *(heldBefore - 1) + 1);
  // Lead bytes pair up from the start of their run: the byte ends a
  // two-byte cut when the run up to it is odd.
  const std::size_t run = leadRunStart(byte, floor);
  if (byte > floor && (byte - run) % 2 == 1) {
    const Cut pair = cutAt(byte - 1, limit);
    if (pair.length == 2) return pair;
  }
  return cutAt(byte, limit);
}

std::optional<UnencodableCharacter> EditedText::misreadAt(std::size_t seam, std::size_t written) const {
  if (seam >= written) return std::nullopt;
  // The file is read from its start, a CR LF a line break and characters cut
  // as characterLength cuts them, with no seam at all. That reading is in
  // step with the text's own up to this seam (none before it was misread),
  // so it parts from it here only if its cut holding the byte before the
  // seam crosses it.
  bool crosses = false;
  if (seam > 0) {
    const std::string around = bytes_.bytes(seam - 1, seam + 1);
    const auto last = byteOf(around[0]);
    const auto next = byteOf(around[1]);
    if (last == '\r') {
      crosses = next == '\n';
    } else if (isLeadByte(last) && isTrailByte(next)) {
      crosses = (seam - leadRunStart(seam, bytes_.lineStart(bytes_.lineOf(seam - 1)))) % 2 == 1;
    }
  }
  // A byte held kept may be read otherwise where the file's reading starts
  // a cut at it too: alone, or with the byte after it.
  if (!crosses && !keptByteAt(seam)) return std::nullopt;

  // Both readings side by side from here until they cut at the same place
  // again, each cut of the file's reading held against the items it covers
  // (an item is named by where it starts).
  std::vector<Cut> cuts;
  if (crosses) cuts.push_back(cutBefore(seam));
  const auto limitAfter = [&](std::size_t at) { return std::min(written, restartAfter(at)); };
  std::size_t ownNext = seam;
  const auto ownerOf = [&](std::size_t byte) -> const Cut* {
    while (ownNext <= byte && ownNext < written) {
      cuts.push_back(cutAt(ownNext, limitAfter(ownNext)));
      ownNext += cuts.back().length;
    }
    for (const Cut& cut : cuts) {
      if (byte >= cut.start && byte < cut.start + cut.length) return &cut;
    }
    return nullptr;  // an item before these, or none
  };
  // The item holding `byte`: a kept pair is two items.
  const auto itemOf = [&](std::size_t byte) {
    const Cut* cut = ownerOf(byte);
    if (cut == nullptr) return std::pair<std::size_t, Cut::Kind>(~byte, Cut::Kind::Kept);
    if (cut->kind == Cut::Kind::KeptPair) return std::pair(byte, Cut::Kind::Kept);
    return std::pair(cut->start, cut->kind);
  };
  const auto refusal = [&](std::size_t byte) {
    const auto [start, kind] = itemOf(byte);
    const std::size_t line = bytes_.lineOf(start) + 1;
    const std::size_t column = columnOf({start, 0}) + 1;
    if (kind == Cut::Kind::Character) {
      return UnencodableCharacter(line, column, static_cast<std::uint32_t>(ownerOf(byte)->codePoint),
                                  UnencodableCharacter::Reason::JoinsRawByte);
    }
    const auto kept = byteOf(bytes_.bytes(start, start + 1)[0]);
    return UnencodableCharacter(line, column, static_cast<std::uint32_t>(kRawByteStandIn + kept),
                                UnencodableCharacter::Reason::JoinsRawByte, kept);
  };

  for (std::size_t at = crosses ? seam - 1 : seam; at < written;) {
    const std::string bytes = bytes_.bytes(at, std::min(written, at + 2));
    const auto first = byteOf(bytes[0]);
    if (bytes.size() == 2 && first == '\r' && bytes[1] == '\n') {
      if (itemOf(at) != itemOf(at + 1) || itemOf(at).second != Cut::Kind::LineBreak) return refusal(at);
      at += 2;
    } else if (first == '\r' || first == '\n') {
      if (itemOf(at).second != Cut::Kind::Kept) return refusal(at);
      at += 1;
    } else {
      const std::size_t length = characterLength(bytes, 0);
      const auto named = [&] {
        for (std::size_t byte = at; byte < at + length; ++byte) {
          if (itemOf(byte).second == Cut::Kind::Character) return byte;
        }
        return at;
      };
      const std::u16string read = decodeCp932(std::string_view(bytes).substr(0, length)).text;
      if (std::all_of(read.begin(), read.end(), [](char16_t unit) { return isRawByteStandIn(unit); })) {
        for (std::size_t byte = at; byte < at + length; ++byte) {
          if (itemOf(byte).second != Cut::Kind::Kept) return refusal(named());
        }
      } else {
        // One character, written whole by one character item and nothing else.
        const auto item = itemOf(at);
        const bool whole = item.second == Cut::Kind::Character && itemOf(at + length - 1) == item &&
                           (at == 0 || itemOf(at - 1) != item) &&
                           (at + length == written || itemOf(at + length) != item);
        if (!whole) return refusal(named());
      }
      at += length;
    }
    // In step again where the text's own reading starts a cut too.
    while (ownNext < at && ownNext < written) {
      cuts.push_back(cutAt(ownNext, limitAfter(ownNext)));
      ownNext += cuts.back().length;
    }
    if (ownNext == at || std::any_of(cuts.begin() + (crosses ? 1 : 0), cuts.end(),
                                     [at](const Cut& cut) { return cut.start == at; })) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace sorv
