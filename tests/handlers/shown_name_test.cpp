// A file name's control characters show escaped in the caption and in
// messages: a name cannot start a line of its own choosing there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/editor_handlers.h"
#include "program_session.h"

namespace sorv {
namespace {

using testing::EditorSession;
using testkit::writeBytes;

// Each case pairs a raw file name with the form it must take once escaped.
struct NameCase {
  const char* description;
  std::string name;
  std::string shown;
};

// Line feed, carriage return and tab become a backslash and a letter; other control bytes become
// \x with two uppercase hex digits, so 0x1B shows as \x1B; the multibyte name keeps its own bytes
// and only its line feed is escaped.
const NameCase kNames[] = {
    {"a line feed faking a reason", "a\n\xE7\x90\x86\xE7\x94\xB1: ok.txt", "a\\n\xE7\x90\x86\xE7\x94\xB1: ok.txt"},  // 理由
    {"a carriage return", "a\rb.txt", "a\\rb.txt"},
    {"a TAB", "a\tb.txt", "a\\tb.txt"},
    {"an escape sequence", "a\x1B[2Jb.txt", "a\\x1B[2Jb.txt"},
    {"DEL and 0x01", "a\x7F\x01.txt", "a\\x7F\\x01.txt"},
    {"a Shift-JIS name keeps its bytes", "\x83\x65\x83\x58\x83\x67\n.txt", "\x83\x65\x83\x58\x83\x67\\n.txt"},  // テスト
    {"a plain name", "memo.txt", "memo.txt"},
};

TEST(ShownName, TheCaptionShowsAFileNamesControlCharactersEscaped) {
  for (const auto& c : kNames) {
    EditorSession session;
    writeBytes(session.folder.file(c.name), "text\r\n");
    session.run(editor::TLOAD_Click, c.name);
    // The caption is the folder path, a slash, the escaped name and " - Sorvane".
    EXPECT_EQ(session.window.caption, session.folder.path().string() + "/" + c.shown + " - Sorvane")
        << c.description;
  }
}

TEST(ShownName, AMessageNamingTheFileKeepsItsOwnLines) {
  for (const auto& c : kNames) {
    EditorSession session;
    // No file is written, so the load fails and its message names the path.
    session.run(editor::TLOAD_Click, c.name);  // no such file
    ASSERT_EQ(session.window.messages.size(), 1u) << c.description;
    const std::string& text = session.window.messages[0].text;
    // The escaped path sits between two carriage returns, followed by the reason label.
    EXPECT_NE(text.find("\r" + session.folder.path().string() + "/" + c.shown + "\r理由: "), std::string::npos)
        << c.description << ": " << text;
    // Exactly two carriage returns and no line feed: the name adds no line break of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2) << c.description;
    EXPECT_EQ(text.find('\n'), std::string::npos) << c.description;
  }
}

}  // namespace
}  // namespace sorv
