/*
 * Wires up the editor window: it sets the icon from the application's resources, hands each window
 * signal, menu command, close, session end and dropped file to its handler, and lastly raises
 * Form_Load.
 */
#include "editor/editor_window.h"

#include <QIcon>

#include "editor/editor_handlers.h"

namespace sorv::editor {

void startEditorWindow(EditorWindow& form) {
  form.window().setWindowIcon(QIcon(QStringLiteral(":/sorvane.svg")));
  form.on(&QtWindow::resized, Form_Resize);
  form.on(&QtWindow::textChanged, Text1_Change);
  form.on(&QtWindow::keyButtonClicked, Command1_Click);
  form.onClose(Form_QueryUnload);
  form.onCommand("IDNEW", IDNEW_Click);
  form.onCommand("TSAVE", TSAVE_Click);
  form.onCommand("TLOAD", TLOAD_Click);
  form.onCommand("MSAVE", MSAVE_Click);
  form.onCommand("MLOAD", MLOAD_Click);
  form.onCommand("IDKEY", IDKEY_Click);
  form.onCommand("exit", exit_Click);
  form.onCommand("IDVER", IDVER_Click);
  form.onSessionEnd(Form_SessionEnd);
  // A dropped file is opened by its name, just as a file named on the command line is.
  form.onFileDropped(OpenFile);
  form.load(Form_Load);
}

}  // namespace sorv::editor
