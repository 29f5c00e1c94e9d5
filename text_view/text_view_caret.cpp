// The caret's blinking: at the platform's rate, steady while keys come, and
// not shown without the focus; its steps by grapheme.
#include <QFocusEvent>
#include <QGuiApplication>
#include <QStyleHints>

#include "text_view/text_view.h"

namespace sorv {

QRect TextView::caretArea() {
  // Where the input method is told the caret is: inside the preedit while
  // composing. Wide enough for the caret as drawn and its antialiasing.
  // While overwriting, as wide as the widest character the block covers.
  const int block = overwrite_ ? fontMetrics().maxWidth() : 0;
  return inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(-viewport()->pos()).adjusted(-3, 0, 3 + block, 0);
}

void TextView::restartBlinking() {
  caretShown_ = true;
  // A flash time is a whole cycle, on and off; none means a steady caret.
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && half > 0) {
    blinkTimer_.start(half, this);
  } else {
    blinkTimer_.stop();
  }
  viewport()->update(caretArea());
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  restartBlinking();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blinkTimer_.stop();
  caretShown_ = true;
  viewport()->update(caretArea());
}

bool TextView::startsGrapheme(TextPoint pos) {
  // The layout of the piece holding `pos` knows the graphemes of its text.
  // A piece's start counts as a bound: pieces are cut where a row may end,
  // which no grapheme spans, or in a run too long to break at its bound.
  // Its ends are bounds too, an empty line's one place among them, which the
  // layout of an empty text does not count as a cursor position.
  const auto [line, piece] = pieceOf(pos);
  const Laid& laid = laidOut(line, piece);
  const int shown = toShown(laid, unitOf(laid, pos));
  return shown <= 0 || shown >= laid.layout.text().size() || laid.layout.isValidCursorPosition(shown);
}

TextPoint TextView::graphemeBefore(TextPoint pos) {
  TextPoint before = itemBefore(pos);
  while (before > TextPoint{} && !startsGrapheme(before)) before = itemBefore(before);
  return before;
}

TextPoint TextView::graphemeAfter(TextPoint pos) {
  const TextPoint end = textEnd();
  TextPoint after = itemAfter(pos);
  while (after < end && !startsGrapheme(after)) after = itemAfter(after);
  return after;
}

}  // namespace sorv
