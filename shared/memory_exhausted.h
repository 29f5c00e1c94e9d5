// A file command stopped because an allocation failed.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace sorv {

// Raised in place of std::bad_alloc, or std::length_error from a size no
// container can take, when a load or save of the file at `path` asked for
// more memory than the process could have. What was built for it has been
// freed on the way out: the text area and the file are as they were.
class MemoryExhausted : public std::runtime_error {
 public:
  MemoryExhausted(std::string path, bool save)
      : std::runtime_error((save ? "out of memory saving " : "out of memory loading ") + path),
        path_(std::move(path)),
        save_(save) {}

  const std::string& path() const noexcept { return path_; }
  bool save() const noexcept { return save_; }

 private:
  std::string path_;
  bool save_;
};

}  // namespace sorv
