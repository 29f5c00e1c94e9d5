// Picks the inputs that run a costly check. A hash of all of an input's bytes
// decides, not one byte of it: libFuzzer mutates the inputs it keeps, and
// most mutants keep any given byte, so a pick by one byte would soon run the
// costly check on most inputs; nearly every mutant has a hash of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorv::fuzz {

// True for about one input in `oneIn`.
inline bool isRareInput(const std::uint8_t* data, std::size_t size, std::uint32_t oneIn) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash % oneIn == 0;
}

}  // namespace sorv::fuzz
