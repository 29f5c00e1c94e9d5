#include "shared/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "shared/file_error.h"
#include "shared/extended_attributes.h"

namespace sorv {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit on nested links

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a save to `path` must replace: `path` itself, or the end of the
// chain of symbolic links that starts there (which need not exist yet).
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) throw FileError(path, FileError::Operation::Open, errno);
    target.resize(static_cast<std::size_t>(length));
    current = (!target.empty() && target[0] == '/') ? target : folderOf(current) + "/" + target;
  }
  throw FileError(path, FileError::Operation::Open, ELOOP);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), target_(resolveLinks(path_)) {
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) throw FileError(path_, FileError::Operation::Open, EISDIR);
    // A rename would put a regular file in the place of a device or a pipe.
    if (!S_ISREG(info.st_mode)) throw NotRegularFile(path_, fileTypeOf(info.st_mode), true);
    // A rename would get past a read-only file; its owner made it read-only
    // so that it is not replaced.
    if (::access(target_.c_str(), W_OK) != 0) throw FileError(path_, FileError::Operation::Open, errno);
    mode_ = info.st_mode & 07777;
    replacesFile_ = true;
  } else {
    mode_ = 0666 & ~currentUmask();
  }

  std::string pattern = folderOf(target_) + "/.sorvane-save-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(path_, FileError::Operation::CreateTemporary, errno);
  fd_.reset(fd);
  temporary_ = std::move(pattern);
  if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
    // Keeping the owner is possible only for the owner's own groups or for
    // root; otherwise the new version belongs to whoever saves it.
    (void)::fchown(fd_.get(), info.st_uid, info.st_gid);
  }
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!temporary_.empty()) {
    fd_.reset();
    ::unlink(temporary_.c_str());
  }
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
  // Taken from the old file at the last moment, so that attributes set while
  // the text was written are kept too. The ACL is set before the mode, which
  // carries its mask.
  if (replacesFile_) copyExtendedAttributes(target_, fd_.get(), path_);
  if (::fchmod(fd_.get(), mode_) != 0) fail(errno);
  if (::fsync(fd_.get()) != 0) fail(errno);
  // A rename keeps the inode, size and modification time: this is the file
  // as it stands under the target's name.
  struct stat written {};
  if (::fstat(fd_.get(), &written) != 0) fail(errno);
  if (fd_.close() != 0) fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();

  // The rename itself is on disk only once the folder is; a folder that cannot
  // be synced still holds the new file, so this is best effort.
  UniqueFd folder(::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());
  return FileIdentity::of(written);
}

void AtomicFileWriter::fail(int errorNumber) {
  throw FileError(path_, FileError::Operation::Write, errorNumber);
}

}  // namespace sorv
