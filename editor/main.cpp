// Sorvane, the editor: reads its command line, builds the window and hands
// each of its events to the handler of the same name.
#include <QApplication>
#include <string>

#include "start/application_setup.h"
#include "start/default_key.h"
#include "editor/editor_form.h"
#include "app/file_commands.h"
#include "app/journal_messages.h"
#include "start/program_start.h"
#include "editor/editor_handlers.h"
#include "editor/editor_window.h"

namespace {

// Sets the application up, builds and shows the window, and returns the event loop's exit code.
int runEditor(QApplication& app, const std::string& file) {
  using namespace sorv::editor;

  const std::string notice = sorv::prepareApplication(app, QStringLiteral("sorvane"));

  // The start-up key passed here is the one a .mqd file named on the command line is deciphered
  // with.
  EditorWindow form(kEditorForm, sorv::startupDefaultKey());
  form.keepJournal({"sorvane", std::string(kUntitled), std::string(sorv::kCaptionSuffix), sorv::recoveryQuestion,
                    sorv::recoveryFailureOf});
  startEditorWindow(form);

  form.window().show();
  form.warnOnceRunning(notice);
  // An empty name means no file was given, so left work is offered instead; a named file never
  // meets that offer.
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
  // The identity supplies the name, version and help texts; runProgram reads the command line and
  // hands runEditor the file argument.
  return sorv::runProgram(argc, argv, program, runEditor);
}
