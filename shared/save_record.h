// A note in the state folder about a save under way, so that the next start
// can finish what a KILL interrupted: remove a temporary file left with a
// name, or put back the old contents of a file written in place.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "shared/unique_fd.h"

namespace sorv {

inline constexpr const char* kTemporaryPrefix = ".sorvane-save-";

class SaveRecord {
 public:
  // Creates an empty record in the state folder `folder` (open at
  // `folderPath`), locked for as long as this object lives so that no other
  // start takes it for a left-over. Throws FileError (CreateTemporary) naming
  // the record's path.
  SaveRecord(int folder, const std::string& folderPath);
  ~SaveRecord();
  SaveRecord(const SaveRecord&) = delete;
  SaveRecord& operator=(const SaveRecord&) = delete;

  // The record's name without ".record": unique in the state folder, and the
  // stem of any file kept beside it.
  const std::string& stem() const noexcept { return stem_; }

  // Says that a temporary file may stand at `path`. Throws FileError (Write).
  void noteTemporary(const std::string& path);

  // Says that `target` (device and inode as given) is being written in place
  // and its old contents are in `copyName` beside the record; syncs the
  // record and the state folder. Throws FileError (Write).
  void noteInPlace(const std::string& target, dev_t device, ino_t inode, const std::string& copyName);

  // Removes the record: nothing is left to finish.
  void remove() noexcept;

 private:
  void put(const std::string& contents, bool sync);

  int folder_;
  std::string folderPath_;
  std::string stem_;
  UniqueFd fd_;
};

// Finishes the saves that a KILL or a crash interrupted, from the records in
// the state folder at `folderPath` that no running program holds: removes the
// temporary files they name, and writes the kept old contents back into a
// file that was being written in place when it is still the same file.
// Returns one line (Japanese) for each thing that could not be finished, for
// standard error; a missing state folder has nothing to finish.
std::vector<std::string> finishInterruptedSaves(const std::string& folderPath);

}  // namespace sorv
