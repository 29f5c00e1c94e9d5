// Reading a file a user named: only a regular file, never blocking, never
// past a limit, into memory at once or piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shared/load_buffer.h"
#include "shared/unique_fd.h"
#include "shared/file_identity.h"

namespace sorv {

// The most bytes a load reads. Beyond it a load would hold the user for
// minutes and take gigabytes in the text area; refusing it is kinder.
inline constexpr std::uint64_t kLargestLoad = std::uint64_t{256} * 1024 * 1024;

// An open regular file, read from the first byte to the last.
class RegularFileReader {
 public:
  // Opens the file at `path` without blocking (a pipe without a writer would
  // hold the open forever) and without making it the controlling terminal,
  // then looks at what was opened, not at the path: a folder throws FileError
  // (Read, EISDIR), anything else that is no regular file NotRegularFile, and
  // a file reported larger than `largest` FileTooLarge before a byte is read.
  // Throws FileError (Open) with the system's reason when it cannot be opened.
  RegularFileReader(std::string path, std::uint64_t largest);

  // The size the system reports: a hint only, as the file may change while
  // it is read, and some files (under /proc, say) report 0 and hold more.
  std::uint64_t reportedSize() const noexcept { return reportedSize_; }

  // The version of the file that was opened, as it was when opened.
  const FileIdentity& identity() const noexcept { return identity_; }

  // The rest of the file's bytes. Throws FileError (Read), or FileTooLarge as
  // soon as more than `largest` bytes were read, whatever the size said, so
  // a file that grows while it is read never takes more than the limit.
  std::string readAll();

  // Adds the rest of the file's bytes after the bytes `buffer` holds, growing
  // it as needed, and leaves at least `spare` bytes of room after them.
  // Throws as readAll() does.
  void readInto(LoadBuffer& buffer, std::size_t spare);

  // Calls onPiece(bytes) with the rest of the file's bytes in order, at most
  // `pieceSize` at a time, so that a long file is never held whole. Throws as
  // readAll() does; the pieces before a FileTooLarge have been handed on.
  void readPieces(std::size_t pieceSize, const std::function<void(std::string_view)>& onPiece);

 private:
  // Reads into `to`, at most `room` bytes; 0 at the end of the file.
  std::size_t readSome(char* to, std::size_t room);
  // How many bytes the reads may still take: up to one past the limit.
  std::uint64_t roomToLimit() const noexcept;
  [[noreturn]] void throwTooLarge(std::uint64_t seen) const;

  std::string path_;
  std::uint64_t largest_;
  std::uint64_t reportedSize_ = 0;
  std::uint64_t read_ = 0;
  FileIdentity identity_;
  UniqueFd fd_;
};

// The bytes of the file at `path`: RegularFileReader(path, largest).readAll().
std::string readWholeFile(const std::string& path, std::uint64_t largest = kLargestLoad);

}  // namespace sorv
