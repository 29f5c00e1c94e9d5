/*
 * Decides, from the bytes alone, whether a file holds cipher text. readsAsCipherText walks the
 * bytes once. readsAsCipherFile opens the path without blocking, keeps only regular files, reads
 * at most kCipherProbeSize bytes and hands whatever it got to the same test.
 */
#include "shared/cipher_file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/unique_fd.h"

namespace sorv {
namespace {

bool isHexDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool readsAsCipherText(std::string_view bytes) noexcept {
  bool anyToken = false;
  char before = '\n';
  for (const char c : bytes) {
    if (c == 'q') {
      // A "q" counts as a token only right after a hexadecimal digit. Since before starts as LF, a
      // leading "q", "qq" or "\nq" proves nothing.
      anyToken = anyToken || isHexDigit(before);
    } else if (!isHexDigit(c) && c != '\r' && c != '\n') {
      return false;
    }
    before = c;
  }
  return anyToken;
}

bool readsAsCipherFile(const std::string& path) {
  // Non-blocking: a pipe without a writer would hold the open forever.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string bytes(kCipherProbeSize, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    // End of file or any other read error ends the loop, and the test then judges the bytes read
    // so far.
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return readsAsCipherText(bytes);
}

}  // namespace sorv
