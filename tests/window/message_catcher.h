// Closes every message box that opens while it lives and keeps its text, so
// that a test which fails says what was shown instead of waiting for a click.
// It looks every 10 ms, so it also meets a box that a key pressed through the
// X server opens later than the call that pressed it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace sorv::test {

class MessageCatcher {
 public:
  MessageCatcher() {
    timer_.callOnTimeout([this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts << box->text();
        box->reject();
      }
    });
    timer_.start(10);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

}  // namespace sorv::test
