// Answers the modal dialog or message box that the next blocking call opens,
// from inside its own event loop, as a user would: the call that opened it
// returns once it is answered, with no wait in the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>

namespace sorv::test {

// Runs `act` on the modal window the next blocking call opens; the test fails
// when none is open by then. A dialog `act` leaves open is rejected, so that
// a failed check cannot leave it waiting for a click.
inline void whenModalOpens(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      ADD_FAILURE() << "no modal dialog opened";
      return;
    }
    act(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) dialog->reject();
  });
}

// Clicks `press` on the message box the next blocking call opens and keeps its
// text in `text`; the test fails when what opens is no message box.
inline void answerNextMessage(QMessageBox::StandardButton press, QString& text) {
  whenModalOpens([press, &text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      ADD_FAILURE() << "a " << modal->metaObject()->className() << " opened, not a message box";
      return;
    }
    text = box->text();
    box->button(press)->click();
  });
}

}  // namespace sorv::test
