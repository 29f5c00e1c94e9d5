// The refusal of a load that the text area has not the memory to hold.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sorv {

// Raised by setLoadedText before anything has changed, when the text area
// would take more memory for the text than a load may take on this machine:
// what the file at `path` holds and what it would need, both in bytes.
class LoadExceedsMemory : public std::runtime_error {
 public:
  LoadExceedsMemory(std::string path, std::uint64_t lines, std::uint64_t needed, std::uint64_t budget);

  const std::string& path() const noexcept { return path_; }
  // The file's lines: every CR LF, lone CR and lone LF ends one.
  std::uint64_t lines() const noexcept { return lines_; }
  // What the load would take, in bytes.
  std::uint64_t needed() const noexcept { return needed_; }
  // The most a load may take here, in bytes.
  std::uint64_t budget() const noexcept { return budget_; }

 private:
  std::string path_;
  std::uint64_t lines_;
  std::uint64_t needed_;
  std::uint64_t budget_;
};

}  // namespace sorv
