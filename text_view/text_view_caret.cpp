// The caret's blinking: at the platform's rate, steady while keys come, and
// not shown without the focus.
#include <QFocusEvent>
#include <QGuiApplication>
#include <QStyleHints>

#include "text_view/text_view.h"

namespace sorv {

void TextView::restartBlinking() {
  caretShown_ = true;
  // A flash time is a whole cycle, on and off; none means a steady caret.
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && half > 0) {
    blinkTimer_.start(half, this);
  } else {
    blinkTimer_.stop();
  }
  viewport()->update(caretRectAt(caret().byte));
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  restartBlinking();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blinkTimer_.stop();
  caretShown_ = true;
  viewport()->update(caretRectAt(caret().byte));
}

}  // namespace sorv
