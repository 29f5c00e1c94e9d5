// Files from elsewhere that are not what the commands expect: they load
// without crashing, every byte is kept in the text; a plain text load says
// that some bytes were no character, and a cipher load that it found no token.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "shared/char_code.h"
#include "program_session.h"
#include "shared/text_lines.h"
#include "reader/reader_handlers.h"

namespace sorv::editor {
namespace {

using testing::EditorSession;
using testing::RecordingWindow;
using testkit::writeBytes;

struct TextCase {
  const char* description;
  std::string file;
  std::string text;          // as the text area holds it: every line ended by CR LF
  std::size_t minimumCount;  // places that are no character, at least
  std::size_t firstLine;     // of the first such place; 0 when not checked
};

TEST(BadInput, PlainTextLoadKeepsTheBytesAndSaysWhereCharactersAreBroken) {
  const TextCase cases[] = {
      {"UTF-8 Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n",  // 日本語 in UTF-8
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n", 1, 1},
      // A lone LF is no line end of a plain text file.
      {"random binary with NUL bytes", std::string("\x00\x82\x00\xFF\x81\x0A\x9F", 7),
       std::string("\x00\x82\x00\xFF\x81\x0A\x9F\r\n", 9), 2, 1},
      {"truncated character at the end of a line", "ok\r\n\x82\xA0\x82\r\nok\r\n",  // あ + half
       "ok\r\n\x82\xA0\x82\r\nok\r\n", 1, 2},
      {"truncated character at the end of the file", "ok\r\nok\r\n\x82", "ok\r\nok\r\n\x82\r\n", 1, 3},
      {"unassigned pair", "\x85\x40", "\x85\x40\r\n", 1, 1},
  };
  for (const auto& c : cases) {
    EditorSession session;
    writeBytes(session.folder.file("in.txt"), c.file);
    session.run(TLOAD_Click, "in.txt");

    EXPECT_EQ(session.window.textArea, c.text) << c.description;
    ASSERT_EQ(session.window.messages.size(), 1u) << c.description;
    const std::string& message = session.window.messages[0].text;
    EXPECT_NE(message.find("最初は " + std::to_string(c.firstLine) + " 行目"), std::string::npos)
        << c.description << ": " << message;
    const auto count = std::stoul(message.substr(message.find("バイトが ") + std::string("バイトが ").size()));
    EXPECT_GE(count, c.minimumCount) << c.description << ": " << message;
  }
}

TEST(BadInput, UTF16WithAByteOrderMarkLoadsAsTheCharactersItsBytesSpell) {
  EditorSession session;
  // 日本 in UTF-16LE with a byte-order mark: every byte happens to be or pair into a character.
  writeBytes(session.folder.file("in.txt"), std::string("\xFF\xFE\xE5\x65\x2C\x67", 6));
  session.run(TLOAD_Click, "in.txt");
  EXPECT_EQ(session.window.textArea, std::string("\xFF\xFE\xE5\x65\x2C\x67\r\n", 8));
  EXPECT_TRUE(session.window.messages.empty());
}

struct CipherCase {
  const char* description;
  std::string file;
  std::string text;  // with the key "\0": each token is its character's code
};

TEST(BadInput, CipherLoadOfOddTokensSaysNothingAndKeepsTheKeyInStep) {
  const std::string no(kNoCharacter);
  const CipherCase cases[] = {
      {"five-digit tokens", "10041q41q\r\n", no + "A\r\n"},
      {"empty tokens count as 0", "qq41q\r\n", std::string("\0\0A\r\n", 5)},
      {"lower-case digits", "8a9fq61q\r\n", "\x8A\x9F" "a\r\n"},
      {"tokens after the last q", "41q42\r\n43q44", "A\r\nC\r\n"},
  };
  for (const auto& c : cases) {
    EditorSession session;
    session.state.key = CipherKey{};  // the zero key, which no one can type
    writeBytes(session.folder.file("in.mqd"), c.file);

    session.run(MLOAD_Click, "in.mqd");

    EXPECT_EQ(session.window.textArea, c.text) << c.description;
    EXPECT_TRUE(session.window.messages.empty()) << c.description;
    const auto qs = static_cast<std::size_t>(std::count(c.file.begin(), c.file.end(), 'q'));
    std::size_t characters = 0;
    forEachLineOf(session.window.textArea, [&](std::string_view line) { characters += characterCount(line); });
    EXPECT_LE(characters, qs) << c.description;
  }
}

// A file that holds more than line breaks but not one token is no cipher
// file: the load says so, and the text is what the deciphering gives.
TEST(BadInput, CipherLoadOfAFileWithoutATokenSaysSo) {
  const struct {
    const char* description;
    std::string file;
    std::string text;
    bool says;
  } cases[] = {
      {"a plain text file", "Hello, world\r\n\x93\xFA\x96\x7B\r\n", "\r\n\r\n", true},  // 日本
      {"plain text without a line break", "notes", "\r\n", true},
      {"an empty file", "", "", false},
      {"a cipher file of empty lines", "\r\n\r\n", "\r\n\r\n", false},
      {"one empty token", "q\r\n", std::string("\0\r\n", 3), false},
  };
  for (const auto& c : cases) {
    EditorSession session;
    session.state.key = CipherKey{};  // the zero key, which no one can type
    const std::string file = session.folder.file("notes.mqd");
    writeBytes(file, c.file);

    session.run(MLOAD_Click, "notes.mqd");

    EXPECT_EQ(session.window.textArea, c.text) << c.description;
    EXPECT_EQ(session.window.caption, file + " - Sorvane") << c.description;
    if (!c.says) {
      EXPECT_TRUE(session.window.messages.empty()) << c.description;
      continue;
    }
    ASSERT_EQ(session.window.messages.size(), 1u) << c.description;
    EXPECT_EQ(session.window.messages[0].style, MessageStyle::WarningOk) << c.description;
    EXPECT_NE(session.window.messages[0].text.find("暗号ファイルではない"), std::string::npos) << c.description;
    EXPECT_NE(session.window.messages[0].text.find(file), std::string::npos) << c.description;
  }

  // The reader, given a plain text file by name, says the same.
  reader::DocumentState state;
  RecordingWindow window;
  reader::Form_Load(state, window);
  EditorSession scratch;
  writeBytes(scratch.folder.file("notes.txt"), "meeting at ten\r\n");
  reader::OpenFile(state, window, scratch.folder.file("notes.txt"));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].style, MessageStyle::WarningOk);
  EXPECT_EQ(window.textArea, "\r\n");
}

// A file far beyond what the text area can hold is refused at once, before
// it is read, for both kinds of load; a sparse file stands in for a gigabyte.
TEST(BadInput, AnOversizedFileIsRefusedBeforeItIsRead) {
  for (const auto handler : {TLOAD_Click, MLOAD_Click}) {
    EditorSession session;
    session.type("kept");
    writeBytes(session.folder.file("huge.txt"), "");
    std::filesystem::resize_file(session.folder.file("huge.txt"), std::uintmax_t{1} << 30);

    session.run(handler, "huge.txt");

    EXPECT_EQ(session.window.textArea, "kept");
    EXPECT_EQ(session.state.path, "無題");
    // The question about the typed text comes first, then the refusal.
    ASSERT_EQ(session.window.messages.size(), 2u);
    EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancelDefaultCancel);
    EXPECT_NE(session.window.messages[1].text.find("1024 MB"), std::string::npos)
        << session.window.messages[1].text;
  }
}

}  // namespace
}  // namespace sorv::editor
