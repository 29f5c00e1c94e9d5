#include "text_area/text_area_memory.h"

#include <unistd.h>

#include <algorithm>

#include "shared/char_code.h"
#include "text_area/line_blocks.h"

namespace sorv {

TextAreaCounts textAreaCountsOf(std::string_view text) {
  TextAreaCounts counts;
  std::uint64_t crLf = 0;
  std::uint64_t lineEnds = 0;
  std::uint64_t pairs = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t pos = 0; pos < size; ++pos) {
    const unsigned char byte = bytes[pos];
    if (byte < 0x40) {
      if (byte == '\n') {
        ++lineEnds;
      } else if (byte == '\r') {
        ++lineEnds;
        // The LF of a CR LF ends no second line.
        if (pos + 1 < size && bytes[pos + 1] == '\n') {
          ++crLf;
          ++pos;
        }
      }
    } else if (isLeadByte(byte) && pos + 1 < size && isTrailByte(bytes[pos + 1])) {
      ++pairs;
      ++pos;
    }
  }
  const bool lastLineEnded = text.empty() || text.back() == '\n' || text.back() == '\r';
  counts.lines = lineEnds + (lastLineEnded ? 0 : 1);
  counts.bytes = size;
  // The units of the lines' characters, without the breaks between them.
  const std::uint64_t characters = size - pairs - 2 * crLf;
  // A long line breaks into blocks of at most kLineBlockUnits units, a little
  // earlier where a space or a comma is near, so a block takes no fewer than
  // this many; each block after the first adds the break before it, one unit.
  constexpr std::uint64_t kFewestUnitsABlock = kLineBlockUnits - 256;
  const std::uint64_t continuations = characters / kFewestUnitsABlock;
  counts.blocks = crLf + 1 + continuations;
  counts.units = characters + crLf + continuations;
  return counts;
}

std::uint64_t textAreaLoadBytes(const TextAreaCounts& counts) {
  // The bytes handed to the load are held until it ends.
  return counts.blocks * kTextAreaBytesPerBlock + counts.units * kTextAreaBytesPerUnit + counts.bytes;
}

std::uint64_t textAreaLoadBudget(std::uint64_t physicalBytes) {
  // A machine that does not say what it has gets the cap.
  if (physicalBytes == 0) return kLargestTextAreaLoad;
  return std::min(physicalBytes / 2, kLargestTextAreaLoad);
}

std::uint64_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace sorv
