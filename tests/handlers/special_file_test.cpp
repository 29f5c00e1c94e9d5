// File commands on things that are no regular file: every one is refused at
// once with a message naming the path, and the window stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "program_session.h"
#include "app/unsaved_edits.h"

namespace sorv::editor {
namespace {

using testing::EditorSession;

struct CommandCase {
  const char* description;
  void (*command)(DocumentState&, WindowOps&);
  const char* expected;  // what the message must begin with
};

const CommandCase kCommands[] = {
    {"text load", TLOAD_Click, "通常のファイルではないため読み込みませんでした。"},
    {"cipher load", MLOAD_Click, "通常のファイルではないため読み込みませんでした。"},
    {"text save", TSAVE_Click, "通常のファイルではないため、置き換えずに保存をやめました。"},
    {"cipher save", MSAVE_Click, "通常のファイルではないため、置き換えずに保存をやめました。"},
};

TEST(SpecialFiles, EveryFileCommandRefusesAPipeOrADeviceAndChangesNothing) {
  for (const auto& c : kCommands) {
    for (const std::string target : {"pipe", "/dev/zero"}) {
      EditorSession session;
      session.type("kept\r\n");
      session.run(TLOAD_Click, "");  // the caption and path of a command that chose nothing
      const std::string pipe = session.folder.file("pipe");
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
      const std::string chosen = target == "pipe" ? pipe : target;
      const std::string captionBefore = session.window.caption;
      session.window.messages.clear();

      session.window.chosenFile = chosen;
      c.command(session.state, session.window);

      const std::string where = std::string(c.description) + " of " + chosen;
      // A load first asks about the typed text, which is not saved.
      auto messages = session.window.messages;
      if (!messages.empty() && messages.front().text == kUnsavedEditsQuestion) messages.erase(messages.begin());
      ASSERT_EQ(messages.size(), 1u) << where;
      EXPECT_EQ(messages[0].style, MessageStyle::WarningOk) << where;
      const std::string& message = messages[0].text;
      EXPECT_EQ(message.rfind(c.expected, 0), 0u) << where << ": " << message;
      EXPECT_NE(message.find("\r" + chosen + "\r"), std::string::npos) << where << ": " << message;
      EXPECT_EQ(session.window.textArea, "kept\r\n") << where;
      EXPECT_EQ(session.window.caption, captionBefore) << where;
      EXPECT_EQ(session.state.path, "") << where;
      struct stat info {};
      ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
      EXPECT_TRUE(S_ISFIFO(info.st_mode)) << where << ": the pipe was replaced";
    }
  }
}

}  // namespace
}  // namespace sorv::editor
