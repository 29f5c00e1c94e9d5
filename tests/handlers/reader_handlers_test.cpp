#include "reader/reader_handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "program_session.h"
#include "recording_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv::reader {
namespace {

using testing::EditorSession;
using testing::ReaderSession;
using testkit::readBytes;
using testing::RecordingWindow;

const std::string kText = "\x93\xFA\x96\x7B\x8C\xEA\r\n\xB1\xB2 abc";  // 日本語 / ｱｲ abc


// A cipher file the editor wrote with its start-up key, or with `key`.
std::string editorCipherFile(EditorSession& editor, const std::string& key = "") {
  if (!key.empty()) {
    editor::IDKEY_Click(editor.state, editor.window);
    editor.window.keyBox = key;
    editor::Command1_Click(editor.state, editor.window);
  }
  editor.type(kText);
  editor.run(editor::MSAVE_Click, "from-editor.mqd");
  return editor.folder.file("from-editor.mqd");
}

TEST(Reader, StartsWithAnEmptyPathAndTheDefaultKey) {
  ReaderSession reader;
  EXPECT_EQ(reader.state.path, "");
  EXPECT_EQ(reader.window.caption, "Sorvane");
  EXPECT_FALSE(reader.window.panelVisible);
  EXPECT_EQ(reader.state.key, std::get<CipherKey>(acceptKey("quillbex")));
}

TEST(Reader, OpensTheEditorsFileRightAfterStartUp) {
  EditorSession editor;
  const std::string path = editorCipherFile(editor);
  ReaderSession reader;
  reader.run(IDLOAD_Click, path);
  EXPECT_EQ(reader.window.textArea, kText + "\r\n");
  EXPECT_EQ(reader.window.caption, path + " - Sorvane");
  EXPECT_EQ(reader.window.filter, "暗号ファイル(*.mqd)|*.mqd");
  EXPECT_EQ(reader.window.lastDialog, RecordingWindow::Dialog::Open);
}

TEST(Reader, AnotherKeyShowsOtherCharactersUntilItIsEnteredAndTheFileReloaded) {
  EditorSession editor;
  const std::string path = editorCipherFile(editor, "\xB6\xB7z");  // ｶｷz
  ReaderSession reader;
  reader.run(IDLOAD_Click, path);
  EXPECT_NE(reader.window.textArea, kText + "\r\n");
  // Each code moves by the difference of the two keys' codes at its place:
  // 日 by ｶ-q +0x45 to 0x943F, which is no character; then +0x42, +0x11,
  // and ｱｲ abc by +0x4A, +0x4B, +0x18, +0x51, +0x3F, +0x09.
  EXPECT_EQ(reader.window.textArea, "\x85\x40\x96\xBD\x8C\xFB\r\n\xFB\xFD" "8\xB2\xA1l\r\n");
  EXPECT_TRUE(reader.window.messages.empty());

  IDKEY_Click(reader.state, reader.window);
  reader.window.keyBox = "\xB6\xB7z";
  Command1_Click(reader.state, reader.window);
  reader.run(IDLOAD_Click, path);
  EXPECT_EQ(reader.window.textArea, kText + "\r\n");
}

TEST(Reader, SavesThePlainTextInCodePage932WithCrLfAfterEveryLine) {
  EditorSession editor;
  const std::string path = editorCipherFile(editor);
  ReaderSession reader;
  reader.run(IDLOAD_Click, path);
  reader.window.textArea += "\x82\xA0";  // the user adds あ on a new last line
  const std::string saved = editor.folder.file("plain.txt");
  reader.run(IDSAVE_Click, saved);
  EXPECT_EQ(readBytes(saved), kText + "\r\n\x82\xA0\r\n");
  EXPECT_EQ(reader.window.filter, "テキストファイル(*.txt)|*.txt|ハイパーテキストファイル(*.html,*.htm)|*.html;*.htm");
  EXPECT_EQ(reader.window.lastDialog, RecordingWindow::Dialog::Save);
  EXPECT_EQ(reader.window.caption, saved + " - Sorvane");
}

TEST(Reader, ExitAsksNothingWhenOnlyALoadChangedTheText) {
  EditorSession editor;
  const std::string path = editorCipherFile(editor);
  ReaderSession reader;
  reader.run(IDLOAD_Click, path);
  // The load's text came through the change event, as the user's typing does.
  ASSERT_EQ(reader.window.textArea, kText + "\r\n");
  exit_Click(reader.state, reader.window);
  EXPECT_TRUE(reader.window.ended);
  EXPECT_TRUE(reader.window.messages.empty());
}

}  // namespace
}  // namespace sorv::reader
