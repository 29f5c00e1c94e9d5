// Every way a save can fail, through the file-command frame with the real
// core and real files: a clear message, the old file byte for byte, no
// temporary file left, and the window as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "child_process.h"
#include "program_session.h"
#include "state_folder_scope.h"

namespace sorv::editor {
namespace {

namespace fs = std::filesystem;
using testing::ChildLimits;
using testing::EditorSession;
using testkit::readBytes;
using testing::runInChild;
using testkit::writeBytes;

const std::string kOld = "old \x93\xFA\x96\x7B\x8C\xEA\r\n";  // old 日本語

// A text larger than the disk-full limit below and than the writer's buffer.
std::string largeText() {
  std::string text;
  while (text.size() < 300000) text += "\x82\xA0\x82\xA2\x82\xA4 abc\r\n";  // あいう abc
  return text;
}

constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr auto kReadOnlyFolder = kReadOnly | fs::perms::owner_exec | fs::perms::group_exec |
                                 fs::perms::others_exec;

struct FaultCase {
  const char* description;
  // Lays out the folder and returns the name the user chooses in the dialog.
  std::function<std::string(const fs::path& folder)> arrange;
  ChildLimits limits;
  // A fragment the message must hold (the system's reason), empty when the save must succeed.
  std::string reason;
};

const FaultCase kFaults[] = {
    {"disk full",
     [](const fs::path& f) {
       writeBytes(f / "full.txt", kOld);
       return (f / "full.txt").string();
     },
     {.fileSizeLimit = 64 * 1024},
     "File too large"},
    {"target is a folder",
     [](const fs::path& f) {
       fs::create_directory(f / "folder");
       return (f / "folder").string();
     },
     {},
     "Is a directory"},
    {"missing folder", [](const fs::path& f) { return (f / "missing" / "new.txt").string(); }, {},
     "No such file or directory"},
    {"folder without write permission",
     [](const fs::path& f) {
       writeBytes(f / "kept.txt", kOld);
       fs::permissions(f / "kept.txt", kReadOnly | fs::perms::owner_write);
       fs::permissions(f, kReadOnlyFolder);
       return (f / "kept.txt").string();
     },
     {.dropRoot = true},
     "Permission denied"},
    {"new file in a folder without write permission",
     [](const fs::path& f) {
       fs::permissions(f, kReadOnlyFolder);
       return (f / "new.txt").string();
     },
     {.dropRoot = true},
     "Permission denied"},
    {"file without write permission",
     [](const fs::path& f) {
       writeBytes(f / "readonly.txt", kOld);
       fs::permissions(f / "readonly.txt", kReadOnly);
       fs::permissions(f, fs::perms::all);
       return (f / "readonly.txt").string();
     },
     {.dropRoot = true},
     "Permission denied"},
    {"read-only file, as its owner",
     [](const fs::path& f) {
       writeBytes(f / "readonly.txt", kOld);
       fs::permissions(f / "readonly.txt", kReadOnly);
       // Root's own saves over a read-only file ask first (see read_only_file_test).
       if (::geteuid() == 0) (void)::chown((f / "readonly.txt").c_str(), 65534, 65534);
       return (f / "readonly.txt").string();
     },
     {.dropRoot = true},
     "Permission denied"},
};

// Runs TSAVE and MSAVE of a large text for each case, in a child process with
// the case's limits, and checks everything a failed save must keep.
TEST(SaveFaultMatrix, FailedSavesKeepEverything) {
  for (const auto& fault : kFaults) {
    for (const auto handler : {TSAVE_Click, MSAVE_Click}) {
      EditorSession session;
      fs::permissions(session.folder.path(), fs::perms::all);
      const std::string chosen = fault.arrange(session.folder.path());
      const std::string result = runInChild(fault.limits, [&]() -> std::string {
        const auto listing = [&] { return session.folder.listing(); };
        const std::string before = listing();
        const bool existed = fs::is_regular_file(chosen);
        session.type(largeText());
        const std::string text = session.window.textArea;
        session.window.chosenFile = chosen;

        handler(session.state, session.window);

        if (fault.reason.empty()) {
          return session.window.messages.empty() ? "" : "unexpected message";
        }
        if (session.window.messages.size() != 1) return "expected one message";
        const auto& message = session.window.messages[0];
        if (message.style != MessageStyle::WarningOk) return "not a warning";
        if (message.text.find(chosen) == std::string::npos) return "the message does not name the file";
        if (message.text.find(fault.reason) == std::string::npos) return "no reason in: " + message.text;
        if (existed && readBytes(chosen) != kOld) return "the old file changed";
        if (listing() != before) return "the folder now holds " + listing();
        if (session.window.textArea != text) return "the text changed";
        if (session.state.path != "無題" || session.window.caption != "Sorvane") return "path or caption changed";
        return "";
      });
      fs::permissions(session.folder.path(), fs::perms::all);
      EXPECT_EQ(result, "") << fault.description;
    }
  }
}

TEST(SaveFaultMatrix, ASymbolicLinkStaysAndItsFileGetsTheText) {
  EditorSession session;
  writeBytes(session.folder.file("target.txt"), kOld);
  fs::create_symlink("target.txt", session.folder.file("link.txt"));
  session.type("new");
  session.run(TSAVE_Click, "link.txt");
  EXPECT_TRUE(fs::is_symlink(session.folder.file("link.txt")));
  EXPECT_EQ(readBytes(session.folder.file("target.txt")), "new\r\n");
  EXPECT_EQ(session.window.caption, session.folder.file("link.txt") + " - Sorvane");
}

// A rename would split a hard-linked file; the save writes it in place, so
// every name shows the new contents and the file keeps its inode.
TEST(SaveFaultMatrix, AHardLinkedFileKeepsItsLinks) {
  const testing::StateFolderScope state;
  EditorSession session;
  writeBytes(session.folder.file("a.txt"), kOld);
  fs::create_hard_link(session.folder.file("a.txt"), session.folder.file("b.txt"));
  const auto inode = [&] {
    struct stat info {};
    ::stat(session.folder.file("a.txt").c_str(), &info);
    return info.st_ino;
  };
  const ino_t before = inode();
  session.type("new");
  session.run(TSAVE_Click, "a.txt");
  EXPECT_TRUE(session.window.messages.empty());
  EXPECT_EQ(readBytes(session.folder.file("a.txt")), "new\r\n");
  EXPECT_EQ(readBytes(session.folder.file("b.txt")), "new\r\n");
  EXPECT_EQ(fs::hard_link_count(session.folder.file("b.txt")), 2u);
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(state.listing(), "") << "the copy of the old contents was left";
}

}  // namespace
}  // namespace sorv::editor
