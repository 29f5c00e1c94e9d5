// Replacing a file's contents so that a failure never leaves it half written.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shared/file_identity.h"
#include "shared/save_record.h"
#include "shared/save_target.h"
#include "shared/unique_fd.h"

namespace sorv {

// The points a save passes, in order, for a test that stops it at each.
enum class SaveStep {
  // Renaming a new file over the old one:
  TemporaryMade,     // the new file exists, without a name
  TemporaryWritten,  // it holds the new contents, synced
  TemporaryNamed,    // it has its temporary name beside the target
  Renamed,           // it stands under the target's name
  // Writing in place:
  CopyMade,          // the old contents are kept, synced, in the state folder
  TargetWritten,     // the target holds the new contents, not yet synced
  TargetSynced,      // they are on disk; the copy is not yet removed
};

enum class SaveMethod {
  Rename,   // a new file renamed over the target
  InPlace,  // the target itself rewritten, after a copy of its old contents
};

struct SaveOptions {
  // Where the old contents of a file written in place are kept while it is
  // written, and where the notes that let the next start finish an
  // interrupted save go; empty for stateFolderPath().
  std::string stateFolder;
  // Called as each step is reached; tests stop the save there.
  std::function<void(SaveStep)> afterStep;
  // Tests: behave as on a file system that refuses files without a name.
  bool withoutNamelessFile = false;
};

// Writes a new version of a file so that every failure, and a KILL at any
// moment (once the next start has finished it, see finishInterruptedSaves),
// leaves the old contents or the new ones, and nothing else.
//
// The path is followed from descriptors (see findSaveTarget): a link that
// another user planted in a shared sticky folder is refused. Where nothing
// about the file would change but its contents, the new version is written
// to a nameless file in the target's folder, which commit() syncs, names and
// renames over the target. Where a rename would change the file in a way the
// user did not ask for (its folder is not writable, it has several hard
// links, or its owner or group could not be kept), the file is written in
// place: commit() keeps a synced copy of its old contents in the state
// folder, rewrites it, syncs it and removes the copy; the file keeps its
// inode, owner, links and attributes. A symbolic link stays and the file it
// leads to gets the new contents.
//
// A renamed new file keeps the old one's permission bits (and, where the
// system allows, its owner), its user.* extended attributes and its POSIX ACL
// (see copyExtendedAttributes).
class AtomicFileWriter {
 public:
  // Prepares to replace the file at `path`. Throws UnsafeLink; FileError
  // (Open) when the target is a folder, is not writable, or a folder on the
  // way is missing; NotRegularFile when it is a device, a pipe, a socket or
  // anything else but a regular file; FileError (CreateTemporary) when no new
  // file can be made in its folder (or, for a save in place, in the state folder).
  explicit AtomicFileWriter(std::string path, SaveOptions options = {});
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  SaveMethod method() const noexcept { return method_; }

  // Appends bytes to the new version; the target is untouched until commit().
  // Throws FileError (Write).
  void write(std::string_view bytes);

  // Puts the new version in place and returns its identity. Throws FileError
  // (Write), or FileError (KeepAttributes) when an extended attribute of the
  // old file cannot be carried over; the old contents are then in place. A
  // save in place that fails while rewriting the target puts the old
  // contents back; when even that fails it throws SaveLeftCopy naming the
  // copy that holds them.
  FileIdentity commit();

 private:
  void beginRename();
  void beginInPlace();
  FileIdentity commitRename();
  FileIdentity commitInPlace();
  void flush();
  void writeAll(std::string_view bytes);
  void reached(SaveStep step);
  void openState();
  [[noreturn]] void fail(int errorNumber);

  std::string path_;  // as the caller named it, for messages
  SaveOptions options_;
  SaveTarget target_;
  SaveMethod method_ = SaveMethod::Rename;
  UniqueFd fd_;                  // the new contents: the nameless file, or the staging file of a save in place
  std::string temporaryName_;    // a named temporary beside the target, where O_TMPFILE is refused
  UniqueFd targetFd_;            // the target, open for a save in place
  UniqueFd stateFolder_;
  std::unique_ptr<SaveRecord> record_;
  std::string buffer_;
  mode_t mode_ = 0;
};

}  // namespace sorv
