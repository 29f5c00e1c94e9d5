/*
 * Finds the state folder's path from the environment and opens it. It first creates the folder and
 * its parents, then requires that the folder belong to the user and have mode 0700.
 */
#include "shared/state_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shared/file_error.h"

namespace sorv {

std::string stateFolderPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // An unset or relative XDG_STATE_HOME falls through to HOME, which is likewise ignored unless
  // absolute.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/sorvane";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/sorvane";
  return {};
}

UniqueFd openStateFolder(const std::string& path) {
  const auto fail = [&](int errorNumber) -> UniqueFd {
    throw FileError(path, FileError::Operation::Open, errorNumber);
  };
  if (path.empty() || path[0] != '/') return fail(ENOENT);
  // For /a/b/c the loop makes /a, /a/b, then /a/b/c; EEXIST for a folder that already exists is no
  // failure.
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno);
    if (slash == std::string::npos) break;
  }
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return fail(errno);
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return fail(errno);
  if (info.st_uid != ::geteuid()) return fail(EPERM);
  // Any bit beyond 0700, including sticky or setgid, also triggers the chmod.
  if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) return fail(errno);
  return folder;
}

}  // namespace sorv
