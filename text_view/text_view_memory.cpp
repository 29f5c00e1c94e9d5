#include "text_view/text_view_memory.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace sorv {

TextViewCounts textViewCountsOf(std::string_view text) {
  TextViewCounts counts;
  if (text.empty()) return counts;
  // Counted byte by byte rather than searched for: a file of empty lines has
  // a CR or an LF in every byte, and a search would be started for each.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
  unsigned char previous = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char byte = bytes[at];
    crs += byte == '\r' ? 1 : 0;
    lfs += byte == '\n' ? 1 : 0;
    counts.breaks += byte == '\n' && previous == '\r' ? 1 : 0;
    previous = byte;
  }
  // The LF of a CR LF ends no second line.
  const std::uint64_t lineEnds = crs + lfs - counts.breaks;
  const bool lastLineEnded = text.back() == '\n' || text.back() == '\r';
  counts.lines = lineEnds + (lastLineEnded ? 0 : 1);
  counts.bytes = text.size();
  return counts;
}

std::uint64_t textViewLoadBytes(const TextViewCounts& counts) {
  const std::uint64_t chunks = (counts.bytes + kTextViewChunkBytes - 1) / kTextViewChunkBytes;
  return 2 * counts.bytes + counts.breaks * kTextViewBytesPerBreak + chunks * kTextViewBytesPerChunk;
}

std::uint64_t loadBudget(std::uint64_t physicalBytes) {
  // A machine that does not say what it has gets the cap.
  if (physicalBytes == 0) return kLargestLoadBudget;
  return std::min(physicalBytes / 2, kLargestLoadBudget);
}

std::uint64_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void refuseLoadBeyond(std::string_view text, std::string_view path, std::uint64_t budget) {
  const TextViewCounts counts = textViewCountsOf(text);
  const std::uint64_t needed = textViewLoadBytes(counts);
  if (needed > budget) throw LoadExceedsMemory(std::string(path), counts.lines, needed, budget);
}

}  // namespace sorv
