// A private folder for the files a test, a benchmark or a fuzzer writes,
// removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorv::testkit {

class ScratchFolder {
 public:
  // Where the folder is made: on the disk of the system's temporary folder
  // ($TMPDIR or /tmp), which measured saves are meant to hit, or in memory
  // (/dev/shm where it exists), for work that writes and syncs files by the
  // thousand.
  enum class On { Disk, Memory };

  // Throws std::system_error when no folder can be made.
  explicit ScratchFolder(On on = On::Disk);
  // A folder in `parent`, for work that needs a file system of its own kind.
  explicit ScratchFolder(const std::filesystem::path& parent);
  // Removes the folder and its contents, giving back any rights a test took away.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(std::string_view name) const;

  // The names in the folder, sorted, one a line: shows any file left behind.
  std::string listing() const;

 private:
  std::filesystem::path path_;
};

}  // namespace sorv::testkit
