#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "file_error.h"
#include "unique_fd.h"

namespace sorv {
namespace {

// The file at `path` opened for reading, and its status. A folder is refused:
// read() would fail on it only after the open had succeeded.
UniqueFd openToRead(const std::string& path, struct stat& info) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw FileError(path, FileError::Operation::Open, errno);
  if (::fstat(fd.get(), &info) != 0) throw FileError(path, FileError::Operation::Read, errno);
  if (S_ISDIR(info.st_mode)) throw FileError(path, FileError::Operation::Read, EISDIR);
  return fd;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  struct stat info {};
  const UniqueFd fd = openToRead(path, info);

  std::string bytes;
  // The size is a hint only: the file may grow or shrink while it is read.
  std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
  bytes.resize(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(path, FileError::Operation::Read, errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

void readFileInPieces(const std::string& path, std::size_t pieceSize,
                      const std::function<void(std::string_view)>& onPiece) {
  struct stat info {};
  const UniqueFd fd = openToRead(path, info);

  const auto piece = std::make_unique_for_overwrite<char[]>(pieceSize);
  for (;;) {
    const ssize_t got = ::read(fd.get(), piece.get(), pieceSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(path, FileError::Operation::Read, errno);
    }
    if (got == 0) return;
    onPiece(std::string_view(piece.get(), static_cast<std::size_t>(got)));
  }
}

std::uint64_t fileSizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw FileError(path, FileError::Operation::Open, errno);
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace sorv
