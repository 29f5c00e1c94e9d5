#include "text_view/text_view_memory.h"

#include <cstring>
#include <string>

namespace sorv {

TextViewCounts textViewCountsOf(std::string_view text) {
  TextViewCounts counts;
  if (text.empty()) return counts;
  std::uint64_t lineEnds = 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // CRs and LFs are rare beside the other bytes: memchr finds the next of
  // each a word at a time, and each is looked for again only once passed.
  const auto next = [end](const char* from, char byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found == nullptr ? end : static_cast<const char*>(found);
  };
  const char* cr = next(begin, '\r');
  const char* lf = next(begin, '\n');
  while (cr != end || lf != end) {
    ++lineEnds;
    if (lf < cr) {
      lf = next(lf + 1, '\n');
    } else if (lf != end && lf == cr + 1) {
      // The LF of a CR LF ends no second line.
      ++counts.breaks;
      cr = next(cr + 1, '\r');
      lf = next(lf + 1, '\n');
    } else {
      cr = next(cr + 1, '\r');
    }
  }
  const bool lastLineEnded = text.back() == '\n' || text.back() == '\r';
  counts.lines = lineEnds + (lastLineEnded ? 0 : 1);
  counts.bytes = text.size();
  return counts;
}

std::uint64_t textViewLoadBytes(const TextViewCounts& counts) {
  const std::uint64_t chunks = (counts.bytes + kTextViewChunkBytes - 1) / kTextViewChunkBytes;
  return 2 * counts.bytes + counts.breaks * kTextViewBytesPerBreak + chunks * kTextViewBytesPerChunk;
}

void refuseLoadBeyond(std::string_view text, std::string_view path, std::uint64_t budget) {
  const TextViewCounts counts = textViewCountsOf(text);
  const std::uint64_t needed = textViewLoadBytes(counts);
  if (needed > budget) throw LoadExceedsMemory(std::string(path), counts.lines, needed, budget);
}

}  // namespace sorv
