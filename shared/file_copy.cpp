/*
 * Copies bytes between open descriptors with positioned reads and writes, so neither file's own
 * offset is used or moved. copyContents reads the source in 1 MiB blocks and hands each to
 * writeAllAt at the same offset. It then cuts the target to the copied length and, if asked, syncs
 * it.
 */
#include "shared/file_copy.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "shared/file_error.h"

namespace sorv {

void writeAllAt(int fd, std::string_view bytes, off_t offset, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw FileError(path, FileError::Operation::Write, errno);
    }
    // A short write leaves the rest of the bytes for the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    offset += wrote;
  }
}

void copyContents(int from, int to, const std::string& fromPath, const std::string& toPath, bool sync) {
  std::vector<char> buffer(std::size_t{1} << 20);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(fromPath, FileError::Operation::Read, errno);
    if (got == 0) break;
    writeAllAt(to, {buffer.data(), static_cast<std::size_t>(got)}, offset, toPath);
    offset += got;
  }
  // Truncating drops any old tail: a target that held 10 bytes, given a 4-byte source, ends at 4
  // bytes.
  if (::ftruncate(to, offset) != 0 || (sync && ::fsync(to) != 0)) throw FileError(toPath, FileError::Operation::Write, errno);
}

}  // namespace sorv
