/*
 * Builds the messages of the file errors. Each constructor joins a verb or refusal, the path and a
 * reason into the std::runtime_error text, and keeps the parts for callers to read. fileTypeOf
 * maps a stat mode to the FileType that NotRegularFile names.
 */
#include "shared/file_error.h"

#include <sys/stat.h>

#include <cstring>

namespace sorv {
namespace {

const char* verbOf(FileError::Operation operation) {
  switch (operation) {
    case FileError::Operation::Open: return "cannot open";
    case FileError::Operation::Read: return "cannot read";
    case FileError::Operation::Write: return "cannot write";
    case FileError::Operation::CreateTemporary: return "cannot create a temporary file beside";
    case FileError::Operation::KeepAttributes: return "cannot keep the extended attributes of";
    case FileError::Operation::KeepOldCopy: return "cannot keep a copy of the old contents in";
  }
  // The switch covers each enumerator, so this is reached only for a value outside them.
  return "cannot use";
}

const char* nameOf(FileType type) {
  switch (type) {
    case FileType::Fifo: return "a named pipe";
    case FileType::CharacterDevice: return "a character device";
    case FileType::BlockDevice: return "a block device";
    case FileType::Socket: return "a socket";
    case FileType::Other: return "no regular file";
  }
  return "no regular file";
}

}  // namespace

// The message reads verb, path, then strerror's text: Write on "a.txt" gives "cannot write a.txt:
// " followed by the system's text for that errno.
FileError::FileError(std::string path, Operation operation, int errorNumber)
    : std::runtime_error(std::string(verbOf(operation)) + " " + path + ": " +
                         std::strerror(errorNumber)),
      path_(std::move(path)),
      operation_(operation),
      errorNumber_(errorNumber) {}

// Worked out again from the stored errno on each call rather than kept.
std::string FileError::reason() const { return std::strerror(errorNumber_); }

// A save of a socket at "s" gives "will not replace s: it is a socket".
NotRegularFile::NotRegularFile(std::string path, FileType type, bool save)
    : std::runtime_error((save ? "will not replace " : "will not read ") + path + ": it is " +
                         nameOf(type)),
      path_(std::move(path)),
      type_(type),
      save_(save) {}

FileType fileTypeOf(unsigned mode) noexcept {
  if (S_ISFIFO(mode)) return FileType::Fifo;
  if (S_ISCHR(mode)) return FileType::CharacterDevice;
  if (S_ISBLK(mode)) return FileType::BlockDevice;
  if (S_ISSOCK(mode)) return FileType::Socket;
  // A regular-file or folder mode would land here too.
  return FileType::Other;
}

// The message names the limit, not the size that was seen.
FileTooLarge::FileTooLarge(std::string path, std::uint64_t size, std::uint64_t largest)
    : std::runtime_error("will not load " + path + ": it holds more than " + std::to_string(largest) +
                         " bytes"),
      path_(std::move(path)),
      size_(size),
      largest_(largest) {}

}  // namespace sorv
