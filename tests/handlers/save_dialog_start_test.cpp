// Where the save dialog starts: in the folder of the file the window last
// loaded or saved, with its name filled in while the window holds that file.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_handlers.h"
#include "program_session.h"
#include "reader/reader_handlers.h"

namespace sorv {
namespace {

using testing::EditorSession;
using testing::ReaderSession;
using testkit::writeBytes;

TEST(SaveDialogStart, TheEditorsSaveDialogStartsAtTheFileItHolds) {
  EditorSession session;
  const std::string folder = session.folder.path().string();
  // An empty name cancels the dialog, so the run only records where it opened; before any load or
  // save it is given no folder and no name.
  session.run(editor::TSAVE_Click, "");
  EXPECT_EQ(session.window.dialogFolder, "") << "no file yet: where the dialog was left";
  EXPECT_EQ(session.window.dialogName, "");

  // The name holds code page 932 bytes, and the dialog must get them back unchanged.
  writeBytes(session.folder.file("memo\x83\x65.txt"), "a\r\n");  // memoテ.txt
  session.run(editor::TLOAD_Click, "memo\x83\x65.txt");
  // The cipher save offers the loaded text file's name, .txt and all: the name follows the file
  // held, not the command's filter.
  session.run(editor::MSAVE_Click, "");
  EXPECT_EQ(session.window.dialogFolder, folder);
  EXPECT_EQ(session.window.dialogName, "memo\x83\x65.txt");

  session.run(editor::MSAVE_Click, "secret.mqd");
  session.run(editor::TSAVE_Click, "");
  EXPECT_EQ(session.window.dialogName, "secret.mqd") << "the file last saved";

  // After 新規作成 the folder stays but the name is emptied, since the window holds no file.
  editor::IDNEW_Click(session.state, session.window);
  session.run(editor::TSAVE_Click, "");
  EXPECT_EQ(session.window.dialogFolder, folder) << "after 新規作成";
  EXPECT_EQ(session.window.dialogName, "") << "after 新規作成";
}

TEST(SaveDialogStart, TheReadersSaveDialogOffersTheCipherFilesName) {
  EditorSession editor;
  editor.type("a");
  editor.run(editor::MSAVE_Click, "secret.mqd");
  ReaderSession reader;
  reader.window.chosenFile = editor.folder.file("secret.mqd");
  reader::IDLOAD_Click(reader.state, reader.window);
  // Cancelling the save leaves the cipher file as it is while the dialog's start is read.
  reader.window.chosenFile = "";
  reader::IDSAVE_Click(reader.state, reader.window);
  EXPECT_EQ(reader.window.dialogFolder, editor.folder.path().string());
  EXPECT_EQ(reader.window.dialogName, "secret.mqd");
}

}  // namespace
}  // namespace sorv
