/*
 * Finds, locks, reads and removes journal files in the state folder, always by name relative to
 * the folder's descriptor. openOwn is the one way in: it refuses a link and anything not a regular
 * file of the effective user, and holdJournal adds a non-blocking exclusive flock. orphanJournals
 * tries to hold each candidate and keeps those whose header names the asking program.
 */
#include "journal/journal_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shared/file_error.h"

namespace sorv {
namespace {

constexpr std::string_view kSuffix{".journal"};

std::string readAll(int fd, const std::string& path) {
  std::string bytes;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    // Reading by offset from 0 gives the whole file whatever the descriptor's position; an
    // interrupted read retries at the same offset.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(path, FileError::Operation::Read, errno);
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

// Opens `name` only as a regular file of the user's own, never through a link.
UniqueFd openOwn(const StateFolder& folder, const std::string& name, int flags) {
  const std::string path = folder.path() + "/" + name;
  UniqueFd fd(::openat(folder.fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw FileError(path, FileError::Operation::Open, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw FileError(path, FileError::Operation::Open, errno);
  // Checked on the opened descriptor rather than the name, so the file tested is the one read; a
  // foreign or non-regular file is reported as EPERM.
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) throw FileError(path, FileError::Operation::Open, EPERM);
  return fd;
}

}  // namespace

UniqueFd holdJournal(const StateFolder& folder, const std::string& name) {
  UniqueFd fd = openOwn(folder, name, O_RDWR);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) throw FileError(folder.path() + "/" + name, FileError::Operation::Open, errno);
  return fd;
}

std::vector<FoundJournal> orphanJournals(const StateFolder& folder, const std::string& program) {
  std::vector<FoundJournal> found;
  const int listing = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) throw FileError(folder.path(), FileError::Operation::Read, errno);
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    const int error = errno;
    ::close(listing);
    throw FileError(folder.path(), FileError::Operation::Read, error);
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // "a.journal" passes; ".journal" and "x.journal.bak" do not.
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix) || name[0] == '.') continue;
    try {
      UniqueFd fd = holdJournal(folder, name);
      struct stat info {};
      if (::fstat(fd.get(), &info) != 0) continue;
      const JournalHeader header = decodeHeader(readAll(fd.get(), folder.path() + "/" + name));
      if (header.program != program) continue;
      // Only whole seconds of the modification time are kept, which is why the sort needs a
      // tie-break.
      found.push_back({name, header, static_cast<long long>(info.st_mtim.tv_sec)});
    } catch (const FileError&) {
      // Held by a running window, or not ours to read: not left behind.
    } catch (const NotAJournal&) {
      // Not a journal, or one whose writer has not yet written its header.
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const FoundJournal& a, const FoundJournal& b) {
    // Journals changed in the same second fall back to descending name order, so the order is
    // fixed for a given folder.
    return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
  });
  return found;
}

JournalContents readJournal(int fd, const std::string& path, const CipherKey& key) {
  return decodeJournal(readAll(fd, path), key);
}

void removeJournal(const StateFolder& folder, const std::string& name) {
  // ENOENT counts as success.
  if (::unlinkat(folder.fd(), name.c_str(), 0) != 0 && errno != ENOENT) {
    throw FileError(folder.path() + "/" + name, FileError::Operation::Write, errno);
  }
}

}  // namespace sorv
