// Sorvane, the editor: reads its command line, builds the window and hands
// each of its events to the handler of the same name.
#include <QApplication>
#include <QIcon>
#include <string>

#include "start/application_setup.h"
#include "start/default_key.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "window/form.h"
#include "app/file_commands.h"
#include "app/journal_messages.h"
#include "start/program_start.h"

namespace {

int runEditor(QApplication& app, const std::string& file) {
  using namespace sorv::editor;
  using sorv::QtWindow;

  sorv::prepareApplication(app, QStringLiteral("sorvane"));

  sorv::Form<DocumentState> form(kEditorForm, sorv::startupDefaultKey());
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
  form.onFileDropped(OpenFile);
  form.keepJournal({"sorvane", std::string(kUntitled), std::string(sorv::kCaptionSuffix), sorv::recoveryQuestion,
                    sorv::recoveryFailureOf});
  form.load(Form_Load);

  form.window().show();
  if (file.empty()) {
    form.offerLeftWorkOnceRunning();
  } else {
    form.openOnceRunning(OpenFile, file);
  }
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  const sorv::ProgramIdentity program{
      QStringLiteral("sorvane"),
      QStringLiteral(SORV_VERSION),
      QStringLiteral("Sorvane: a Japanese text editor for code page 932 (Shift-JIS) text files and "
                     "cipher files (.mqd)."),
      QStringLiteral("The file to open. A name ending in .mqd, in any case, is deciphered with the "
                     "start-up key; any other is read as code page 932 text."),
  };
  return sorv::runProgram(argc, argv, program, runEditor);
}
