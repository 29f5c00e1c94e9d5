/*
 * Resolves a save path one component at a time from O_PATH folder descriptors, following symbolic
 * links itself so that each link is checked before it is used. Walk holds the current folder's
 * descriptor, the resolved folder as a list of names for messages, and a count of links followed.
 * run consumes a deque of remaining names, follow splices a link's own names onto its front, and
 * finish moves the folder descriptor and the last name into the result.
 */
#include "shared/save_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <vector>

#include "shared/file_error.h"
#include "shared/save_errors.h"

namespace sorv {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on nested links

// Empty components are dropped, so "a//b/" gives a and b, and "/" gives nothing; callers check
// leading and trailing slashes themselves.
std::deque<std::string> componentsOf(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// For {usr, lib} this gives "/usr/lib"; an empty list is the root.
std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// The kernel's fs.protected_symlinks rule: in a sticky folder anyone may
// write to, only a link owned by the follower or by the folder's owner is followed.
bool isSafeToFollow(const struct stat& folder, const struct stat& link) {
  // Only a folder that has the sticky bit and is writable by others restricts links; in every
  // other folder any link is followed.
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path) {}

  SaveTarget run() {
    const bool absolute = !path_.empty() && path_[0] == '/';
    if (!absolute) {
      // A relative path starts resolved_ from the working directory's names, so messages show a
      // full path; the walk itself opens ".".
      char* cwd = ::getcwd(nullptr, 0);
      if (cwd == nullptr) fail(errno);
      resolved_ = componentsVector(cwd);
      std::free(cwd);
    }
    folder_ = openFolder(absolute ? "/" : ".", AT_FDCWD);
    std::deque<std::string> rest = componentsOf(path_);
    // An empty path, or one ending in a slash, names a folder rather than a file to save.
    if (rest.empty() || path_.back() == '/') fail(EISDIR);
    while (!rest.empty()) {
      const std::string part = std::move(rest.front());
      rest.pop_front();
      if (part == ".") {
        if (rest.empty()) fail(EISDIR);
        continue;
      }
      if (part == "..") {
        if (rest.empty()) fail(EISDIR);
        folder_ = openFolder("..", folder_.get());
        if (!resolved_.empty()) resolved_.pop_back();
        continue;
      }
      struct stat info {};
      if (::fstatat(folder_.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing last name is a new file; a missing folder is an error.
        if (errno == ENOENT && rest.empty()) return finish(part, std::nullopt);
        fail(errno);
      }
      if (S_ISLNK(info.st_mode)) {
        follow(part, info, rest);
        continue;
      }
      if (rest.empty()) {
        if (S_ISDIR(info.st_mode)) fail(EISDIR);
        return finish(part, info);
      }
      if (!S_ISDIR(info.st_mode)) fail(ENOTDIR);
      folder_ = openFolder(part.c_str(), folder_.get());
      resolved_.push_back(part);
    }
    fail(EISDIR);
  }

 private:
  static std::vector<std::string> componentsVector(const std::string& path) {
    const auto parts = componentsOf(path);
    return {parts.begin(), parts.end()};
  }

  UniqueFd openFolder(const char* name, int at) {
    const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fail(errno);
    return UniqueFd(fd);
  }

  // Puts the link's own components in front of what is left of the path.
  void follow(const std::string& name, const struct stat& link, std::deque<std::string>& rest) {
    // The 41st link fails with ELOOP, matching the kernel's limit.
    if (++links_ > kMaxLinks) fail(ELOOP);
    struct stat folder {};
    if (::fstat(folder_.get(), &folder) != 0) fail(errno);
    const std::string linkPath = joined(resolved_) + (resolved_.empty() ? "" : "/") + name;
    if (!isSafeToFollow(folder, link)) throw UnsafeLink(path_, linkPath);
    // Makes room for st_size plus one byte, or 256 when lstat reports no size. readlinkat adds no
    // terminating zero, so the string is cut to the length it returns.
    std::string target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlinkat(folder_.get(), name.c_str(), target.data(), target.size());
    if (length < 0) fail(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) fail(ENOENT);
    std::deque<std::string> parts = componentsOf(target);
    // A link to "dir/" names a folder, as a path ending in "/" does.
    if (target.back() == '/' && rest.empty()) fail(EISDIR);
    // For a link a -> b/c met with rest {d}, rest becomes {b, c, d}. A relative target is then
    // walked from the link's own folder, which folder_ still names.
    rest.insert(rest.begin(), parts.begin(), parts.end());
    if (target[0] == '/') {
      folder_ = openFolder("/", AT_FDCWD);
      resolved_.clear();
    }
    if (rest.empty()) fail(EISDIR);  // a link to "/"
  }

  SaveTarget finish(const std::string& name, std::optional<struct stat> existing) {
    return {std::move(folder_), joined(resolved_), name, existing};
  }

  [[noreturn]] void fail(int errorNumber) { throw FileError(path_, FileError::Operation::Open, errorNumber); }

  // This is a reference, so the Walk must not outlive the caller's string; findSaveTarget creates
  // and runs it in one expression.
  const std::string& path_;
  UniqueFd folder_;
  std::vector<std::string> resolved_;
  int links_ = 0;
};

}  // namespace

SaveTarget findSaveTarget(const std::string& path) { return Walk(path).run(); }

}  // namespace sorv
