// Saving never leaves a half-written file: every failure keeps the old file
// byte for byte and leaves no temporary file behind.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "child_process.h"
#include "shared/cipher_file.h"
#include "shared/file_error.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "shared/text_file.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using testing::ChildLimits;
using testkit::readBytes;
using testing::runInChild;
using testkit::ScratchFolder;
using testkit::writeBytes;

const std::string kOldContents = "old contents\r\n";

// A text large enough to cross every buffer of the writer.
std::string largeText() {
  std::string text;
  while (text.size() < 300000) text += "\x93\xFA\x96\x7B\x8C\xEA abc\r\n";  // 日本語 abc
  return text;
}

// The two ways the programs save, each writing `text` to `path`.
struct Save {
  const char* description;
  void (*write)(const std::string& path, const std::string& text);
};
const Save kSaves[] = {
    {"plain text", [](const std::string& path, const std::string& text) { TextFileWriter::write(path, text); }},
    {"cipher",
     [](const std::string& path, const std::string& text) {
       CipherFileWriter::write(path, text, std::get<CipherKey>(acceptKey("quillbex")));
     }},
};

// Saves `text` to `path` both ways and checks each save fails with
// `errorNumber`, keeps `path`'s old bytes and leaves `folder`'s listing as it
// was. Returns what went wrong, empty when all held.
std::string expectFailedSaves(const std::string& path, const std::string& folder, int errorNumber) {
  const auto listingOf = [&] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
    return names;
  };
  const std::string before = listingOf();
  const bool existed = fs::exists(path);
  const std::string old = existed && !fs::is_directory(path) ? readBytes(path) : "";
  for (const Save& save : kSaves) {
    try {
      save.write(path, largeText());
      return "the save succeeded";
    } catch (const FileError& error) {
      if (error.errorNumber() != errorNumber) {
        return "errno " + std::to_string(error.errorNumber()) + " (" + error.reason() + ")";
      }
      if (error.path() != path) return "the error names " + error.path();
    }
    if (existed && !fs::is_directory(path) && readBytes(path) != old) return "the old file changed";
    if (listingOf() != before) return "the folder now holds: " + listingOf();
  }
  return "";
}

