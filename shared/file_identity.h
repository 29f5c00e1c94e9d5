// Which version of a file a window last read or wrote, to tell whether
// another program has changed it since.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace sorv {

// A file's place (device and inode), size and modification time to the
// nanosecond, as fstat gave them for the file actually read or written. Two
// are equal when nothing a save or an editor does to a file came between.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;

  static FileIdentity of(const struct stat& info) noexcept;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` now, links followed; nothing when there
// is no file there any more or it cannot be looked at (the save that follows
// reports why).
std::optional<FileIdentity> currentIdentity(const std::string& path);

// A file a window last loaded or saved: the name it was given by, and the
// version the window read or wrote.
struct KnownFile {
  std::string path;
  FileIdentity identity;
  // Whether it is a cipher file, read or written with the key in force.
  bool ciphered = false;
};

}  // namespace sorv
