// A plain text save onto a file that holds cipher text asks first, since it
// would write the deciphered text there in the clear.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_handlers.h"
#include "program_session.h"
#include "reader/reader_handlers.h"

namespace sorv {
namespace {

using testing::EditorSession;
using testing::ReaderSession;
using testkit::readBytes;
using testkit::writeBytes;

const std::string kQuestion = "暗号ファイルを平文で上書きしようとしています。";

// What stands at the chosen name before the save, and whether a plain text
// save there must ask.
struct Target {
  const char* description;
  const char* name;
  const char* bytes;  // nullptr: no file there
  bool asks;
};

const Target kTargets[] = {
    {"a cipher file", "secret.mqd", "8311q8293q\r\n\r\nE3q\r\n", true},
    {"a cipher file whose line ends became LF", "secret.mqd", "8311q\nE3q\n", true},
    {"cipher text in lower case, under a .txt name", "memo.txt", "83a1q", true},
    {"plain ASCII text", "memo.txt", "read me\r\n", false},
    {"a word of hexadecimal digits and q", "memo.txt", "faceq bad\r\n", false},
    {"line breaks only", "memo.txt", "\r\n\r\n", false},
    {"an empty token only", "memo.txt", "q\r\n", false},
    {"an empty file", "empty.mqd", "", false},
    {"no file yet", "new.mqd", nullptr, false},
};

// Runs the save of `Session` through `save` onto every target with both
// answers and checks the question, the file and the caption.
template <typename Session, typename Save>
void checkEveryTarget(const char* program, Save save) {
  for (const Target& target : kTargets) {
    for (const MessageButton answer : {MessageButton::Ok, MessageButton::Cancel}) {
      const std::string where = std::string(program) + " / " + target.description +
                                (answer == MessageButton::Ok ? " / OK" : " / Cancel");
      Session session;
      const std::string file = session.folder.file(target.name);
      if (target.bytes != nullptr) writeBytes(file, target.bytes);
      session.type("plain");
      session.window.answers = {answer};

      session.run(save, target.name);

      if (!target.asks) {
        EXPECT_TRUE(session.window.messages.empty()) << where;
        EXPECT_EQ(readBytes(file), "plain\r\n") << where;
        continue;
      }
      ASSERT_EQ(session.window.messages.size(), 1u) << where;
      EXPECT_EQ(session.window.messages[0].style, MessageStyle::WarningOkCancel) << where;
      EXPECT_EQ(session.window.messages[0].text.rfind(kQuestion + "\r" + file + "\r", 0), 0u)
          << where << ": " << session.window.messages[0].text;
      if (answer == MessageButton::Ok) {
        EXPECT_EQ(readBytes(file), "plain\r\n") << where;
        EXPECT_EQ(session.window.caption, file + " - Sorvane") << where;
      } else {
        EXPECT_EQ(readBytes(file), target.bytes) << where;
        EXPECT_NE(session.window.caption, file + " - Sorvane") << where;
        EXPECT_TRUE(session.window.fileWork.empty()) << "the text was not even encoded: " << where;
      }
    }
  }
}

TEST(PlainOverCipher, TheEditorsTextSaveAsksBeforeReplacingCipherText) {
  checkEveryTarget<EditorSession>("editor", editor::TSAVE_Click);
}

TEST(PlainOverCipher, TheReadersSaveAsksBeforeReplacingCipherText) {
  checkEveryTarget<ReaderSession>("reader", reader::IDSAVE_Click);
}

// The reader's usual road: load secret.mqd, save it under the same name.
TEST(PlainOverCipher, TheReaderSavingTheFileItLoadedAsksAndCancelKeepsTheCipher) {
  EditorSession editor;
  editor.type("\x94\xE9\x96\xA7");  // 秘密
  editor.run(editor::MSAVE_Click, "secret.mqd");
  const std::string file = editor.folder.file("secret.mqd");
  const std::string cipher = readBytes(file);
  ReaderSession reader;
  reader.window.chosenFile = file;
  reader::IDLOAD_Click(reader.state, reader.window);
  ASSERT_EQ(reader.window.textArea, "\x94\xE9\x96\xA7\r\n");
  reader.window.answers = {MessageButton::Cancel};

  reader::IDSAVE_Click(reader.state, reader.window);

  ASSERT_EQ(reader.window.messages.size(), 1u);
  EXPECT_EQ(reader.window.messages[0].text.rfind(kQuestion, 0), 0u);
  EXPECT_EQ(readBytes(file), cipher);
}

TEST(PlainOverCipher, ACipherSaveOverCipherTextAsksNothing) {
  EditorSession session;
  writeBytes(session.folder.file("secret.mqd"), "8311q\r\n");
  session.type("a");
  session.run(editor::MSAVE_Click, "secret.mqd");
  EXPECT_TRUE(session.window.messages.empty());
  EXPECT_EQ(readBytes(session.folder.file("secret.mqd")), "D2q\r\n");  // a (0x61) + q (0x71)
}

}  // namespace
}  // namespace sorv
