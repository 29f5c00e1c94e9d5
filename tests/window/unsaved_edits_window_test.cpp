// The question about unsaved edits in the real windows, wired as each
// program's main wires them: it comes before any file dialog, and Cancel
// keeps the typed text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "window/form.h"
#include "reader/document_state.h"
#include "reader/reader_form.h"
#include "reader/reader_handlers.h"
#include "text_view/text_view.h"

namespace {

using sorv::QtWindow;

const QString kQuestion = QStringLiteral("内容が変更されています。\n保存していない変更は失われます。続けますか？");

// Runs a command and answers the first message box it opens with `press`,
// recording its text; any other modal window the command opens before it
// returns (a file dialog) is recorded by its class and closed. Each turn of
// a modal window's event loop looks, so nothing is waited for.
struct Answerer {
  QString question;
  QString otherWindow;

  void answer(QMessageBox::StandardButton press, const std::function<void()>& command) {
    question.clear();
    otherWindow.clear();
    bool answered = false;
    QTimer watch;
    watch.callOnTimeout([&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box != nullptr && !answered) {
        answered = true;
        question = box->text();
        box->button(press)->click();
      } else if (otherWindow.isEmpty()) {
        otherWindow = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
      }
    });
    watch.start(0);
    command();
  }
};

// Types `key` into the next message box, as a user who answers it from the
// keyboard does, and records its text.
struct KeyAnswerer {
  QString question;

  void answerNext(Qt::Key key) {
    question.clear();
    QTimer::singleShot(0, [this, key] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      question = box->text();
      QTest::keyClick(box, key);
      // A key the box ignores would leave it open and the test hanging.
      if (box->isVisible()) box->reject();
    });
  }
};

template <class State>
void showAndType(sorv::Form<State>& form, const char* typed) {
  form.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window()));
  form.window().textArea()->setFocus();
  QTest::keyClicks(form.window().textArea(), typed);
}

TEST(UnsavedEditsWindow, TheEditorsNewAndLoadsAskBeforeAnyDialogAndCancelKeepsTheText) {
  using namespace sorv::editor;
  sorv::Form<DocumentState> form(kEditorForm, QStringLiteral("quillbex"));
  form.on(&QtWindow::textChanged, Text1_Change);
  form.onCommand("IDNEW", IDNEW_Click);
  form.onCommand("TLOAD", TLOAD_Click);
  form.onCommand("MLOAD", MLOAD_Click);
  form.load(Form_Load);
  showAndType(form, "memo");

  Answerer answerer;
  for (const char* command : {"TLOAD", "MLOAD", "IDNEW"}) {
    answerer.answer(QMessageBox::Cancel, [&] { form.window().command(command)->trigger(); });
    EXPECT_EQ(answerer.question, kQuestion) << command;
    EXPECT_EQ(answerer.otherWindow, QString()) << command << ": no dialog after Cancel";
    EXPECT_EQ(form.window().text(), "memo") << command;
  }

  answerer.answer(QMessageBox::Ok, [&] { form.window().command("IDNEW")->trigger(); });
  EXPECT_EQ(answerer.question, kQuestion);
  EXPECT_EQ(form.window().text(), "");

  // Nothing is left unsaved: New asks no more.
  answerer.answer(QMessageBox::Cancel, [&] { form.window().command("IDNEW")->trigger(); });
  EXPECT_EQ(answerer.question, QString());
}

}  // namespace

TEST(UnsavedEditsWindow, ReturnOrEscapeOnTheQuestionKeepsTheTextWhileReturnOnTheExitQuestionEnds) {
  using namespace sorv::editor;
  sorv::Form<DocumentState> form(kEditorForm, QStringLiteral("quillbex"));
  form.on(&QtWindow::textChanged, Text1_Change);
  form.onCommand("IDNEW", IDNEW_Click);
  form.onCommand("exit", exit_Click);
  form.load(Form_Load);
  showAndType(form, "memo");

  KeyAnswerer answerer;
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    answerer.answerNext(key);
    form.window().command("IDNEW")->trigger();
    EXPECT_EQ(answerer.question, kQuestion) << key;
    EXPECT_EQ(form.window().text(), "memo") << key;
  }

  // The exit question keeps OK as its default: Return there ends the program.
  answerer.answerNext(Qt::Key_Return);
  form.window().command("exit")->trigger();
  EXPECT_EQ(answerer.question, QStringLiteral("内容が変更されています。\n終了しますか？"));
  EXPECT_FALSE(form.window().isVisible());
}
