// What a save asks before it replaces a file: the file the window knows,
// changed by another program and reached through a link, and, for root, a
// file no one may write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "program_session.h"

namespace sorv::editor {
namespace {

namespace fs = std::filesystem;
using testing::EditorSession;
using testkit::readBytes;
using testkit::writeBytes;

// Loaded as f.txt, changed by another program, saved through link.txt → f.txt
// (or the other way round): the question comes, whichever name each used.
TEST(SaveQuestions, AChangedFileIsSeenThroughALink) {
  // Each case names the file the window loads and the one it saves to, a change made to f.txt from
  // outside between the two, and whether the save must stop with a question.
  struct Case {
    const char* description;
    const char* loaded;
    const char* saved;
    std::function<void(const std::string& file)> change;
    bool asks;
  };
  // Rewrites f.txt in place with one more line, so the file keeps its inode and only its contents
  // change.
  const auto append = [](const std::string& file) { writeBytes(file, readBytes(file) + "more\r\n"); };
  // Writes a sibling and renames it over f.txt, so the name then leads to a different file; the
  // save must notice this swap as a change too.
  const auto replace = [](const std::string& file) {
    writeBytes(file + ".new", "replaced\r\n");
    fs::rename(file + ".new", file);
  };
  // The last case is the control: with nothing changed, saving through link.txt onto the file
  // loaded as f.txt must not ask.
  const Case cases[] = {
      {"appended, saved through the link", "f.txt", "link.txt", append, true},
      {"replaced by a new file, saved through the link", "f.txt", "link.txt", replace, true},
      {"appended, loaded through the link, saved by name", "link.txt", "f.txt", append, true},
      {"unchanged, saved through the link", "f.txt", "link.txt", [](const std::string&) {}, false},
  };
  // Each case gets a fresh session and folder, so no text, path or message from an earlier case
  // carries over.
  for (const auto& c : cases) {
    EditorSession session;
    const std::string file = session.folder.file("f.txt");
    writeBytes(file, "first\r\n");
    // The link's target is relative, so it resolves inside the session's folder.
    fs::create_symlink("f.txt", session.folder.file("link.txt"));
    session.run(TLOAD_Click, c.loaded);
    session.type("typed");
    // The outside change comes after typing, so the window holds unsaved text while the file on
    // disk has also moved on.
    c.change(file);
    // The bytes the other program left; a cancelled save must leave exactly these.
    const std::string outside = readBytes(file);
    // Messages from the load are cleared so the count below covers only the save, and the single
    // queued answer is Cancel, so a question, if shown, stops the save.
    session.window.messages.clear();
    session.window.answers = {MessageButton::Cancel};

    session.run(TSAVE_Click, c.saved);

    if (!c.asks) {
      EXPECT_TRUE(session.window.messages.empty()) << c.description;
      // The save went ahead through the link into f.txt: the loaded line followed by the typed
      // one.
      EXPECT_EQ(readBytes(file), "first\r\ntyped\r\n") << c.description;
      continue;
    }
    // Without exactly one message the checks on messages[0] below would be meaningless or out of
    // range, so the case is reported and skipped.
    if (session.window.messages.size() != 1) {
      ADD_FAILURE() << c.description << ": " << session.window.messages.size() << " messages";
      continue;
    }
    EXPECT_NE(session.window.messages[0].text.find("ほかのプログラムで変更されています"), std::string::npos)
        << c.description;
    EXPECT_EQ(readBytes(file), outside) << c.description;
    // The save must not have replaced link.txt with a regular file.
    EXPECT_TRUE(fs::is_symlink(session.folder.file("link.txt"))) << c.description;
  }
}

// Root may write any file; one that no one may write was made so on purpose,
// so root's save asks first, with Cancel the default.
TEST(SaveQuestions, RootAsksBeforeReplacingAFileNoOneMayWrite) {
  // Other users cannot write these files at all, so only root reaches the question.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can replace a file no one may write";
  struct Case {
    const char* description;
    mode_t mode;
    bool throughLink;
    bool asks;
  };
  // Here the question comes when no write bit is set for owner, group or others: 0444 and 0000
  // ask, while 0464 and 0644 do not.
  const Case cases[] = {
      {"no write permission at all", 0444, false, true},
      {"no permission at all", 0000, false, true},
      {"no write permission, through a link", 0444, true, true},
      {"only its group may write", 0464, false, false},
      {"its owner may write", 0644, false, false},
  };
  for (const auto& c : cases) {
    // Each case runs with both answers, so both the refused and the confirmed overwrite are
    // checked.
    for (const MessageButton answer : {MessageButton::Cancel, MessageButton::Ok}) {
      const std::string where =
          std::string(c.description) + (answer == MessageButton::Ok ? " / OK" : " / Cancel");
      EditorSession session;
      const std::string file = session.folder.file("locked.txt");
      writeBytes(file, "old\r\n");
      ::chmod(file.c_str(), c.mode);
      // The link is made in every case but is chosen only when throughLink is set.
      fs::create_symlink("locked.txt", session.folder.file("link.txt"));
      session.type("new");
      session.window.answers = {answer};

      session.run(TSAVE_Click, c.throughLink ? "link.txt" : "locked.txt");

      // The message must name the path the user chose, so through a link it shows link.txt rather
      // than locked.txt.
      const std::string chosen = session.folder.file(c.throughLink ? "link.txt" : "locked.txt");
      if (!c.asks) {
        EXPECT_TRUE(session.window.messages.empty()) << where;
        EXPECT_EQ(readBytes(file), "new\r\n") << where;
        continue;
      }
      if (session.window.messages.size() != 1) {
        ADD_FAILURE() << where << ": " << session.window.messages.size() << " messages";
        continue;
      }
      EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancelDefaultCancel) << where;
      // The name stands between two carriage returns, on a line of its own.
      EXPECT_NE(session.window.messages[0].text.find("\r" + chosen + "\r"), std::string::npos) << where;
      EXPECT_NE(session.window.messages[0].text.find("書き込みが許可されていません"), std::string::npos) << where;
      EXPECT_EQ(readBytes(file), answer == MessageButton::Ok ? "new\r\n" : "old\r\n") << where;
      // OK writes the file and clears the unsaved mark; Cancel leaves the edit unsaved.
      EXPECT_EQ(session.state.unsaved, answer != MessageButton::Ok) << where;
      struct stat info {};
      ::stat(file.c_str(), &info);
      // Masking with 07777 keeps the permission, set-id and sticky bits; a file at 0444 must still
      // be 0444 after root writes it.
      EXPECT_EQ(info.st_mode & 07777, c.mode) << where << ": the file's mode changed";
    }
  }
}

}  // namespace
}  // namespace sorv::editor
