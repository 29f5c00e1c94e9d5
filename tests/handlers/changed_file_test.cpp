// A save about to replace the file this window last loaded or saved asks
// first when another program changed that file since, on real files.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "editor/editor_handlers.h"
#include "shared/cipher_file_probe.h"
#include "program_session.h"
#include "reader/reader_handlers.h"

namespace sorv::editor {
namespace {

namespace fs = std::filesystem;
using testing::EditorSession;
using testkit::readBytes;
using testing::RecordingWindow;
using testkit::writeBytes;

// Sets the file's modification time to `seconds` past the epoch plus `nanoseconds`.
void setModified(const std::string& path, time_t seconds, long nanoseconds) {
  // The first timespec is the access time, and UTIME_OMIT leaves it as it is; the second sets the
  // modification time. AT_FDCWD resolves a relative path from the current directory, and flags 0
  // follows symbolic links. ASSERT_EQ returns from this void function on failure.
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Throws instead of asserting, because gtest's ASSERT macros only work in functions returning void
// and this one returns the stat data.
struct stat statOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path);
  return info;
}

// What another program does to the file after the window loaded or saved it,
// and whether the next save must ask.
struct OutsideChange {
  const char* description;
  std::function<void(const std::string& path)> change;
  // Whether the next save over the file must ask first; false for no change and for a removed
  // file.
  bool asks;
};

// Each change differs from the known file in one respect: only the modification time (same size),
// only the size (time put back), only the nanoseconds, or, for the rename, only which file the
// path names (same bytes, size and time).
const OutsideChange kChanges[] = {
    {"nothing", [](const std::string&) {}, false},
    {"rewritten in place, same size, a second later",
     [](const std::string& path) {
       const struct stat before = statOf(path);
       // Writing the same number of bytes keeps the size, so the one-second later time is the only
       // difference.
       writeBytes(path, std::string(static_cast<std::size_t>(before.st_size), 'z'));
       setModified(path, before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec);
     },
     true},
    {"grown, modification time put back",
     [](const std::string& path) {
       const struct stat before = statOf(path);
       writeBytes(path, readBytes(path) + "more\r\n");
       setModified(path, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
     },
     true},
    {"touched one nanosecond later",
     [](const std::string& path) {
       const struct stat before = statOf(path);
       // tv_nsec must stay below 1000000000: at 999999999 it becomes 0, an earlier but still
       // different time, and otherwise +1 stays in range.
       const bool last = before.st_mtim.tv_nsec == 999999999;
       setModified(path, before.st_mtim.tv_sec, last ? 0 : before.st_mtim.tv_nsec + 1);
     },
     true},
    {"replaced by a renamed copy of the same size and time",
     [](const std::string& path) {
       const struct stat before = statOf(path);
       const std::string copy = path + ".new";
       writeBytes(copy, readBytes(path));
       setModified(copy, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
       // The rename puts a new file under the path, with its inode different from the one the
       // window saw.
       fs::rename(copy, path);
     },
     true},
    {"removed", [](const std::string& path) { fs::remove(path); }, false},
};

// How the window came to know the file.
struct Known {
  const char* description;
  void (*command)(DocumentState&, WindowOps&);
};

TEST(ChangedFile, ASaveOverTheKnownFileAsksWhenAnotherProgramChangedIt) {
  const Known knowns[] = {{"after TLOAD", TLOAD_Click}, {"after TSAVE", TSAVE_Click}, {"after MSAVE", MSAVE_Click}};
  const std::pair<const char*, void (*)(DocumentState&, WindowOps&)> saves[] = {{"TSAVE", TSAVE_Click},
                                                                              {"MSAVE", MSAVE_Click}};
  for (const auto& known : knowns) {
    for (const auto& change : kChanges) {
      for (const auto& [saveName, save] : saves) {
        // 3 ways of knowing × 6 changes × 2 saves × 2 answers gives 72 runs, each on a fresh
        // session.
        for (const MessageButton answer : {MessageButton::Ok, MessageButton::Cancel}) {
          const std::string where = std::string(known.description) + " / " + change.description + " / " +
                                    saveName + (answer == MessageButton::Ok ? " / OK" : " / Cancel");
          EditorSession session;
          const std::string file = session.folder.file("memo.txt");
          writeBytes(file, "first\r\n");
          // TLOAD reads the file just written; TSAVE and MSAVE instead save typed text over it, so
          // either way the window knows memo.txt.
          if (known.command == TLOAD_Click) {
            session.run(TLOAD_Click, "memo.txt");
          } else {
            session.type("first");
            session.run(known.command, "memo.txt");
          }
          // Typing after the window knows the file gives the later save new text, so a written
          // file differs from what the outside change left.
          session.type("second");
          change.change(file);
          const std::string outside = fs::exists(file) ? readBytes(file) : "";
          // Earlier messages are cleared so only this save's questions are counted; the answers
          // queue is used front to back.
          session.window.messages.clear();
          session.window.answers = {answer};
          // A plain save over the cipher text MSAVE left there asks its own
          // question first; OK to it lets this one come.
          const bool overCipher = save == TSAVE_Click && readsAsCipherFile(file);
          // push_front makes this OK answer the cipher question, leaving the tested answer for the
          // changed-file question.
          if (overCipher) session.window.answers.push_front(MessageButton::Ok);

          session.run(save, "memo.txt");

          if (overCipher) {
            ASSERT_FALSE(session.window.messages.empty()) << where;
            EXPECT_NE(session.window.messages[0].text.find("暗号ファイルを平文で"), std::string::npos) << where;
            session.window.messages.erase(session.window.messages.begin());
          }

          if (!change.asks) {
            EXPECT_TRUE(session.window.messages.empty()) << where;
            EXPECT_NE(readBytes(file), outside) << "saved: " << where;
            continue;
          }
          ASSERT_EQ(session.window.messages.size(), 1u) << where;
          EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancel) << where;
          EXPECT_NE(session.window.messages[0].text.find("ほかのプログラムで変更されています"), std::string::npos)
              << where;
          // The path must sit on a line of its own, with CR on both sides, within the message.
          EXPECT_NE(session.window.messages[0].text.find("\r" + file + "\r"), std::string::npos) << where;
          if (answer == MessageButton::Ok) {
            EXPECT_NE(readBytes(file), outside) << "saved: " << where;
            EXPECT_EQ(session.window.caption, file + " - Sorvane") << where;
          } else {
            EXPECT_EQ(readBytes(file), outside) << "kept: " << where;
            // Cancel must leave memo.txt alone and create no other file in the folder.
            EXPECT_EQ(session.folder.listing(), "memo.txt\n") << where;
            EXPECT_TRUE(session.state.unsaved) << where;
          }
        }
      }
    }
  }
}

TEST(ChangedFile, TheReadersSaveAsksToo) {
  reader::DocumentState state;
  RecordingWindow window;
  testkit::ScratchFolder folder;
  reader::Form_Load(state, window);
  const std::string file = folder.file("plain.txt");
  window.textArea = "text";
  window.chosenFile = file;
  reader::IDSAVE_Click(state, window);
  const struct stat saved = statOf(file);
  writeBytes(file, "text\r\nmore\r\n");
  // Setting seconds+1 with nanoseconds 0 is later than the saved time for any saved nanoseconds,
  // which are below one second.
  setModified(file, saved.st_mtim.tv_sec + 1, 0);

  window.answers = {MessageButton::Cancel};
  reader::IDSAVE_Click(state, window);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].style, MessageStyle::OkCancel);
  EXPECT_EQ(readBytes(file), "text\r\nmore\r\n");
}

}  // namespace
}  // namespace sorv::editor
