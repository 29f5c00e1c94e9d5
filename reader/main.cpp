// Sorvread, the reader: reads its command line, builds the window and hands
// each of its events to the handler of the same name. It keeps no modified
// flag; its frame and Exit ask only before unsaved edits are dropped.
#include <QApplication>
#include <string>

#include "start/application_setup.h"
#include "start/default_key.h"
#include "app/file_commands.h"
#include "app/journal_messages.h"
#include "start/program_start.h"
#include "reader/reader_handlers.h"
#include "reader/reader_window.h"
#include "reader/reader_form.h"

namespace {

int runReader(QApplication& app, const std::string& file) {
  using namespace sorv::reader;

  const std::string notice = sorv::prepareApplication(app, QStringLiteral("sorvread"));

  ReaderWindow form(kReaderForm, sorv::startupDefaultKey());
  form.keepJournal({"sorvread", std::string(), std::string(sorv::kCaptionSuffix), sorv::recoveryQuestion,
                    sorv::recoveryFailureOf});
  startReaderWindow(form);

  form.window().show();
  form.warnOnceRunning(notice);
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
