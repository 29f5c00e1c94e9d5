#include "shared/atomic_file_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "shared/extended_attributes.h"
#include "shared/file_copy.h"
#include "shared/file_error.h"
#include "shared/save_errors.h"
#include "shared/state_folder.h"

namespace sorv {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A fresh name for a temporary file beside the target: short, so that it
// fits wherever the target's own name does.
std::string temporaryName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i % 4 * 8));
  }
  std::string name = kTemporaryPrefix;
  for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

bool isMemberOf(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

// Whether renaming a new file over `file` would change more than its
// contents, or could not be done at all.
bool needsWritingInPlace(const SaveTarget& target, const struct stat& file) {
  if (file.st_nlink > 1) return true;  // its other names would keep the old file
  const uid_t saver = ::geteuid();
  // Only root may give a new file another owner, and a group the saver is no member of.
  if (saver != 0 && (file.st_uid != saver || !isMemberOf(file.st_gid))) return true;
  // A folder the user may not write to, but not one of the system's (procfs
  // answers EPERM, a read-only mount EROFS), where the file itself is not the
  // user's to write either.
  if (::faccessat(target.folder.get(), ".", W_OK, AT_EACCESS) != 0 && errno == EACCES) return true;
  // In a sticky folder only the owners of the file and of the folder may rename over it.
  struct stat folder {};
  if (::fstat(target.folder.get(), &folder) != 0) return true;
  return (folder.st_mode & S_ISVTX) != 0 && saver != 0 && file.st_uid != saver && folder.st_uid != saver;
}

// Opens a file without a name in `folder`; where the file system refuses
// that (EOPNOTSUPP, or EISDIR and EINVAL from older kernels), returns -1 with
// errno EOPNOTSUPP.
int openNameless(int folder, int flags) {
  const int fd = ::openat(folder, ".", O_TMPFILE | flags | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, SaveOptions options)
    : path_(std::move(path)), options_(std::move(options)), target_(findSaveTarget(path_)) {
  if (options_.stateFolder.empty()) options_.stateFolder = stateFolderPath();
  if (target_.existing) {
    const struct stat& info = *target_.existing;
    // A rename would put a regular file in the place of a device or a pipe.
    if (!S_ISREG(info.st_mode)) throw NotRegularFile(path_, fileTypeOf(info.st_mode), true);
    // Its owner made a read-only file so that it is not replaced; root may,
    // and is asked first by the file commands.
    if (::faccessat(target_.folder.get(), target_.name.c_str(), W_OK, AT_EACCESS) != 0) {
      throw FileError(path_, FileError::Operation::Open, errno);
    }
    mode_ = info.st_mode & 07777;
    if (needsWritingInPlace(target_, info)) method_ = SaveMethod::InPlace;
  } else {
    mode_ = 0666 & ~currentUmask();
  }
  if (method_ == SaveMethod::Rename) {
    beginRename();
  } else {
    beginInPlace();
  }
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!temporaryName_.empty()) ::unlinkat(target_.folder.get(), temporaryName_.c_str(), 0);
}

void AtomicFileWriter::openState() {
  try {
    if (!stateFolder_) stateFolder_ = openStateFolder(options_.stateFolder);
  } catch (const FileError& error) {
    throw FileError(options_.stateFolder, FileError::Operation::KeepOldCopy, error.errorNumber());
  }
}

void AtomicFileWriter::beginRename() {
  int fd = options_.withoutNamelessFile ? (errno = EOPNOTSUPP, -1) : openNameless(target_.folder.get(), O_WRONLY);
  if (fd < 0 && errno == EOPNOTSUPP) {
    // A named temporary, noted first so that the next start removes it
    // when a KILL comes before the rename.
    try {
      openState();
      record_ = std::make_unique<SaveRecord>(stateFolder_.get(), options_.stateFolder);
    } catch (const FileError&) {
      record_.reset();  // no state folder: the name is removed on failure, not after a KILL
    }
    do {
      temporaryName_ = temporaryName();
      if (record_) record_->noteTemporary(target_.folderPath + "/" + temporaryName_);
      fd = ::openat(target_.folder.get(), temporaryName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) temporaryName_.clear();
  }
  if (fd < 0) throw FileError(path_, FileError::Operation::CreateTemporary, errno);
  fd_.reset(fd);
  const struct stat* old = target_.existing ? &*target_.existing : nullptr;
  if (old != nullptr && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    // Root keeps the owner and group; the saver keeps a group it belongs to.
    (void)::fchown(fd_.get(), old->st_uid, old->st_gid);
  }
  reached(SaveStep::TemporaryMade);
}

void AtomicFileWriter::beginInPlace() {
  // Read as well: the old contents are copied before they are overwritten.
  const int fd = ::openat(target_.folder.get(), target_.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw FileError(path_, FileError::Operation::Open, errno);
  targetFd_.reset(fd);
  openState();
  // The new contents wait in the state folder, so that the target is touched
  // only once all of them are there.
  int staging = openNameless(stateFolder_.get(), O_RDWR);
  if (staging < 0 && errno == EOPNOTSUPP) {
    const std::string name = "staging-" + temporaryName();
    staging = ::openat(stateFolder_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (staging >= 0) ::unlinkat(stateFolder_.get(), name.c_str(), 0);
  }
  if (staging < 0) throw FileError(options_.stateFolder, FileError::Operation::KeepOldCopy, errno);
  fd_.reset(staging);
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return;
  }
  flush();
  if (bytes.size() >= kBufferSize) {
    writeAll(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void AtomicFileWriter::flush() {
  writeAll(buffer_);
  buffer_.clear();
}

void AtomicFileWriter::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd_.get(), bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

FileIdentity AtomicFileWriter::commit() {
  flush();
  return method_ == SaveMethod::Rename ? commitRename() : commitInPlace();
}

FileIdentity AtomicFileWriter::commitRename() {
  // Taken from the old file at the last moment, so that attributes set while
  // the text was written are kept too. The ACL is set before the mode, which
  // carries its mask.
  if (target_.existing) {
    UniqueFd old(::openat(target_.folder.get(), target_.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!old) throw FileError(path_, FileError::Operation::KeepAttributes, errno);
    copyExtendedAttributes("/proc/self/fd/" + std::to_string(old.get()), fd_.get(), path_);
  }
  if (::fchmod(fd_.get(), mode_) != 0) fail(errno);
  if (::fsync(fd_.get()) != 0) fail(errno);
  // A rename keeps the inode, size and modification time: this is the file
  // as it stands under the target's name.
  struct stat written {};
  if (::fstat(fd_.get(), &written) != 0) fail(errno);
  reached(SaveStep::TemporaryWritten);

  if (temporaryName_.empty()) {
    // A nameless file cannot be renamed over another: it gets a name first,
    // noted so that the next start removes it if a KILL comes in between.
    try {
      openState();
      if (!record_) record_ = std::make_unique<SaveRecord>(stateFolder_.get(), options_.stateFolder);
    } catch (const FileError&) {
      record_.reset();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (;;) {
      temporaryName_ = temporaryName();
      if (record_) record_->noteTemporary(target_.folderPath + "/" + temporaryName_);
      if (::linkat(AT_FDCWD, self.c_str(), target_.folder.get(), temporaryName_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      const int error = errno;
      temporaryName_.clear();
      if (error != EEXIST) fail(error);
    }
  }
  reached(SaveStep::TemporaryNamed);
  if (fd_.close() != 0) fail(errno);
  if (::renameat(target_.folder.get(), temporaryName_.c_str(), target_.folder.get(), target_.name.c_str()) != 0) {
    fail(errno);
  }
  temporaryName_.clear();
  reached(SaveStep::Renamed);

  // The rename itself is on disk only once the folder is; a folder that cannot
  // be synced still holds the new file, so this is best effort.
  UniqueFd folder(::openat(target_.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());
  record_.reset();
  return FileIdentity::of(written);
}

FileIdentity AtomicFileWriter::commitInPlace() {
  const std::string targetPath = target_.folderPath + "/" + target_.name;
  std::string copyPath;
  UniqueFd copy;
  try {
    record_ = std::make_unique<SaveRecord>(stateFolder_.get(), options_.stateFolder);
    const std::string copyName = record_->stem() + ".copy";
    copyPath = options_.stateFolder + "/" + copyName;
    copy.reset(::openat(stateFolder_.get(), copyName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy) throw FileError(copyPath, FileError::Operation::Write, errno);
    copyContents(targetFd_.get(), copy.get(), path_, copyPath);
    struct stat info {};
    if (::fstat(targetFd_.get(), &info) != 0) throw FileError(path_, FileError::Operation::Read, errno);
    record_->noteInPlace(targetPath, info.st_dev, info.st_ino, copyName);
  } catch (const FileError& error) {
    if (!copyPath.empty()) ::unlink(copyPath.c_str());
    record_.reset();
    if (error.operation() == FileError::Operation::Read) throw;
    throw FileError(options_.stateFolder, FileError::Operation::KeepOldCopy, error.errorNumber());
  }
  reached(SaveStep::CopyMade);

  int failure = 0;
  try {
    copyContents(fd_.get(), targetFd_.get(), options_.stateFolder, path_, false);
    reached(SaveStep::TargetWritten);
    if (::fsync(targetFd_.get()) != 0) throw FileError(path_, FileError::Operation::Write, errno);
  } catch (const FileError& error) {
    failure = error.errorNumber();
  }
  if (failure != 0) {
    // Nothing of this save may be undone by a later start, whatever happens now.
    record_.reset();
    try {
      copyContents(copy.get(), targetFd_.get(), copyPath, path_);
    } catch (const FileError&) {
      throw SaveLeftCopy(path_, failure, copyPath);
    }
    ::unlink(copyPath.c_str());
    throw FileError(path_, FileError::Operation::Write, failure);
  }
  reached(SaveStep::TargetSynced);
  struct stat written {};
  if (::fstat(targetFd_.get(), &written) != 0) fail(errno);
  record_.reset();
  ::unlinkat(stateFolder_.get(), (copyPath.substr(copyPath.rfind('/') + 1)).c_str(), 0);
  (void)::fsync(stateFolder_.get());
  return FileIdentity::of(written);
}

void AtomicFileWriter::reached(SaveStep step) {
  if (options_.afterStep) options_.afterStep(step);
}

void AtomicFileWriter::fail(int errorNumber) {
  throw FileError(path_, FileError::Operation::Write, errorNumber);
}

}  // namespace sorv
