// Replacing a file's contents so that a failure never leaves it half written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "shared/unique_fd.h"
#include "shared/file_identity.h"

namespace sorv {

// Writes a new version of a file beside it and puts it in place only when all
// of it is on disk: the bytes go to a temporary file in the target's folder,
// which commit() flushes, syncs and renames over the target. Until then, and
// whenever anything fails, the target is untouched; a writer destroyed without
// a successful commit() removes its temporary file.
//
// An existing target keeps its permission bits (and, where the system allows,
// its owner), its user.* extended attributes and its POSIX ACL (see
// copyExtendedAttributes). A symbolic link is followed: the file it points to is replaced
// and the link stays. A file with several hard links is replaced under the
// saved name only; its other names keep the previous contents.
class AtomicFileWriter {
 public:
  // Prepares to replace the file at `path`. Throws FileError (Open) when the
  // target is a folder or is not writable, NotRegularFile when it is a
  // device, a pipe, a socket or anything else but a regular file, and
  // FileError (CreateTemporary) when no new file can be made in its folder
  // (the folder is missing, refuses new files, or is no real folder, as in /proc).
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends bytes to the new version. Throws FileError (Write).
  void write(std::string_view bytes);

  // Puts the new version in place and returns its identity. Throws FileError
  // (Write), or FileError (KeepAttributes) when an extended attribute of the
  // old file cannot be carried over; the old file is then left as it was.
  FileIdentity commit();

 private:
  void flush();
  void writeAll(std::string_view bytes);
  [[noreturn]] void fail(int errorNumber);

  std::string path_;        // as the caller named it, for messages
  std::string target_;      // the file that is replaced, links resolved
  std::string temporary_;   // empty once renamed or removed
  UniqueFd fd_;
  std::string buffer_;
  mode_t mode_ = 0;
  bool replacesFile_ = false;  // an existing file, whose attributes are kept
};

}  // namespace sorv
