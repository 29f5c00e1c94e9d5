// Loads and saves of whatever a user may name: pipes, devices, sockets, files
// that grow while they are read, files whose size says nothing.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "shared/atomic_file_writer.h"
#include "shared/cipher_file.h"
#include "shared/file_error.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "shared/text_file.h"
#include "shared/whole_file.h"

namespace sorv {
namespace {

using testkit::readBytes;
using testkit::ScratchFolder;
using testkit::writeBytes;

CipherKey keyOf(const std::string& typed) { return std::get<CipherKey>(acceptKey(typed)); }

// Every way a load reads a file.
const std::pair<const char*, std::function<void(const std::string&)>> kLoads[] = {
    {"text load", [](const std::string& path) { TextFileReader::read(path); }},
    {"text lines", [](const std::string& path) { TextFileReader::readLines(path); }},
    {"cipher load", [](const std::string& path) { CipherFileReader::read(path, keyOf("quillbex")); }},
};

// A unix socket bound at `path`, closed with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind a socket at " + path);
    }
  }
  ~BoundSocket() { ::close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

struct SpecialCase {
  const char* description;
  std::string path;
  FileType type;
};

// A pipe without a writer would hold an ordinary open forever, and a device
// such as /dev/zero would be read without end: each must be refused at once.
TEST(RegularFileReader, RefusesEverythingButARegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", folder.file("link-to-pipe").c_str()), 0);
  const BoundSocket socket(folder.file("socket"));
  const SpecialCase cases[] = {
      {"named pipe without a writer", folder.file("pipe"), FileType::Fifo},
      {"link to a named pipe", folder.file("link-to-pipe"), FileType::Fifo},
      {"endless device", "/dev/zero", FileType::CharacterDevice},
      {"random device", "/dev/urandom", FileType::CharacterDevice},
      {"socket", folder.file("socket"), FileType::Socket},
  };
  for (const auto& c : cases) {
    for (const auto& [load, run] : kLoads) {
      try {
        run(c.path);
        ADD_FAILURE() << load << " of " << c.description << " was not refused";
      } catch (const NotRegularFile& error) {
        EXPECT_EQ(error.type(), c.type) << load << " of " << c.description;
        EXPECT_EQ(error.path(), c.path) << load << " of " << c.description;
        EXPECT_FALSE(error.save()) << load << " of " << c.description;
      } catch (const std::exception& error) {
        ADD_FAILURE() << load << " of " << c.description << ": " << error.what();
      }
    }
  }
}

// The limit holds for the bytes read, not for the size the system reports:
// files under /proc report 0 and hold more.
TEST(RegularFileReader, CountsTheBytesItReadsAgainstTheLimit) {
  const std::string reportsNothing = "/proc/self/maps";
  RegularFileReader probe(reportsNothing, kLargestLoad);
  ASSERT_EQ(probe.reportedSize(), 0u);
  ASSERT_GT(probe.readAll().size(), 64u);

  try {
    TextFileReader::read(reportsNothing, 64);
    ADD_FAILURE() << "a text load read past its limit";
  } catch (const FileTooLarge& error) {
    EXPECT_EQ(error.size(), 65u) << "the read stops one byte past the limit";
    EXPECT_EQ(error.largest(), 64u);
  }
  EXPECT_THROW(CipherFileReader::read(reportsNothing, keyOf("quillbex"), 64), FileTooLarge);
}

TEST(RegularFileReader, ReadsAFileOfExactlyTheLimit) {
  ScratchFolder folder;
  writeBytes(folder.file("limit.txt"), std::string(5000, 'a'));
  EXPECT_EQ(readWholeFile(folder.file("limit.txt"), 5000).size(), 5000u);
  EXPECT_THROW(readWholeFile(folder.file("limit.txt"), 4999), FileTooLarge);
}

// Appends `bytes` to the file at `path`.
void append(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A file that grows after it was opened: whole reads stop at the limit.
TEST(RegularFileReader, StopsAWholeReadOfAFileThatGrewPastTheLimit) {
  ScratchFolder folder;
  const std::string path = folder.file("growing.txt");
  writeBytes(path, std::string(1000, 'a'));
  RegularFileReader file(path, 4096);
  append(path, std::string(1 << 20, 'b'));
  EXPECT_THROW(file.readAll(), FileTooLarge);
}

// Another thread keeps the file growing while a cipher load reads it piece by
// piece: the load stops once the limit is passed, never reads on without end.
TEST(RegularFileReader, StopsAPiecewiseReadOfAFileGrowingUnderIt) {
  ScratchFolder folder;
  const std::string path = folder.file("growing.mqd");
  const std::string line = "8311q\r\n";
  std::string start;
  while (start.size() < (std::size_t{1} << 20)) start += line;
  writeBytes(path, start);

  // The writer appends a megabyte each time the reader has taken a piece, so
  // the file is always ahead of the reader, as a file written to a fast disk by
  // another program would be.
  std::mutex mutex;
  std::condition_variable turn;
  int piecesRead = 0;
  int piecesAnswered = 0;
  bool done = false;
  std::thread writer([&] {
    for (;;) {
      std::unique_lock lock(mutex);
      turn.wait(lock, [&] { return done || piecesRead > piecesAnswered; });
      if (done) return;
      append(path, start);
      piecesAnswered = piecesRead;
      turn.notify_all();
    }
  });

  constexpr std::uint64_t kLimit = std::uint64_t{8} << 20;
  std::uint64_t seen = 0;
  try {
    RegularFileReader file(path, kLimit);
    file.readPieces(std::size_t{1} << 18, [&](std::string_view piece) {
      seen += piece.size();
      std::unique_lock lock(mutex);
      ++piecesRead;
      turn.notify_all();
      turn.wait(lock, [&] { return piecesAnswered == piecesRead; });
    });
    ADD_FAILURE() << "the read ended without passing the limit";
  } catch (const FileTooLarge& error) {
    EXPECT_EQ(error.size(), kLimit + 1);
  }
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  turn.notify_all();
  writer.join();
  EXPECT_LE(seen, kLimit);
}

// A save must never put a regular file in the place of a device or a pipe.
TEST(AtomicFileWriter, NeverReplacesWhatIsNoRegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", folder.file("link-to-pipe").c_str()), 0);
  const BoundSocket socket(folder.file("socket"));
  std::vector<SpecialCase> cases = {
      {"named pipe", folder.file("pipe"), FileType::Fifo},
      {"link to a named pipe", folder.file("link-to-pipe"), FileType::Fifo},
      {"socket", folder.file("socket"), FileType::Socket},
  };
  // The null device's numbers; making one needs root, as CI runs.
  const bool deviceMade = ::mknod(folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (deviceMade) cases.push_back({"character device", folder.file("null"), FileType::CharacterDevice});

  const std::function<void(const std::string&)> saves[] = {
      [](const std::string& path) { TextFileWriter::write(path, "text\r\n"); },
      [](const std::string& path) { CipherFileWriter::write(path, "text\r\n", keyOf("quillbex")); },
  };
  for (const auto& c : cases) {
    for (const auto& save : saves) {
      struct stat before {};
      ASSERT_EQ(::lstat(c.path.c_str(), &before), 0);
      try {
        save(c.path);
        ADD_FAILURE() << "a save onto a " << c.description << " went ahead";
      } catch (const NotRegularFile& error) {
        EXPECT_EQ(error.type(), c.type) << c.description;
        EXPECT_TRUE(error.save()) << c.description;
      }
      struct stat after {};
      ASSERT_EQ(::lstat(c.path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode) << c.description << " changed";
      EXPECT_EQ(after.st_ino, before.st_ino) << c.description << " was replaced";
    }
  }
  EXPECT_EQ(folder.listing().find(".sorvane-save"), std::string::npos) << folder.listing();
  if (!deviceMade) GTEST_SKIP() << "no device node could be made without root rights";
}

// A folder where no file can be made, as under /proc: the message must say
// that the temporary file failed, not that the saved file is missing.
TEST(AtomicFileWriter, SaysWhenNoTemporaryFileCanBeMade) {
  const std::string inProc = "/proc/self/comm";
  try {
    AtomicFileWriter writer(inProc);
    ADD_FAILURE() << "a temporary file was made under /proc";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileError::Operation::CreateTemporary);
    EXPECT_EQ(error.path(), inProc);
    EXPECT_FALSE(error.reason().empty());
  }
}

}  // namespace
}  // namespace sorv
