/*
 * Connects the reader's window, menu, close, session and drop events to their handlers and sets
 * its icon. Form_Load is raised only after every connection is made.
 */
#include "reader/reader_window.h"

#include <QIcon>

#include "reader/reader_handlers.h"

namespace sorv::reader {

void startReaderWindow(ReaderWindow& form) {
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
  form.load(Form_Load);
}

}  // namespace sorv::reader
