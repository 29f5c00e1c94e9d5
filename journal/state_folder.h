// The folder that holds the journals, opened once so that every file in it
// is reached from its descriptor and no link planted on the way is followed.
#pragma once

#include <string>

#include "shared/unique_fd.h"

namespace sorv {

class StateFolder {
 public:
  // $XDG_STATE_HOME/sorvane, or ~/.local/state/sorvane without it (or with a
  // relative one). Throws FileError, naming the folder, when it cannot be
  // made or opened, or is not the user's own.
  static StateFolder openDefault();
  // The folder `path`, made (mode 0700, and any missing folder above it) if
  // missing. The folder itself must not be a link and must belong to the
  // user; group and others lose any access they had. Throws FileError.
  static StateFolder open(const std::string& path);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

 private:
  StateFolder(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::string path_;
};

}  // namespace sorv
