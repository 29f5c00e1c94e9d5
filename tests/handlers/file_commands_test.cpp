#include "app/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_session.h"
#include "app/unsaved_edits.h"

namespace sorv::editor {
namespace {

namespace fs = std::filesystem;
using testing::EditorSession;
using testkit::readBytes;
using testing::RecordingWindow;
using testkit::writeBytes;

const std::string kText = "\x93\xFA\x96\x7B\x8C\xEA\r\nabc";  // 日本語 / abc

struct CommandCase {
  const char* description;
  void (*handler)(DocumentState&, WindowOps&);
  std::string_view filter;
  RecordingWindow::Dialog dialog;
};

const CommandCase kCommands[] = {
    {"TSAVE", TSAVE_Click, kTextFilter, RecordingWindow::Dialog::Save},
    {"TLOAD", TLOAD_Click, kTextFilter, RecordingWindow::Dialog::Open},
    {"MSAVE", MSAVE_Click, kCipherFilter, RecordingWindow::Dialog::Save},
    {"MLOAD", MLOAD_Click, kCipherFilter, RecordingWindow::Dialog::Open},
};

// The messages of the last command but the question a load asks first about
// the typed text.
std::vector<RecordingWindow::Message> commandMessages(const RecordingWindow& window) {
  std::vector<RecordingWindow::Message> messages = window.messages;
  if (!messages.empty() && messages.front().text == kUnsavedEditsQuestion) messages.erase(messages.begin());
  return messages;
}

TEST(FileCommands, ChoosingNoFileEmptiesThePathAndTouchesNoFile) {
  for (const auto& c : kCommands) {
    EditorSession session;
    session.type(kText);
    session.run(c.handler, "");
    EXPECT_EQ(session.window.filter, c.filter) << c.description;
    EXPECT_EQ(session.window.lastDialog, c.dialog) << c.description;
    EXPECT_EQ(session.state.path, "") << c.description;
    EXPECT_EQ(session.window.caption, " - Sorvane") << c.description;
    EXPECT_EQ(session.window.textArea, kText) << c.description;
    EXPECT_EQ(session.folder.listing(), "") << c.description;
  }
}

TEST(FileCommands, CaptionIsTheFullPathOfTheChosenFile) {
  for (const auto& c : kCommands) {
    EditorSession session;
    writeBytes(session.folder.file("file"), "");
    session.run(c.handler, "file");
    EXPECT_EQ(session.state.path, session.folder.file("file")) << c.description;
    EXPECT_EQ(session.window.caption, session.folder.file("file") + " - Sorvane") << c.description;
    EXPECT_TRUE(session.window.messages.empty()) << c.description;
  }
}

// A failed command shows one warning naming the file and leaves the window
// and every file as they were.
TEST(FileCommands, AFailureChangesNothingAndSaysWhy) {
  for (const auto& c : kCommands) {
    for (const std::string name : {"missing/file", "folder"}) {
      EditorSession session;
      fs::create_directory(session.folder.file("folder"));
      writeBytes(session.folder.file("before.txt"), "");
      session.run(TLOAD_Click, "before.txt");
      session.type(kText);
      const std::string listing = session.folder.listing();

      session.run(c.handler, name);

      EXPECT_EQ(session.window.textArea, kText) << c.description << " " << name;
      EXPECT_EQ(session.state.path, session.folder.file("before.txt")) << c.description << " " << name;
      EXPECT_EQ(session.window.caption, session.folder.file("before.txt") + " - Sorvane") << c.description;
      EXPECT_EQ(session.folder.listing(), listing) << c.description << " " << name;
      const auto messages = commandMessages(session.window);
      ASSERT_EQ(messages.size(), 1u) << c.description << " " << name;
      EXPECT_EQ(messages[0].style, MessageStyle::WarningOk);
      EXPECT_NE(messages[0].text.find(session.folder.file(name)), std::string::npos) << messages[0].text;
    }
  }
}

// A load or save the user cancels while it runs leaves the window, the state
// and every file as they were, and says nothing.
TEST(FileCommands, ACancelledCommandChangesNothingAndSaysNothing) {
  for (const auto& c : kCommands) {
    EditorSession session;
    writeBytes(session.folder.file("before.txt"), "");
    session.run(TLOAD_Click, "before.txt");
    session.type(kText);
    writeBytes(session.folder.file("other"), "other\r\n");
    const std::string listing = session.folder.listing();

    session.window.cancelsFileWork = true;
    session.run(c.handler, "other");

    ASSERT_EQ(session.window.fileWork.size(), 2u) << c.description;
    EXPECT_EQ(session.window.fileWork[1], session.folder.file("other")) << c.description;
    EXPECT_EQ(session.window.textArea, kText) << c.description;
    EXPECT_EQ(session.state.path, session.folder.file("before.txt")) << c.description;
    EXPECT_EQ(session.window.caption, session.folder.file("before.txt") + " - Sorvane") << c.description;
    EXPECT_EQ(readBytes(session.folder.file("other")), "other\r\n") << c.description;
    EXPECT_EQ(session.folder.listing(), listing) << c.description;
    EXPECT_TRUE(commandMessages(session.window).empty()) << c.description;
  }
}

// A load the text area has not the memory for is refused with its figures,
// and the window, the state and the modified flag stay as they were.
TEST(FileCommands, ALoadTooBigForMemoryChangesNothingAndGivesTheFigures) {
  for (const auto& c : {kCommands[1], kCommands[3]}) {
    EditorSession session;
    writeBytes(session.folder.file("before.txt"), "");
    session.run(TLOAD_Click, "before.txt");
    session.type(kText);
    // As after a save: a load that went through would set it again.
    session.state.modified = false;
    writeBytes(session.folder.file("lines.txt"), "\r\n\r\n");

    const std::string path = session.folder.file("lines.txt");
    session.window.exceedsMemory.emplace(path, 20'000'000, std::uint64_t{2100} << 20, std::uint64_t{1536} << 20);
    session.run(c.handler, "lines.txt");

    EXPECT_EQ(session.window.textArea, kText) << c.description;
    EXPECT_FALSE(session.state.modified) << c.description;
    EXPECT_EQ(session.state.path, session.folder.file("before.txt")) << c.description;
    EXPECT_EQ(session.window.caption, session.folder.file("before.txt") + " - Sorvane") << c.description;
    const std::vector<RecordingWindow::Message> messages = commandMessages(session.window);
    ASSERT_EQ(messages.size(), 1u) << c.description;
    EXPECT_EQ(messages[0].style, MessageStyle::WarningOk);
    EXPECT_EQ(messages[0].text,
              "メモリが足りなくなるため読み込みませんでした。\r" + path +
                  "\r行数: 20,000,000 行\r必要なメモリ: 約 2,100 MB（このコンピューターで読み込みに使えるのは 1,536 MB まで）")
        << c.description;
  }
}

TEST(FileCommands, CipherSaveAndLoadGiveBackTheTextWithCrLfAtTheEnd) {
  EditorSession session;
  session.type(kText);
  session.run(MSAVE_Click, "a.mqd");
  IDNEW_Click(session.state, session.window);
  session.run(MLOAD_Click, "a.mqd");
  EXPECT_EQ(session.window.textArea, kText + "\r\n");
  EXPECT_TRUE(session.window.messages.empty());
}

TEST(FileCommands, CipherLoadWithAnotherKeyGivesOtherCharactersWithoutAMessage) {
  EditorSession session;
  session.type(kText);
  session.run(MSAVE_Click, "a.mqd");
  IDKEY_Click(session.state, session.window);
  session.window.keyBox = "other";
  Command1_Click(session.state, session.window);
  session.run(MLOAD_Click, "a.mqd");
  EXPECT_NE(session.window.textArea, kText + "\r\n");
  // Each code moves by the difference of the two keys' codes at its place,
  // the key going on across the line end: q-o +2, u-t +1, i-h +1, l-e +7,
  // l-r -6, b-o -13.
  EXPECT_EQ(session.window.textArea, "\x93\xFC\x96\x7C\x8C\xEB\r\nh\\V\r\n");
  EXPECT_TRUE(session.window.messages.empty());
}

TEST(FileCommands, TextSaveAndLoadShowTheSameLines) {
  EditorSession session;
  session.type(kText);
  session.run(TSAVE_Click, "a.txt");
  EXPECT_EQ(readBytes(session.folder.file("a.txt")), kText + "\r\n");
  IDNEW_Click(session.state, session.window);
  session.run(TLOAD_Click, "a.txt");
  EXPECT_EQ(session.window.textArea, kText + "\r\n");
}

// A save the text refuses: the file already there stays as it was, nothing
// else is written, and the message names what stands where.
struct SaveRefusalCase {
  const char* description;
  UnencodableCharacter refused;
  std::vector<void (*)(editor::DocumentState&, WindowOps&)> commands;
  std::vector<std::string> said;  // parts of the message
  std::string notSaid;            // "" when nothing is ruled out
};

TEST(FileCommands, ASaveRefusedWritesNothingAndSaysWhatStandsWhere) {
  using Reason = UnencodableCharacter::Reason;
  const SaveRefusalCase cases[] = {
      {"a character outside code page 932", UnencodableCharacter(2, 5, 0x1F600),  // 😀
       {TSAVE_Click, MSAVE_Click}, {"U+1F600", "2 行 5 文字目"}, ""},
      {"a character that would join a kept byte", UnencodableCharacter(1, 3, 'A', Reason::JoinsRawByte),
       {TSAVE_Click}, {"1 行 3 文字目の文字 「A」", "読めないバイトとつながって"}, ""},
      // A kept byte is no character to name by its stand-in's code.
      {"kept bytes that would form a character", UnencodableCharacter(1, 2, 0xF782, Reason::JoinsRawByte, 0x82),
       {TSAVE_Click}, {"1 行 2 文字目の読めないバイト 0x82 は"}, "U+F782"},
  };
  for (const auto& c : cases) {
    for (const auto command : c.commands) {
      EditorSession session;
      writeBytes(session.folder.file("old.txt"), "old\r\n");
      session.type("abc");
      session.window.unencodable = c.refused;

      session.run(command, "old.txt");

      EXPECT_EQ(readBytes(session.folder.file("old.txt")), "old\r\n") << c.description;
      EXPECT_EQ(session.folder.listing(), "old.txt\n") << c.description;
      EXPECT_EQ(session.state.path, "無題") << c.description;
      ASSERT_EQ(session.window.messages.size(), 1u) << c.description;
      const std::string& message = session.window.messages[0].text;
      for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
      if (!c.notSaid.empty()) {
        EXPECT_EQ(message.find(c.notSaid), std::string::npos) << message;
      }
    }
  }
}

TEST(FileCommands, TextLoadSaysHowManyBytesWereNoCharacterAndWhere) {
  EditorSession session;
  // Line 2 holds a lead byte before CR LF, line 3 an unassigned pair.
  writeBytes(session.folder.file("odd.txt"), "ok\r\nx\x82\r\n\x85\x40\r\n");
  session.run(TLOAD_Click, "odd.txt");
  EXPECT_EQ(session.window.textArea, "ok\r\nx\x82\r\n\x85\x40\r\n");
  ASSERT_EQ(session.window.messages.size(), 1u);
  const std::string& message = session.window.messages[0].text;
  EXPECT_NE(message.find(" 2 か所"), std::string::npos) << message;
  EXPECT_NE(message.find("最初は 2 行目"), std::string::npos) << message;
  EXPECT_EQ(session.window.caption, session.folder.file("odd.txt") + " - Sorvane");
}

}  // namespace
}  // namespace sorv::editor
