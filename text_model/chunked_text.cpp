#include "text_model/chunked_text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "shared/line_end_scan.h"
#include "text_model/load_block.h"

namespace sorv {

ChunkedText::ChunkedText(std::size_t loadChunkBytes)
    : loadChunk_(std::clamp<std::size_t>(loadChunkBytes, 2, kLoadChunkBytes)),
      maxChunk_(std::min(kMaxChunkBytes, 2 * loadChunk_)),
      starts_(1) {}

// The copied chunks take memory as new does: the block stays with the text
// it was made for.
ChunkedText::ChunkedText(const ChunkedText& other)
    : loadChunk_(other.loadChunk_),
      maxChunk_(other.maxChunk_),
      chunks_(other.chunks_),
      starts_(other.starts_),
      apart_(other.apart_) {}

ChunkedText& ChunkedText::operator=(const ChunkedText& other) {
  ChunkedText copy(other);
  swap(copy);
  return *this;
}

ChunkedText& ChunkedText::operator=(ChunkedText&& other) noexcept {
  // What this held leaves with `other`, chunks first, then their block.
  swap(other);
  return *this;
}

void ChunkedText::swap(ChunkedText& other) noexcept {
  std::swap(loadChunk_, other.loadChunk_);
  std::swap(maxChunk_, other.maxChunk_);
  loaded_.swap(other.loaded_);
  chunks_.swap(other.chunks_);
  starts_.swap(other.starts_);
  apart_.swap(other.apart_);
}

void ChunkedText::append(std::string_view bytes) {
  // Worth a block of its own from here: below, the heap serves as well.
  constexpr std::size_t kBlockFrom = std::size_t{8} << 20;
  if (chunks_.empty() && !loaded_ && bytes.size() >= kBlockFrom) {
    // Each chunk takes loadChunk_ bytes, one more to keep a CR LF whole, and
    // its terminating null.
    const std::size_t chunks = bytes.size() / loadChunk_ + 2;
    loaded_ = std::make_shared<LoadBlock>(chunks * (loadChunk_ + 2));
  }
  std::pmr::memory_resource* const memory = loaded_ ? loaded_.get() : std::pmr::new_delete_resource();
  const auto newChunk = [&] {
    chunks_.push_back(Chunk{std::pmr::string(memory), {}});
    // Room for the byte that keeps a CR LF whole, so that it moves nothing.
    chunks_.back().bytes.reserve(loadChunk_ + 1);
  };
  while (!bytes.empty()) {
    if (chunks_.empty()) newChunk();
    Chunk& last = chunks_.back();
    std::size_t take = loadChunk_ - std::min(last.bytes.size(), loadChunk_);
    if (take == 0) {
      // A full chunk takes one byte more only to keep a CR LF whole.
      if (last.bytes.back() == '\r' && bytes.front() == '\n') {
        take = 1;
      } else {
        newChunk();
        continue;
      }
    }
    take = std::min(take, bytes.size());
    last.bytes.append(bytes.substr(0, take));
    index(last);
    bytes.remove_prefix(take);
  }
  recount();
}

void ChunkedText::adoptLoaded(LoadBuffer&& buffer) {
  // A chunk's memory is its bytes, the one byte that keeps a CR LF whole and
  // its terminating null: chunk k starts at most 2k bytes further into the
  // block than its bytes stood after the headroom. With that much headroom,
  // and a chunk's worth more, no chunk overlaps the bytes it is cut from or
  // any not yet cut.
  const std::size_t chunks = buffer.size() / loadChunk_ + 2;
  const std::size_t needed = 2 * chunks + loadChunk_ + 2;
  if (!chunks_.empty() || loaded_ || buffer.headroom() < needed) {
    append(buffer.bytes());
    return;
  }
  const std::string_view bytes = buffer.bytes();
  loaded_ = std::make_shared<LoadBlock>(std::move(buffer));
  append(bytes);
}

std::size_t ChunkedText::lineStart(std::size_t line) const {
  return line == 0 ? 0 : breakPosition(line - 1) + 2;
}

std::size_t ChunkedText::lineEnd(std::size_t line) const {
  return line + 1 >= lineCount() ? size() : breakPosition(line);
}

std::size_t ChunkedText::lineOf(std::size_t pos) const {
  if (chunks_.empty()) return 0;
  const std::size_t at = chunkOf(pos);
  const std::size_t within = pos - starts_[at].bytes;
  const std::vector<std::uint16_t>& breaks = chunks_[at].breaks;
  // Breaks whose CR LF ends at or before `pos`.
  const auto ended = within < 2 ? breaks.begin()
                                : std::upper_bound(breaks.begin(), breaks.end(), within - 2);
  return starts_[at].breaks + static_cast<std::size_t>(ended - breaks.begin());
}

std::string ChunkedText::bytes(std::size_t from, std::size_t to) const {
  if (from > to || to > size()) throw std::out_of_range("ChunkedText::bytes: range outside the text");
  std::string out;
  out.reserve(to - from);
  if (from == to) return out;
  for (std::size_t at = chunkOf(from + 1); out.size() < to - from; ++at) {
    const std::pmr::string& chunk = chunks_[at].bytes;
    const std::size_t begin = from > starts_[at].bytes ? from - starts_[at].bytes : 0;
    const std::size_t end = std::min(chunk.size(), to - starts_[at].bytes);
    out.append(chunk.data() + begin, end - begin);
  }
  return out;
}

void ChunkedText::insert(std::size_t pos, std::string_view bytes) {
  if (pos > size()) throw std::out_of_range("ChunkedText::insert: position outside the text");
  if (bytes.empty()) return;
  if (chunks_.empty()) {
    append(bytes);
    return;
  }
  const std::size_t at = chunkOf(pos);
  Chunk& chunk = chunks_[at];
  chunk.bytes.insert(pos - starts_[at].bytes, bytes);
  index(chunk);
  const std::size_t before = chunks_.size();
  splitIfLarge(at);
  const std::size_t last = at + (chunks_.size() - before);
  mendBoundary(last);
  if (at > 0) mendBoundary(at - 1);
  // A pair written between is no pair any more.
  const auto first = std::lower_bound(apart_.begin(), apart_.end(), pos);
  const auto after = first != apart_.end() && *first == pos ? apart_.erase(first) : first;
  for (auto lf = after; lf != apart_.end(); ++lf) *lf += bytes.size();
  recountApart();
}

void ChunkedText::erase(std::size_t from, std::size_t to) {
  if (from > to || to > size()) throw std::out_of_range("ChunkedText::erase: range outside the text");
  if (from == to) return;
  std::size_t at = chunkOf(from + 1);
  const std::size_t first = at;
  std::size_t within = from - starts_[at].bytes;
  for (std::size_t left = to - from; left > 0; ++at, within = 0) {
    Chunk& chunk = chunks_[at];
    const std::size_t taken = std::min(left, chunk.bytes.size() - within);
    chunk.bytes.erase(within, taken);
    index(chunk);
    left -= taken;
  }
  const auto emptied = std::remove_if(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                                      chunks_.begin() + static_cast<std::ptrdiff_t>(at),
                                      [](const Chunk& chunk) { return chunk.bytes.empty(); });
  chunks_.erase(emptied, chunks_.begin() + static_cast<std::ptrdiff_t>(at));
  // What stood either side of the erased bytes now meets at one boundary at most.
  if (first < chunks_.size()) mendBoundary(first);
  if (first > 0) mendBoundary(first - 1);
  // Pairs whose CR or LF went are gone.
  const auto taken = std::lower_bound(apart_.begin(), apart_.end(), from);
  const auto after = apart_.erase(taken, std::upper_bound(taken, apart_.end(), to));
  for (auto lf = after; lf != apart_.end(); ++lf) *lf -= to - from;
  recountApart();
}

void ChunkedText::keepApart(std::size_t lf, bool apart) {
  if (lf == 0 || lf >= size() || bytes(lf - 1, lf + 1) != "\r\n") return;
  const auto found = std::lower_bound(apart_.begin(), apart_.end(), lf);
  const bool was = found != apart_.end() && *found == lf;
  if (was == apart) return;
  if (apart) {
    apart_.insert(found, lf);
  } else {
    apart_.erase(found);
    index(chunks_[chunkOf(lf)]);
  }
  recountApart();
}

void ChunkedText::recountApart() {
  recount();
  if (apart_.empty()) return;
  for (const std::size_t lf : apart_) {
    // A CR LF never straddles two chunks: the LF's chunk holds the CR.
    const std::size_t at = chunkOf(lf);
    std::vector<std::uint16_t>& breaks = chunks_[at].breaks;
    const auto cr = std::lower_bound(breaks.begin(), breaks.end(), lf - 1 - starts_[at].bytes);
    if (cr != breaks.end() && *cr == lf - 1 - starts_[at].bytes) breaks.erase(cr);
  }
  recount();
}

std::size_t ChunkedText::indexBytes() const {
  std::size_t total = starts_.capacity() * sizeof(Start) + chunks_.capacity() * sizeof(Chunk);
  for (const Chunk& chunk : chunks_) total += chunk.breaks.capacity() * sizeof(std::uint16_t);
  return total;
}

std::size_t ChunkedText::chunkOf(std::size_t pos) const {
  const auto after = std::lower_bound(starts_.begin(), starts_.end(), pos,
                                      [](const Start& start, std::size_t p) { return start.bytes < p; });
  const auto at = static_cast<std::size_t>(after - starts_.begin());
  return std::min(at == 0 ? 0 : at - 1, chunks_.size() - 1);
}

std::size_t ChunkedText::chunkOfBreak(std::size_t index) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), index,
                                      [](std::size_t i, const Start& start) { return i < start.breaks; });
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::size_t ChunkedText::breakPosition(std::size_t index) const {
  if (index + 1 >= lineCount()) throw std::out_of_range("ChunkedText: no such line");
  const std::size_t at = chunkOfBreak(index);
  return starts_[at].bytes + chunks_[at].breaks[index - starts_[at].breaks];
}

