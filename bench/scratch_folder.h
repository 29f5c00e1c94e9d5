// A private folder for the files a measurement writes, removed with its contents.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace sorv::bench {

class ScratchFolder {
 public:
  // A new folder in the system's temporary folder ($TMPDIR or /tmp), which
  // sits on the disk the measured saves are meant to hit. Throws
  // std::system_error.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = std::move(pattern);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace sorv::bench
