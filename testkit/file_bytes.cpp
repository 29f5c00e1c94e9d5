/*
 * Plain POSIX open, write, read and close behind writeBytes and readBytes, each failure turned by
 * fail into a std::system_error naming the call and the path.
 */
#include "testkit/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorv::testkit {
namespace {

[[noreturn]] void fail(int fd, const char* what, const std::string& path) {
  // errno is kept first, because the close below could change it before the exception is built.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  throw std::system_error(error, std::generic_category(), std::string(what) + " " + path);
}

}  // namespace

void writeBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(fd, "open", path);
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      // A write cut short by a signal is tried again with the same bytes.
      if (errno == EINTR) continue;
      fail(fd, "write", path);
    }
    // A short write drops only what was written, and the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (::close(fd) != 0) fail(-1, "close", path);
}

std::string readBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(fd, "open", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(fd, "read", path);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace sorv::testkit
