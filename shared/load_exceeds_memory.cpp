/*
 * Builds the refusal's message from the path, the line count, the bytes needed and the budget, and
 * keeps each for callers.
 */
#include "shared/load_exceeds_memory.h"

#include <utility>

namespace sorv {

// A count of 3 lines, 900 bytes needed and a budget of 500 give "its 3 lines would take 900 bytes,
// more than the 500 a load may take".
LoadExceedsMemory::LoadExceedsMemory(std::string path, std::uint64_t lines, std::uint64_t needed,
                                     std::uint64_t budget)
    : std::runtime_error("will not load " + path + ": its " + std::to_string(lines) + " lines would take " +
                         std::to_string(needed) + " bytes, more than the " + std::to_string(budget) +
                         " a load may take"),
      path_(std::move(path)),
      lines_(lines),
      needed_(needed),
      budget_(budget) {}

}  // namespace sorv
