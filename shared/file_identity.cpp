/*
 * Takes a file's device, inode, size and nanosecond modification time from stat data, so that one
 * reading can be compared with a later one.
 */
#include "shared/file_identity.h"

namespace sorv {

FileIdentity FileIdentity::of(const struct stat& info) noexcept {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::optional<FileIdentity> currentIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity::of(info);
}

}  // namespace sorv
