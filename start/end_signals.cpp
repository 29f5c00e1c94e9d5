#include "start/end_signals.h"

#include <sys/signalfd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <system_error>

namespace sorv {
namespace {

sigset_t endSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void holdEndSignals() {
  const sigset_t set = endSignals();
  // Only fails for an invalid argument.
  (void)pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseEndSignals() {
  const sigset_t set = endSignals();
  (void)pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
  const sigset_t set = endSignals();
  fd_.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_) throw std::system_error(errno, std::generic_category(), "signalfd");
  notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_.get()), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::take);
}

void EndSignals::take() {
  signalfd_siginfo info{};
  int signal = 0;
  while (::read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (signal == 0) signal = static_cast<int>(info.ssi_signo);
  }
  if (signal == 0) return;
  // exit() ends no handler: the running one, and a save in it, goes on to
  // its end, and only then does the outermost loop return. Any dialog's loop
  // started meanwhile returns at once.
  QCoreApplication::exit(endStatusOf(signal));
}

}  // namespace sorv
