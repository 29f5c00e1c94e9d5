/*
 * Counts a text's lines, CR LFs and bytes, turns those counts into the bytes a load would add, and
 * throws LoadExceedsMemory when that passes a budget drawn from the machine's limits.
 */
#include "text_view/text_view_memory.h"

#include <algorithm>
#include <string>

namespace sorv {

TextViewCounts textViewCountsOf(std::string_view text, const Cp932Scan& scan) {
  TextViewCounts counts;
  if (text.empty()) return counts;
  counts.breaks = scan.crLfs;
  // A last line without an end still counts: "ab\ncd" with one line end gives 2 lines.
  const bool lastLineEnded = text.back() == '\n' || text.back() == '\r';
  counts.lines = scan.lineEnds + (lastLineEnded ? 0 : 1);
  counts.bytes = text.size();
  return counts;
}

TextViewCounts textViewCountsOf(std::string_view text) { return textViewCountsOf(text, scanCp932(text)); }

std::uint64_t textViewLoadBytes(const TextViewCounts& counts) {
  // Rounds up to whole chunks: one byte past a chunk's size makes two chunks.
  const std::uint64_t chunks = (counts.bytes + kTextViewChunkBytes - 1) / kTextViewChunkBytes;
  return 2 * counts.bytes + counts.breaks * kTextViewBytesPerBreak + chunks * kTextViewBytesPerChunk;
}

std::uint64_t loadBudget(const MemoryLimits& limits) {
  // A machine that does not say what it has gets the cap.
  std::uint64_t budget = limits.physical == 0 ? kLargestLoadBudget : std::min(limits.physical / 2, kLargestLoadBudget);
  for (const MemoryCeiling& ceiling : limits.ceilings) {
    // Divides before multiplying so the product cannot overflow; 100 bytes of room give 75.
    budget = std::min(budget, roomUnder(ceiling) / kRoomShareDenominator * kRoomShareNumerator);
  }
  return budget;
}

void refuseLoadBeyond(std::string_view text, std::string_view path, std::uint64_t budget) {
  refuseLoadBeyond(textViewCountsOf(text), path, budget);
}

void refuseLoadBeyond(const TextViewCounts& counts, std::string_view path, std::uint64_t budget) {
  const std::uint64_t needed = textViewLoadBytes(counts);
  if (needed > budget) throw LoadExceedsMemory(std::string(path), counts.lines, needed, budget);
}

}  // namespace sorv
