// What a text costs the text area in memory, counted from its code page 932
// bytes before any of it is decoded, and how much a load may take.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorv {

// The counts of a text that the text area's memory follows.
struct TextAreaCounts {
  // The file's lines: every CR LF, lone CR and lone LF ends one, and a last
  // line without an end counts too; 0 for an empty text.
  std::uint64_t lines = 0;
  // The blocks of the text area's document: one per line that a CR LF ends
  // (a lone CR or LF is a character of its line there), plus the blocks that
  // continue a long line, of which it counts at most one too many a line.
  std::uint64_t blocks = 0;
  // The UTF-16 units of the document: one per character, one per byte that
  // is no character, one per break between blocks.
  std::uint64_t units = 0;
  // The code page 932 bytes.
  std::uint64_t bytes = 0;
};

// What a load adds to the program's peak resident set for each block and
// each unit of the text area's document, beside the bytes it is handed:
// fitted to loads on the offscreen platform (text_area_memory_bench, see
// bench/README.md). 20 M empty lines took 2100 MiB, 110 bytes a line; a
// single line of 20 MiB, 5.1 bytes a unit with its byte.
inline constexpr std::uint64_t kTextAreaBytesPerBlock = 106;
inline constexpr std::uint64_t kTextAreaBytesPerUnit = 4;

// The most a load may take on any machine: the largest Japanese text the read
// limit lets in (256 MiB, estimated at about 1.2 GiB) loads, 20 M empty
// lines (about 2 GiB, measured 2.1 GiB and minutes) do not.
inline constexpr std::uint64_t kLargestTextAreaLoad = std::uint64_t{1536} << 20;

// Counts `text` (code page 932 bytes, as a load hands it to the text area)
// in one pass over its bytes.
TextAreaCounts textAreaCountsOf(std::string_view text);

// What a load of a text with `counts` adds to the program's peak, in bytes:
// the text area's document with its blocks and units, and the bytes handed
// to it.
std::uint64_t textAreaLoadBytes(const TextAreaCounts& counts);

// The most a load may take on a machine with `physicalBytes` of memory: half
// of it, and never more than kLargestTextAreaLoad; the cap when
// `physicalBytes` is 0 (unknown).
std::uint64_t textAreaLoadBudget(std::uint64_t physicalBytes);

// The physical memory of this machine, in bytes (sysconf); 0 when the
// system does not tell.
std::uint64_t physicalMemoryBytes();

}  // namespace sorv
