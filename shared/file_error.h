// The errors every file operation of the core raises.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sorv {

// A file that could not be opened, read or written: the path as given, what
// was being done, and the system's reason (errno).
class FileError : public std::runtime_error {
 public:
  enum class Operation {
    Open,
    Read,
    Write,
    CreateTemporary,  // the new version of a saved file could not be made beside it
    KeepAttributes,   // the saved file's extended attributes could not be carried over
    KeepOldCopy,      // no copy of the old contents could be kept in the state folder, for a save in place
  };

  FileError(std::string path, Operation operation, int errorNumber);

  const std::string& path() const noexcept { return path_; }
  Operation operation() const noexcept { return operation_; }
  int errorNumber() const noexcept { return errorNumber_; }
  // The system's text for errorNumber().
  std::string reason() const;

 private:
  std::string path_;
  Operation operation_;
  int errorNumber_;
};

// What a path named, when it is no regular file.
enum class FileType { Fifo, CharacterDevice, BlockDevice, Socket, Other };

// A load or a save refused because the path names a pipe, a device, a socket
// or anything else that is not a regular file (a folder is a FileError with
// EISDIR): reading one could block or never end, and replacing one would put
// a regular file in the place of something of the system's.
class NotRegularFile : public std::runtime_error {
 public:
  NotRegularFile(std::string path, FileType type, bool save);

  const std::string& path() const noexcept { return path_; }
  FileType type() const noexcept { return type_; }
  bool save() const noexcept { return save_; }

 private:
  std::string path_;
  FileType type_;
  bool save_;
};

// The file type of a stat() mode that is no regular file and no folder.
FileType fileTypeOf(unsigned mode) noexcept;

// A load refused because the file holds more than `largest` bytes: `size` is
// what it was seen to hold, its reported size or what was read before the
// read stopped, whichever was first found over the limit.
class FileTooLarge : public std::runtime_error {
 public:
  FileTooLarge(std::string path, std::uint64_t size, std::uint64_t largest);

  const std::string& path() const noexcept { return path_; }
  std::uint64_t size() const noexcept { return size_; }
  std::uint64_t largest() const noexcept { return largest_; }

 private:
  std::string path_;
  std::uint64_t size_;
  std::uint64_t largest_;
};

}  // namespace sorv
