// TERM, HUP and INT as an orderly end of the program through its event loop.
#pragma once

#include <QObject>
#include <csignal>

#include "shared/unique_fd.h"

class QSocketNotifier;

namespace sorv {

// Holds back TERM, HUP and INT from every thread started after it (call it
// before the application object, which starts Qt's threads), so that none of
// them ends the program between two instructions, in the middle of a save.
void holdEndSignals();

// Lets TERM, HUP and INT end the program at once again, as they do by default.
void releaseEndSignals();

// Status of a program ended by `signal`, as a shell reports one killed by it.
constexpr int endStatusOf(int signal) { return 128 + signal; }

// Takes the signals held back by holdEndSignals() from the event loop: each
// asks every running loop of the application to return, with
// endStatusOf(signal). The handler under way, a save included, runs to its
// end first; a dialog or message box it shows returns at once as if
// cancelled, and asks nothing. Throws std::system_error when the signals
// cannot be watched.
class EndSignals : public QObject {
  Q_OBJECT

 public:
  explicit EndSignals(QObject* parent = nullptr);

 private:
  void take();

  UniqueFd fd_;
  QSocketNotifier* notifier_;
};

}  // namespace sorv
