// A file named on the command line or dropped on the window: which load each
// program runs on it, and that it ends exactly as the same load chosen from
// the menu and the file dialog ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shared/cipher_file.h"
#include "editor/editor_handlers.h"
#include "program_session.h"
#include "app/file_commands.h"
#include "reader/reader_handlers.h"
#include "recording_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

using testing::EditorSession;
using testing::ReaderSession;
using testkit::readBytes;
using testing::RecordingWindow;
using testkit::writeBytes;

const std::string kText = "\x93\xFA\x96\x7B\x8C\xEA\r\n\xB1\xB2 abc\r\n";  // 日本語 / ｱｲ abc
const std::string kNotACharacter = "ok\x81\x20\r\n";                      // a lead byte, then a space

CipherKey startUpKey() { return std::get<CipherKey>(acceptKey("quillbex")); }

TEST(EditorLoadFor, ACipherFileIsANameEndingInMqdInAnyCase) {
  const struct {
    const char* name;
    FileCommand load;
  } cases[] = {
      {"a.mqd", FileCommand::MLOAD},          {"A.MQD", FileCommand::MLOAD},
      {"a.Mqd", FileCommand::MLOAD},          {".mqd", FileCommand::MLOAD},
      {"/home/u/メモ.mqd", FileCommand::MLOAD}, {"a.mqd.txt", FileCommand::TLOAD},
      {"mqd", FileCommand::TLOAD},            {"amqd", FileCommand::TLOAD},
      {"/x.mqd/a.txt", FileCommand::TLOAD},   {"a.mqd ", FileCommand::TLOAD},
      {"", FileCommand::TLOAD},
  };
  for (const auto& c : cases) EXPECT_EQ(editorLoadFor(c.name), c.load) << '"' << c.name << '"';
}

// What the text area holds after a load.
enum class Shows {
  Deciphered,  // kText, deciphered with the start-up key
  FileAsIs,    // the file's own bytes, as a text load gives them
  Nothing,     // the load failed
};

// A file in a test's folder: its name and how it is made.
struct FileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  Shows shows;
};

void cipherFile(const std::string& path) { CipherFileWriter::write(path, kText, startUpKey()); }
void textFile(const std::string& path) { writeBytes(path, kText); }
void folder(const std::string& path) { std::filesystem::create_directory(path); }
void nothing(const std::string&) {}

// What a window shows after a load, to compare two ways of running it.
struct Outcome {
  std::string text;
  std::string caption;
  std::string path;
  std::vector<std::string> messages;
  bool operator==(const Outcome&) const = default;
};

template <typename Session>
Outcome outcomeOf(const Session& session) {
  Outcome outcome{session.window.textArea, session.window.caption, session.state.path, {}};
  for (const auto& message : session.window.messages) outcome.messages.push_back(message.text);
  return outcome;
}

TEST(EditorOpenFile, LoadsByTheNameAsTheMenuCommandOfThatLoadWould) {
  const FileCase cases[] = {
      {"note.mqd", cipherFile, Shows::Deciphered},
      {"NOTE.MQD", cipherFile, Shows::Deciphered},
      // The name decides, not the contents: cipher tokens named .txt stay tokens.
      {"tokens.txt", cipherFile, Shows::FileAsIs},
      {"note.txt", textFile, Shows::FileAsIs},
      {"bytes.html", [](const std::string& p) { writeBytes(p, kNotACharacter); }, Shows::FileAsIs},
      {"missing.txt", nothing, Shows::Nothing},
      {"missing.mqd", nothing, Shows::Nothing},
      {"folder.mqd", folder, Shows::Nothing},
      {"folder", folder, Shows::Nothing},
  };
  for (const auto& c : cases) {
    EditorSession named;
    const std::string path = named.folder.file(c.name);
    c.make(path);
    editor::OpenFile(named.state, named.window, path);

    // The same file through the menu command of the load its name calls for.
    EditorSession chosen;
    chosen.window.chosenFile = path;
    const bool cipher = editorLoadFor(path) == FileCommand::MLOAD;
    (cipher ? editor::MLOAD_Click : editor::TLOAD_Click)(chosen.state, chosen.window);
    EXPECT_EQ(outcomeOf(named), outcomeOf(chosen)) << c.name;
    EXPECT_EQ(named.window.lastDialog, RecordingWindow::Dialog::None) << c.name;

    if (c.shows != Shows::Nothing) {
      EXPECT_EQ(named.window.textArea, c.shows == Shows::Deciphered ? kText : readBytes(path)) << c.name;
      EXPECT_EQ(named.state.path, path) << c.name;
      EXPECT_EQ(named.window.caption, path + " - Sorvane") << c.name;
      EXPECT_TRUE(named.state.modified) << c.name;
    } else {
      // One warning naming the file, then the window as at start-up.
      ASSERT_EQ(named.window.messages.size(), 1u) << c.name;
      EXPECT_EQ(named.window.messages[0].style, MessageStyle::WarningOk) << c.name;
      EXPECT_NE(named.window.messages[0].text.find(path), std::string::npos) << c.name;
      EXPECT_EQ(named.window.textArea, "") << c.name;
      EXPECT_EQ(named.window.caption, "Sorvane") << c.name;
      EXPECT_EQ(named.state.path, "無題") << c.name;
      EXPECT_FALSE(named.state.modified) << c.name;
    }
  }
}

TEST(EditorOpenFile, ATextWithBytesThatAreNoCharacterIsLoadedWithTheTextLoadsWarning) {
  EditorSession session;
  const std::string path = session.folder.file("bytes.txt");
  writeBytes(path, kNotACharacter);
  editor::OpenFile(session.state, session.window, path);
  ASSERT_EQ(session.window.messages.size(), 1u);
  EXPECT_EQ(session.window.messages[0].style, MessageStyle::WarningOk);
  EXPECT_EQ(session.window.caption, path + " - Sorvane");
}

TEST(ReaderOpenFile, DeciphersWhateverTheNameAsItsLoadCommandWould) {
  const FileCase cases[] = {
      {"note.mqd", cipherFile, Shows::Deciphered},
      {"NOTE.MQD", cipherFile, Shows::Deciphered},
      {"note.txt", cipherFile, Shows::Deciphered},
      {"missing.mqd", nothing, Shows::Nothing},
      {"folder.mqd", folder, Shows::Nothing},
  };
  for (const auto& c : cases) {
    ReaderSession named;
    const std::string path = named.folder.file(c.name);
    c.make(path);
    reader::OpenFile(named.state, named.window, path);

    ReaderSession chosen;
    chosen.window.chosenFile = path;
    reader::IDLOAD_Click(chosen.state, chosen.window);
    EXPECT_EQ(outcomeOf(named), outcomeOf(chosen)) << c.name;
    EXPECT_EQ(named.window.lastDialog, RecordingWindow::Dialog::None) << c.name;

    if (c.shows != Shows::Nothing) {
      EXPECT_EQ(named.window.textArea, kText) << c.name;
      EXPECT_EQ(named.window.caption, path + " - Sorvane") << c.name;
      EXPECT_EQ(named.state.path, path) << c.name;
    } else {
      ASSERT_EQ(named.window.messages.size(), 1u) << c.name;
      EXPECT_NE(named.window.messages[0].text.find(path), std::string::npos) << c.name;
      EXPECT_EQ(named.window.textArea, "") << c.name;
      EXPECT_EQ(named.window.caption, "Sorvane") << c.name;
      EXPECT_EQ(named.state.path, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace sorv
