// Code page 932 text as the file holds it, byte for byte, in chunks, with the
// places of its line breaks: what the editor's own text view shows and edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "shared/load_buffer.h"

namespace sorv {

// A line break is CR LF and nothing else: a lone CR or LF, and bytes that are
// no character, are bytes of their line like any other. Positions are byte
// offsets from the start of the text; lines count from 0, and the last line is
// the one after the last CR LF (empty when the text ends with one).
//
// The bytes are held in chunks of at most 64 KiB, so an edit moves at most
// one chunk's bytes, and each chunk keeps the offsets of its breaks in 16
// bits: two bytes a line. A CR LF never straddles two chunks, so a chunk's
// breaks are found in that chunk alone.
class ChunkedText {
 public:
  // The most a chunk holds: a break's offset within it fits 16 bits.
  static constexpr std::size_t kMaxChunkBytes = 65535;
  // What a load puts in a chunk, leaving room for edits before it splits.
  static constexpr std::size_t kLoadChunkBytes = 32768;

  // `loadChunkBytes` below kLoadChunkBytes is for tests, which need chunk
  // boundaries within a few bytes; a chunk then splits past twice that.
  explicit ChunkedText(std::size_t loadChunkBytes = kLoadChunkBytes);
  // A copy's chunks are its own; an assignment lets go of the chunks it
  // replaces before the memory they were loaded into.
  ChunkedText(const ChunkedText& other);
  ChunkedText(ChunkedText&& other) noexcept = default;
  ChunkedText& operator=(const ChunkedText& other);
  ChunkedText& operator=(ChunkedText&& other) noexcept;
  ~ChunkedText() = default;

  // Adds `bytes` at the end, as a load reads a file a piece at a time. The
  // first bytes of a text, when many, go into one block of memory (see
  // LoadBlock) made for them.
  void append(std::string_view bytes);
  // append(buffer.bytes()) to an empty text, the chunks made in the buffer's
  // own memory, in front of the bytes still to be cut: the pages the load
  // read are the pages the text keeps, and no second copy of it is made.
  // Where the buffer's headroom is too small for that, or the text is not
  // empty, the bytes are copied as append() copies them.
  void adoptLoaded(LoadBuffer&& buffer);

  std::size_t size() const { return starts_.back().bytes; }
  std::size_t lineCount() const { return starts_.back().breaks + 1; }
  // Where line `line` (below lineCount()) starts, and where it ends, before
  // its CR LF or at the end of the text.
  std::size_t lineStart(std::size_t line) const;
  std::size_t lineEnd(std::size_t line) const;
  // The line holding the byte at `pos` (at most size()); a CR LF belongs to
  // the line it ends.
  std::size_t lineOf(std::size_t pos) const;

  // The bytes from `from` to `to` (from <= to <= size()).
  std::string bytes(std::size_t from, std::size_t to) const;
  // The bytes of line `line` without its CR LF.
  std::string line(std::size_t line) const { return bytes(lineStart(line), lineEnd(line)); }
  // All of it, as a save writes it.
  std::string all() const { return bytes(0, size()); }
  // Calls f(bytes) with each chunk's bytes in order: all of it, never joined.
  template <typename F>
  void forEachChunk(F&& f) const {
    for (const Chunk& chunk : chunks_) f(std::string_view(chunk.bytes));
  }

  // Edits. `pos`, `from` and `to` are at most size(), from <= to.
  void insert(std::size_t pos, std::string_view bytes);
  void erase(std::size_t from, std::size_t to);

  // Whether the CR LF whose LF is at `lf` is no line break but a lone CR and
  // a lone LF that an edit brought side by side, as the text they belong to
  // reads them; nothing for bytes there that are no CR LF. Such a pair stays
  // apart until an edit takes its CR or LF or writes between them.
  void keepApart(std::size_t lf, bool apart);
  // The offsets of the LFs of the pairs kept apart, in order.
  const std::vector<std::size_t>& keptApart() const { return apart_; }

  // What the index costs beyond the bytes, for those who measure it.
  std::size_t indexBytes() const;
  std::size_t chunkCount() const { return chunks_.size(); }

  // Throws std::logic_error naming the first rule of the chunks and their
  // index that does not hold (text_invariants.cpp); slow, for checks.
  void checkInvariants() const;

 private:
  struct Chunk {
    std::pmr::string bytes;
    std::vector<std::uint16_t> breaks;  // offsets of the CR of each CR LF
  };
  // Bytes and breaks before each chunk, one more entry for the end.
  struct Start {
    std::size_t bytes = 0;
    std::size_t breaks = 0;
  };

  // The chunk holding `pos`; a position at a boundary is in the chunk it ends.
  std::size_t chunkOf(std::size_t pos) const;
  // The chunk holding break `index` (counted from 0 over the whole text).
  std::size_t chunkOfBreak(std::size_t index) const;
  // Offset of break `index` from the start of the text.
  std::size_t breakPosition(std::size_t index) const;
  // Splits chunk `at` into chunks of loadChunk_ bytes when it grew past maxChunk_.
  void splitIfLarge(std::size_t at);
  // Keeps a CR LF out of the boundary after chunk `at`, and drops empty chunks there.
  void mendBoundary(std::size_t at);
  static void index(Chunk& chunk);
  void recount();
  // Recounts, leaving the pairs kept apart out of the breaks.
  void recountApart();

  void swap(ChunkedText& other) noexcept;

  std::size_t loadChunk_;
  std::size_t maxChunk_;
  // Before the chunks, so that they go first: some may lie in it.
  std::shared_ptr<std::pmr::memory_resource> loaded_;
  std::vector<Chunk> chunks_;
  std::vector<Start> starts_;
  std::vector<std::size_t> apart_;
};

}  // namespace sorv
