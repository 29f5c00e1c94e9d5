// The errors a save raises beyond the ones every file operation shares.
#pragma once

#include <string>

#include "shared/file_error.h"

namespace sorv {

// A save refused because reaching its file would follow a symbolic link that
// someone else planted in a shared sticky folder (such as /tmp): the link is
// owned neither by the saver nor by the folder's owner. The kernel refuses to
// follow such links itself when fs.protected_symlinks is on; a save refuses
// them whatever that setting says, since following one lets another user
// choose which of the saver's files gets replaced.
class UnsafeLink : public std::runtime_error {
 public:
  UnsafeLink(std::string path, std::string link);

  const std::string& path() const noexcept { return path_; }  // as the caller named it
  const std::string& link() const noexcept { return link_; }  // the link refused

 private:
  std::string path_;
  std::string link_;
};

// A save that wrote in place and failed midway, whose old contents could not
// be put back: they are kept, whole and synced, in the file at copy().
class SaveLeftCopy : public FileError {
 public:
  SaveLeftCopy(std::string path, int errorNumber, std::string copy);

  const std::string& copy() const noexcept { return copy_; }

 private:
  std::string copy_;
};

}  // namespace sorv
