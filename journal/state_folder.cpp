#include "journal/state_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shared/file_error.h"

namespace sorv {
namespace {

// Makes the folders above `path` that are missing, each private to the user
// as the desktop's base directory rules want them.
void makeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string above = path.substr(0, slash);
    if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) throw FileError(above, FileError::Operation::Open, errno);
  }
}

}  // namespace

StateFolder StateFolder::openDefault() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return open(std::string(state) + "/sorvane");
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') throw FileError("~/.local/state/sorvane", FileError::Operation::Open, ENOENT);
  return open(std::string(home) + "/.local/state/sorvane");
}

StateFolder StateFolder::open(const std::string& path) {
  makeParents(path);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throw FileError(path, FileError::Operation::Open, errno);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) throw FileError(path, FileError::Operation::Open, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw FileError(path, FileError::Operation::Open, errno);
  // Another user's folder could be read or filled by its owner.
  if (info.st_uid != ::geteuid()) throw FileError(path, FileError::Operation::Open, EPERM);
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) throw FileError(path, FileError::Operation::Open, errno);
  return StateFolder(std::move(fd), path);
}

}  // namespace sorv
