// Where a save lands: the folder and name the path leads to, links followed
// one by one from descriptors, so that what is checked is what is written.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "shared/unique_fd.h"

namespace sorv {

struct SaveTarget {
  UniqueFd folder;          // O_PATH descriptor of the folder that holds the file
  std::string folderPath;   // that folder's path with every link resolved, for messages and records
  std::string name;         // the file's name in that folder; never a link
  std::optional<struct stat> existing;  // the file as it stands, when there is one
};

// Follows `path` component by component, each link as the kernel would, and
// returns where a save to it lands (a dangling link leads to the name it
// points to). Throws UnsafeLink for a link in a sticky world-writable folder
// owned neither by the saver nor by the folder's owner, whatever
// fs.protected_symlinks says; FileError (Open) naming `path` when a component
// is missing or no folder, the links nest past 40, or the path ends in a
// folder (EISDIR).
SaveTarget findSaveTarget(const std::string& path);

}  // namespace sorv
