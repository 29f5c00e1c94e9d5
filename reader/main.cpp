// Sorvread, the reader: reads its command line, builds the window and hands
// each of its events to the handler of the same name. It keeps no modified
// flag; its frame and Exit ask only before unsaved edits are dropped.
#include <QApplication>
#include <QIcon>
#include <string>

#include "start/application_setup.h"
#include "start/default_key.h"
#include "reader/document_state.h"
#include "window/form.h"
#include "app/file_commands.h"
#include "app/journal_messages.h"
#include "start/program_start.h"
#include "reader/reader_form.h"
#include "reader/reader_handlers.h"

namespace {

int runReader(QApplication& app, const std::string& file) {
  using namespace sorv::reader;
  using sorv::QtWindow;

  sorv::prepareApplication(app, QStringLiteral("sorvread"));

  sorv::Form<DocumentState> form(kReaderForm, sorv::startupDefaultKey());
  form.window().setWindowIcon(QIcon(QStringLiteral(":/sorvread.svg")));
  form.on(&QtWindow::resized, Form_Resize);
  form.on(&QtWindow::textChanged, Text1_Change);
  form.on(&QtWindow::keyButtonClicked, Command1_Click);
  form.onClose(Form_QueryUnload);
  form.onCommand("IDSAVE", IDSAVE_Click);
  form.onCommand("IDLOAD", IDLOAD_Click);
  form.onCommand("IDKEY", IDKEY_Click);
  form.onCommand("exit", exit_Click);
  form.onSessionEnd(Form_SessionEnd);
  form.onFileDropped(OpenFile);
  form.keepJournal({"sorvread", std::string(), std::string(sorv::kCaptionSuffix), sorv::recoveryQuestion,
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
      QStringLiteral("sorvread"),
      QStringLiteral(SORV_VERSION),
      QStringLiteral("Sorvread: a reader for Sorvane's cipher files (.mqd), which it shows as "
                     "Japanese text and saves as code page 932 (Shift-JIS) text files."),
      QStringLiteral("The cipher file to open, deciphered with the start-up key."),
  };
  return sorv::runProgram(argc, argv, program, runReader);
}
