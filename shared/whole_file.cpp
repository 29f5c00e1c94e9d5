#include "shared/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "shared/file_error.h"

namespace sorv {
namespace {

// Memory comes from the system a page at a time, each page at its first
// touch, and where that costs microseconds (in a virtual machine above all)
// the 65,536 pages of 256 MiB cost more than reading the file into them. The
// system gives large pages (2 MiB) to memory that asks for them, 128 for the
// same bytes. A hint only: where it is refused, the pages come as before.
void askForLargePages(char* data, std::size_t size) {
  constexpr std::size_t kWorthIt = std::size_t{8} << 20;
  if (size < kWorthIt) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

RegularFileReader::RegularFileReader(std::string path, std::uint64_t largest)
    : path_(std::move(path)), largest_(largest) {
  fd_.reset(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (!fd_) {
    const int reason = errno;
    // A socket cannot be opened at all; saying what it is beats "no such device".
    if (reason == ENXIO && ::stat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      throw NotRegularFile(path_, FileType::Socket, false);
    }
    throw FileError(path_, FileError::Operation::Open, reason);
  }
  if (::fstat(fd_.get(), &info) != 0) throw FileError(path_, FileError::Operation::Read, errno);
  if (S_ISDIR(info.st_mode)) throw FileError(path_, FileError::Operation::Read, EISDIR);
  if (!S_ISREG(info.st_mode)) throw NotRegularFile(path_, fileTypeOf(info.st_mode), false);
  identity_ = FileIdentity::of(info);
  reportedSize_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (reportedSize_ > largest_) throwTooLarge(reportedSize_);
}

std::size_t RegularFileReader::readSome(char* to, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(fd_.get(), to, room);
    if (got >= 0) {
      read_ += static_cast<std::uint64_t>(got);
      // One byte past the limit is asked for, so reaching it means more is there.
      if (read_ > largest_) throwTooLarge(read_);
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) throw FileError(path_, FileError::Operation::Read, errno);
  }
}

std::string RegularFileReader::readAll() {
  const std::uint64_t most = roomToLimit();
  std::string bytes;
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(reportedSize_, 4095) + 1, most));
  // Untouched until the resize fills it, so the advice is taken for all of it.
  bytes.reserve(first);
  askForLargePages(bytes.data(), first);
  bytes.resize(first);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{bytes.size()} * 2, most)));
    }
    const std::size_t got = readSome(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

void RegularFileReader::readInto(LoadBuffer& buffer, std::size_t spare) {
  for (;;) {
    if (buffer.capacity() - buffer.size() <= spare) {
      // The file grew since it was opened: twice the room, up to the limit.
      const std::uint64_t largest = std::uint64_t{buffer.size()} + roomToLimit() + spare;
      buffer.grow(static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max<std::uint64_t>(std::uint64_t{buffer.capacity()} * 2, 4096), largest)));
    }
    const std::size_t room = buffer.capacity() - buffer.size() - spare;
    const std::size_t got = readSome(buffer.data() + buffer.size(),
                                     static_cast<std::size_t>(std::min<std::uint64_t>(room, roomToLimit())));
    if (got == 0) return;
    buffer.setSize(buffer.size() + got);
  }
}

void RegularFileReader::readPieces(std::size_t pieceSize,
                                   const std::function<void(std::string_view)>& onPiece) {
  const auto piece = std::make_unique_for_overwrite<char[]>(pieceSize);
  for (;;) {
    const std::size_t got =
        readSome(piece.get(), static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, roomToLimit())));
    if (got == 0) return;
    onPiece(std::string_view(piece.get(), got));
  }
}

std::uint64_t RegularFileReader::roomToLimit() const noexcept {
  // The limit and one byte more: the one byte tells a file of exactly the
  // limit from a longer one, and no read ever asks for more.
  return largest_ - std::min(read_, largest_) + 1;
}

void RegularFileReader::throwTooLarge(std::uint64_t seen) const { throw FileTooLarge(path_, seen, largest_); }

std::string readWholeFile(const std::string& path, std::uint64_t largest) {
  return RegularFileReader(path, largest).readAll();
}

}  // namespace sorv
