// Sorvread, the reader: builds the window and hands each of its events to the
// handler of the same name. It keeps no modified flag, so neither its frame
// nor Exit asks anything.
#include <QApplication>
#include <QIcon>

#include "application_setup.h"
#include "default_key.h"
#include "document_state.h"
#include "form.h"
#include "reader_form.h"
#include "reader_handlers.h"

int main(int argc, char* argv[]) {
  using namespace sorv::reader;
  using sorv::QtWindow;

  QApplication app(argc, argv);
  sorv::prepareApplication(app, QStringLiteral("sorvread"));

  sorv::Form<DocumentState> form(kReaderForm, sorv::startupDefaultKey());
  form.window().setWindowIcon(QIcon(QStringLiteral(":/sorvread.svg")));
  form.on(&QtWindow::resized, Form_Resize);
  form.on(&QtWindow::keyButtonClicked, Command1_Click);
  form.onCommand("IDSAVE", IDSAVE_Click);
  form.onCommand("IDLOAD", IDLOAD_Click);
  form.onCommand("IDKEY", IDKEY_Click);
  form.onCommand("exit", exit_Click);
  form.load(Form_Load);

  form.window().show();
  return QApplication::exec();
}
