// save_under_signal TARGET LINES: a program started as both programs start,
// whose window holds LINES lines of Japanese text and saves them to TARGET as
// plain text as soon as its event loop runs. It prints "saving" just before
// the save and "saved" after it, then waits for the end like any window.
#include <QApplication>
#include <cstdio>
#include <string>

#include "start/default_key.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "app/file_commands.h"
#include "window/form.h"
#include "start/program_start.h"

namespace {

// The bytes of one saved line: 日本語のテキスト, 0123456789, CR LF.
const std::string kLine =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 0123456789\r\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: save_under_signal TARGET LINES\n", stderr);
    return 2;
  }
  const std::string target = argv[1];
  const long lines = std::stol(argv[2]);
  int qtArgc = 1;
  const sorv::ProgramIdentity program{QStringLiteral("save_under_signal"), QStringLiteral("0"),
                                      QStringLiteral("A window that saves a long text at once."), QString()};
  return sorv::runProgram(qtArgc, argv, program, [&](QApplication&, const std::string&) {
    using namespace sorv::editor;
    sorv::Form<DocumentState> form(kEditorForm, QStringLiteral("quillbex"));
    form.on(&sorv::QtWindow::textChanged, Text1_Change);
    form.load(Form_Load);
    std::string text;
    text.reserve(kLine.size() * static_cast<std::size_t>(lines));
    for (long i = 0; i < lines; ++i) text += kLine;
    form.window().setText(text);
    form.window().show();
    QTimer::singleShot(0, &form.window(), [&form, &target] {
      std::puts("saving");
      std::fflush(stdout);
      DocumentState state = form.state();
      sorv::runFileCommandOn(sorv::FileCommand::TSAVE, form.window(), state.path, state.key, state.knownFile,
                             target);
      std::puts("saved");
      std::fflush(stdout);
    });
    return QApplication::exec();
  });
}
