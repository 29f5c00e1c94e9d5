// What a text costs the text view in memory, counted from its code page 932
// bytes before the view takes it, so that a load too large for the machine
// is refused before it has taken anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "codec/cp932_scan.h"
#include "shared/load_exceeds_memory.h"
#include "shared/memory_limits.h"
#include "text_model/chunked_text.h"

namespace sorv {

// The counts of a text that the view's memory follows.
struct TextViewCounts {
  // The file's lines as the user is told them: every CR LF, lone CR and lone
  // LF ends one, and a last line without an end counts too; 0 for an empty
  // text.
  std::uint64_t lines = 0;
  // The CR LFs: the only line breaks the view keeps an index entry for.
  std::uint64_t breaks = 0;
  // The code page 932 bytes.
  std::uint64_t bytes = 0;
};

// What the view's model holds beside the bytes themselves: an index entry of
// two bytes for each CR LF (each chunk's index is cut to its size once
// built), and for each chunk of a load its bookkeeping and the heap's, well
// under this.
inline constexpr std::uint64_t kTextViewBytesPerBreak = 2;
inline constexpr std::uint64_t kTextViewBytesPerChunk = 256;
// What a load puts in one chunk, which a load may exceed by one byte to keep a
// CR LF whole.
inline constexpr std::uint64_t kTextViewChunkBytes = ChunkedText::kLoadChunkBytes;

// Counts `text` from its scan, which a load makes anyway for its report.
TextViewCounts textViewCountsOf(std::string_view text, const Cp932Scan& scan);
// Counts `text` in one pass over its bytes.
TextViewCounts textViewCountsOf(std::string_view text);

// What a load of a text with `counts` adds to the program's peak, in bytes:
// the bytes handed to the view, which the load holds until it ends, their
// copy in the view's chunks, and the index.
std::uint64_t textViewLoadBytes(const TextViewCounts& counts);

// The most a load may take on any machine: the largest text the read limit
// lets in, 256 MiB, takes the view about 2.2 times its size; the margin is
// for a machine that has the memory but other work beside the editor.
inline constexpr std::uint64_t kLargestLoadBudget = std::uint64_t{1536} << 20;

// The share of the room left under a limit (an address-space, data or cgroup
// limit) that a load may take: the rest is for what the program does beside
// it, painting the loaded text and the first edits to it.
inline constexpr std::uint64_t kRoomShareNumerator = 3;
inline constexpr std::uint64_t kRoomShareDenominator = 4;

// The most a load may take under `limits`: half of the physical memory, and
// never more than kLargestLoadBudget (the cap when the physical memory is
// unknown), nor more than kRoomShareNumerator / kRoomShareDenominator of the
// room left under any of its ceilings.
std::uint64_t loadBudget(const MemoryLimits& limits);

// Throws LoadExceedsMemory, naming `path`, the lines and both figures, when a
// load of `text` would take more than `budget` bytes.
void refuseLoadBeyond(std::string_view text, std::string_view path, std::uint64_t budget);
// The same for a text already counted.
void refuseLoadBeyond(const TextViewCounts& counts, std::string_view path, std::uint64_t budget);

}  // namespace sorv
