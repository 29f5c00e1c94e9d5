/*
 * Delivers pending events while dropping user input aimed at one window. An InputDropper is
 * installed on the application only for the length of one processEvents call. During that call it
 * swallows key, mouse, wheel, touch, context menu and committed input method events whose target
 * is that window, one of its controls or its native handle.
 */
#include "window/input_during_load.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QWidget>
#include <QWindow>

namespace sorv {
namespace {

bool isUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    case QEvent::InputMethod:
      // A preedit alone only shows what the input method holds; its committed
      // text is what would be typed in.
      return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
    default:
      return false;
  }
}

class InputDropper : public QObject {
 public:
  explicit InputDropper(QWidget& window) : window_(window) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    if (!isUserInput(*event)) return false;
    // A widget's input is dropped when its top-level window is the one given, so a message box,
    // being a window of its own, still gets its input.
    if (auto* widget = qobject_cast<QWidget*>(target)) return widget->window() == &window_;
    if (auto* handle = qobject_cast<QWindow*>(target)) return handle == window_.windowHandle();
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void dropInputQueuedFor(QWidget& window) {
  InputDropper dropper(window);
  // The filter lives on the stack, so it has to come off the application before dropInputQueuedFor
  // returns.
  QCoreApplication::instance()->installEventFilter(&dropper);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(&dropper);
}

}  // namespace sorv