// Each failure, in a child that may give up root or have a full disk: the
// save reports the system's reason, keeps the old file byte for byte and
// leaves the folder as it was.
TEST(AtomicSave, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
  ScratchFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(folder.file("a folder"));
  writeBytes(folder.file("full.txt"), kOldContents);

  // A folder the saver may not write to, holding a file it may not write either.
  const std::string locked = folder.file("locked");
  fs::create_directory(locked);
  writeBytes(locked + "/kept.txt", kOldContents);
  fs::permissions(locked + "/kept.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  // A read-only file in a folder everyone may write to.
  const std::string open = folder.file("open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  writeBytes(open + "/readonly.txt", kOldContents);
  fs::permissions(open + "/readonly.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  struct Case {
    const char* description;
    std::string path;
    std::string folder;  // whose listing must stay as it was
    int errorNumber;
    ChildLimits limits;
  };
  const Case cases[] = {
      {"target is a folder", folder.file("a folder"), folder.path(), EISDIR, {}},
      {"folder does not exist", folder.file("missing/out.txt"), folder.path(), ENOENT, {}},
      {"existing file in a folder without write permission", locked + "/kept.txt", locked, EACCES,
       ChildLimits{.dropRoot = true}},
      {"new file in a folder without write permission", locked + "/new.txt", locked, EACCES,
       ChildLimits{.dropRoot = true}},
      {"read-only file", open + "/readonly.txt", open, EACCES, ChildLimits{.dropRoot = true}},
      {"disk full", folder.file("full.txt"), folder.path(), EFBIG, ChildLimits{.fileSizeLimit = 64 * 1024}},
  };
  for (const auto& c : cases) {
    const bool existed = fs::is_regular_file(c.path);
    const std::string result = runInChild(c.limits, [&] { return expectFailedSaves(c.path, c.folder, c.errorNumber); });
    EXPECT_EQ(result, "") << c.description;
    if (existed) {
      EXPECT_EQ(readBytes(c.path), kOldContents) << c.description;
    }
  }
}

TEST(AtomicSave, KeepsPermissionBits) {
  ScratchFolder folder;
  const std::string path = folder.file("private.txt");
  writeBytes(path, kOldContents);
  ::chmod(path.c_str(), 0640);
  TextFileWriter::write(path, "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(readBytes(path), "new\r\n");
}

TEST(AtomicSave, NewFilesFollowTheUmask) {
  ScratchFolder folder;
  const mode_t old = ::umask(022);
  TextFileWriter::write(folder.file("new.txt"), "x");
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat(folder.file("new.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(AtomicSave, ThroughASymbolicLinkReplacesItsFileAndKeepsTheLink) {
  ScratchFolder folder;
  fs::create_directory(folder.file("real"));
  writeBytes(folder.file("real/target.txt"), kOldContents);
  fs::create_symlink("real/target.txt", folder.file("link.txt"));
  fs::create_symlink("real/absent.txt", folder.file("dangling.txt"));

  TextFileWriter::write(folder.file("link.txt"), "new\r\n");
  TextFileWriter::write(folder.file("dangling.txt"), "made\r\n");

  EXPECT_TRUE(fs::is_symlink(folder.file("link.txt")));
  EXPECT_EQ(readBytes(folder.file("real/target.txt")), "new\r\n");
  EXPECT_TRUE(fs::is_symlink(folder.file("dangling.txt")));
  EXPECT_EQ(readBytes(folder.file("real/absent.txt")), "made\r\n");
  EXPECT_EQ(folder.listing(), "dangling.txt\nlink.txt\nreal\n");
}

// Root saving a file of another user replaces it with a new file of the same
// owner and group, so that the owner keeps the rights the file gave them.
TEST(AtomicSave, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a new file to another owner";
  ScratchFolder folder;
  const std::string path = folder.file("theirs.txt");
  writeBytes(path, kOldContents);
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  for (const Save& save : kSaves) {
    struct stat replaced {};
    ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
    save.write(path, "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, replaced.st_ino) << save.description << ": the file was not replaced";
    EXPECT_EQ(info.st_uid, 4242u) << save.description;
    EXPECT_EQ(info.st_gid, 4343u) << save.description;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << save.description;
  }
}

// A folder on a file system that keeps user.* attributes, or nothing when
// none of the usual places for one does.
std::unique_ptr<ScratchFolder> folderKeepingAttributes() {
  for (const char* parent : {"/tmp", "/work", "/dev/shm"}) {
    if (!fs::is_directory(parent)) continue;
    auto folder = std::make_unique<ScratchFolder>(fs::path(parent));
    const std::string probe = folder->file("probe");
    writeBytes(probe, "");
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0) return folder;
  }
  return nullptr;
}

// Every extended attribute of `path` and its value.
std::map<std::string, std::string> attributesOf(const std::string& path) {
  std::string names(::listxattr(path.c_str(), nullptr, 0), '\0');
  names.resize(static_cast<std::size_t>(::listxattr(path.c_str(), names.data(), names.size())));
  std::map<std::string, std::string> attributes;
  for (std::size_t start = 0; start < names.size(); start = names.find('\0', start) + 1) {
    const std::string name = names.c_str() + start;
    std::string value(static_cast<std::size_t>(::getxattr(path.c_str(), name.c_str(), nullptr, 0)), '\0');
    value.resize(static_cast<std::size_t>(::getxattr(path.c_str(), name.c_str(), value.data(), value.size())));
    attributes[name] = value;
  }
  return attributes;
}

void setAttribute(const std::string& path, const std::string& name, const std::string& value) {
  if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
    throw std::runtime_error("cannot set " + name + " on " + path);
  }
}

// Gives user 12345 read access to `path` by an ACL: with setfacl where the
// acl package is installed, else as the bytes the kernel stores for it.
void grantReadByAcl(const std::string& path) {
  if (std::system("command -v setfacl >/dev/null") == 0) {
    ASSERT_EQ(std::system(("setfacl -m u:12345:r '" + path + "'").c_str()), 0);
    return;
  }
  std::string acl;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  put(2, 4);  // the format's version
  const std::uint32_t entries[][3] = {
      {0x01, 6, kNoId}, {0x02, 4, 12345}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  for (const auto& entry : entries) {
    put(entry[0], 2);  // tag: owner, named user, group, mask, others
    put(entry[1], 2);  // permissions
    put(entry[2], 4);  // the user's id
  }
  setAttribute(path, "system.posix_acl_access", acl);
}

TEST(AtomicSave, KeepsExtendedAttributesAndTheAcl) {
  const auto folder = folderKeepingAttributes();
  if (!folder) GTEST_SKIP() << "no file system under /tmp, /work or /dev/shm keeps user.* attributes";
  const std::string path = folder->file("tagged.txt");
  writeBytes(path, kOldContents);
  ::chmod(path.c_str(), 0640);
  setAttribute(path, "user.note", "\x83\x81\x83\x82");  // メモ
  setAttribute(path, "user.binary", std::string("a\0\xFF", 3));
  setAttribute(path, "user.empty", "");
  setAttribute(path, "user.large", std::string(500, 'x'));
  grantReadByAcl(path);
  const auto before = attributesOf(path);
  ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
  struct stat old {};
  ASSERT_EQ(::stat(path.c_str(), &old), 0);

  for (const Save& save : kSaves) {
    // The file each save replaces: an inode freed by the save before may be
    // given again to the next one's new file.
    struct stat replaced {};
    ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
    save.write(path, "new\r\n");
    EXPECT_EQ(attributesOf(path), before) << save.description;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, replaced.st_ino) << save.description << ": the file was not replaced";
    EXPECT_EQ(info.st_mode & 07777, old.st_mode & 07777) << save.description;
  }
}

// The security.* and trusted.* attributes are the system's: made for the old
// contents (a label, integrity data, file capabilities), they stay with the
// old file, while the user's own attributes go over.
TEST(AtomicSave, LeavesTheSystemsAttributesBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may set trusted.* attributes";
  const auto folder = folderKeepingAttributes();
  if (!folder) GTEST_SKIP() << "no file system under /tmp, /work or /dev/shm keeps user.* attributes";
  const struct {
    const char* description;
    const char* name;
  } attributes[] = {
      {"a trusted attribute", "trusted.sorv-check"},
      {"a security attribute", "security.sorv-check"},
  };
  std::string refused;
  for (const auto& attribute : attributes) {
    for (const Save& save : kSaves) {
      const std::string where = std::string(attribute.description) + ", " + save.description;
      const std::string path = folder->file("labelled.txt");
      writeBytes(path, kOldContents);
      setAttribute(path, "user.note", "kept");
      if (::setxattr(path.c_str(), attribute.name, "old", 3, 0) != 0) {
        refused += std::string(" ") + attribute.name + " (errno " + std::to_string(errno) + ")";
        break;
      }
      struct stat replaced {};
      ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
      save.write(path, "new\r\n");
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_NE(info.st_ino, replaced.st_ino) << where << ": the file was not replaced";
      const auto after = attributesOf(path);
      EXPECT_EQ(after.count(attribute.name), 0u) << where;
      EXPECT_EQ(after.count("user.note"), 1u) << where;
    }
  }
  if (!refused.empty()) GTEST_SKIP() << "the file system under " << folder->path() << " refuses" << refused;
}

TEST(AtomicSave, AnAttributeThatCannotBeKeptKeepsTheOldFile) {
  const auto folder = folderKeepingAttributes();
  if (!folder) GTEST_SKIP() << "no file system under /tmp, /work or /dev/shm keeps user.* attributes";
  fs::permissions(folder->path(), fs::perms::all);
  // The saver owns the file and may write it, but not read it, and with it
  // its user.* attributes. (Root reads anything: the save runs as nobody.)
  const std::string path = folder->file("write-only.txt");
  writeBytes(path, kOldContents);
  setAttribute(path, "user.note", "kept");
  ::chmod(path.c_str(), 0200);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const std::string listing = folder->listing();

  const std::string result = runInChild(ChildLimits{.dropRoot = true}, [&]() -> std::string {
    try {
      TextFileWriter::write(path, "new\r\n");
      return "the save succeeded";
    } catch (const FileError& error) {
      if (error.operation() != FileError::Operation::KeepAttributes) return std::string("other error: ") + error.what();
      if (error.errorNumber() != EACCES) return "errno " + std::to_string(error.errorNumber());
      if (error.path() != path) return "the error names " + error.path();
      return "";
    }
  });
  EXPECT_EQ(result, "");
  EXPECT_EQ(readBytes(path), kOldContents);
  EXPECT_EQ(attributesOf(path).at("user.note"), "kept");
  EXPECT_EQ(folder->listing(), listing) << "a temporary file was left behind";
}

}  // namespace
}  // namespace sorv