void ChunkedText::splitIfLarge(std::size_t at) {
  if (chunks_[at].bytes.size() <= maxChunk_) return;
  const std::pmr::string whole = std::move(chunks_[at].bytes);
  std::vector<Chunk> pieces;
  for (std::size_t from = 0; from < whole.size();) {
    std::size_t to = std::min(whole.size(), from + loadChunk_);
    if (to < whole.size() && whole[to - 1] == '\r' && whole[to] == '\n') ++to;
    Chunk piece;
    piece.bytes = whole.substr(from, to - from);
    index(piece);
    pieces.push_back(std::move(piece));
    from = to;
  }
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at));
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(pieces.begin()),
                 std::make_move_iterator(pieces.end()));
}

void ChunkedText::mendBoundary(std::size_t at) {
  if (at + 1 >= chunks_.size()) return;
  Chunk& before = chunks_[at];
  Chunk& after = chunks_[at + 1];
  if (before.bytes.empty() || after.bytes.empty()) return;
  if (before.bytes.back() != '\r' || after.bytes.front() != '\n') return;
  if (before.bytes.size() < maxChunk_) {
    before.bytes.push_back('\n');
    after.bytes.erase(0, 1);
  } else {
    after.bytes.insert(after.bytes.begin(), '\r');
    before.bytes.pop_back();
  }
  index(before);
  index(after);
  if (after.bytes.empty()) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at + 1));
  } else {
    splitIfLarge(at + 1);
  }
}

void ChunkedText::index(Chunk& chunk) {
  chunk.breaks.clear();
  appendCrLfOffsets(chunk.bytes, chunk.breaks);
  chunk.breaks.shrink_to_fit();
}

void ChunkedText::recount() {
  starts_.resize(chunks_.size() + 1);
  for (std::size_t at = 0; at < chunks_.size(); ++at) {
    starts_[at + 1].bytes = starts_[at].bytes + chunks_[at].bytes.size();
    starts_[at + 1].breaks = starts_[at].breaks + chunks_[at].breaks.size();
  }
}

}  // namespace sorv
