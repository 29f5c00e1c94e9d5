/*
 * Keeps a locked record of a save under way in the state folder, and on a later start finishes the
 * saves that such records show were interrupted. A SaveRecord creates its file with mkostemps and
 * holds an exclusive flock on it while it lives. Each note rewrites the whole file through put,
 * and remove or the destructor unlinks it. finishInterruptedSaves skips records whose lock it
 * cannot take, deletes a noted temporary file or hands an in-place note to restore, then unlinks
 * the record.
 */
#include "shared/save_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "shared/file_error.h"
#include "shared/file_copy.h"

namespace sorv {
namespace {

constexpr std::string_view kRecordSuffix{".record"};

// Each pread starts at the length gathered so far. A zero return ends the loop, and so does a
// failed read, which leaves the contents short.
std::string contentsOf(int fd) {
  std::string contents;
  char buffer[4096];
  for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(contents.size()))) > 0;) {
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts the kept old contents back into the file that was being written in
// place; returns what could not be done, empty when all went back.
std::string restore(int folder, const std::string& folderPath, std::istringstream& lines) {
  std::string target, copyName;
  unsigned long long device = 0, inode = 0;
  std::getline(lines, target);
  // The device and inode share the line after the target. ignore(1) drops the newline that >>
  // leaves, so getline reads the copy's name.
  lines >> device >> inode;
  lines.ignore(1);
  std::getline(lines, copyName);
  // A record missing a name, or naming a copy with a slash (which would lie outside the state
  // folder), counts as nothing to restore.
  if (target.empty() || copyName.empty() || copyName.find('/') != std::string::npos) return {};
  const std::string copyPath = folderPath + "/" + copyName;
  const std::string kept = "保存の途中で終わったファイルの元の内容を、控えに残しました: " + target + " の控え " + copyPath;
  UniqueFd copy(::openat(folder, copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A copy that no longer exists means nothing is left to put back. Any other failure to open it
  // leaves the copy and reports it.
  if (!copy) return errno == ENOENT ? std::string() : kept;
  UniqueFd file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // The copy is written back only over the file with the recorded device and inode, never over
  // another file that now stands at that path.
  if (!file || ::fstat(file.get(), &info) != 0 || info.st_dev != device || info.st_ino != inode) return kept;
  try {
    copyContents(copy.get(), file.get(), copyPath, target);
  } catch (const FileError&) {
    return kept;
  }
  ::unlinkat(folder, copyName.c_str(), 0);
  return {};
}

}  // namespace

SaveRecord::SaveRecord(int folder, const std::string& folderPath) : folder_(folder), folderPath_(folderPath) {
  std::string pattern = folderPath + "/save-XXXXXX" + std::string(kRecordSuffix);
  // mkostemps replaces the six X's with a unique string, and the suffix length keeps ".record"
  // after them.
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(kRecordSuffix.size()), O_CLOEXEC);
  if (fd < 0) throw FileError(pattern, FileError::Operation::CreateTemporary, errno);
  fd_.reset(fd);
  ::flock(fd, LOCK_EX);
  const std::string name = baseName(pattern);
  stem_ = name.substr(0, name.size() - kRecordSuffix.size());
}

SaveRecord::~SaveRecord() { remove(); }

void SaveRecord::noteTemporary(const std::string& path) { put("temporary\n" + path + "\n", false); }

void SaveRecord::noteInPlace(const std::string& target, dev_t device, ino_t inode, const std::string& copyName) {
  put("in-place\n" + target + "\n" + std::to_string(device) + " " + std::to_string(inode) + "\n" + copyName + "\n",
      true);
}

void SaveRecord::put(const std::string& contents, bool sync) {
  const std::string path = folderPath_ + "/" + stem_ + std::string(kRecordSuffix);
  // Truncating first makes each put replace the whole record, so a shorter note leaves no tail of
  // a longer one.
  if (::ftruncate(fd_.get(), 0) != 0) throw FileError(path, FileError::Operation::Write, errno);
  writeAllAt(fd_.get(), contents, 0, path);
  // Syncing the folder as well as the file makes the record's name survive a crash, not only its
  // contents.
  if (sync && (::fsync(fd_.get()) != 0 || ::fsync(folder_) != 0)) {
    throw FileError(path, FileError::Operation::Write, errno);
  }
}

void SaveRecord::remove() noexcept {
  if (!fd_) return;
  ::unlinkat(folder_, (stem_ + std::string(kRecordSuffix)).c_str(), 0);
  fd_.reset();
}

std::vector<std::string> finishInterruptedSaves(const std::string& folderPath) {
  std::vector<std::string> problems;
  UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return problems;
  // The listing gets a duplicate descriptor because closedir closes it. The original stays open
  // for the openat calls below.
  DIR* listing = ::fdopendir(::dup(folder.get()));
  if (listing == nullptr) return problems;
  std::vector<std::string> records;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.starts_with("save-") && name.ends_with(kRecordSuffix)) records.push_back(name);
  }
  ::closedir(listing);

  for (const auto& name : records) {
    UniqueFd record(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A record another program holds belongs to a save under way.
    if (!record || ::flock(record.get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::istringstream lines(contentsOf(record.get()));
    std::string kind;
    std::getline(lines, kind);
    if (kind == "temporary") {
      std::string path;
      std::getline(lines, path);
      struct stat info {};
      // Only a regular file whose name carries the temporary prefix is unlinked; lstat keeps a
      // link at that path from qualifying.
      if (baseName(path).starts_with(kTemporaryPrefix) && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::unlink(path.c_str());
      }
    } else if (kind == "in-place") {
      const std::string problem = restore(folder.get(), folderPath, lines);
      if (!problem.empty()) problems.push_back(problem);
    }
    ::unlinkat(folder.get(), name.c_str(), 0);
  }
  return problems;
}

}  // namespace sorv
