// What the desktop's editors have in common beyond typing: Ctrl with the
// wheel or with plus, minus and 0 sizes the text for this run, Insert toggles
// overwriting, and the wheel and the touchpad scroll by what they moved,
// small movements adding up.
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QWheelEvent>

#include "text_model/item_reader.h"
#include "text_view/text_view.h"

namespace sorv {

bool TextView::conventionKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const int key = event->key();
  if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
    overwrite_ = !overwrite_;
    viewport()->update();
    return true;
  }
  // Shift may be part of the plus: Ctrl+Shift+; on a Japanese keyboard and
  // Ctrl+Shift+= on an American one both give Key_Plus.
  if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier))) return false;
  if (key == Qt::Key_Plus || (key == Qt::Key_Equal && !(modifiers & Qt::ShiftModifier)) ||
      event->matches(QKeySequence::ZoomIn)) {
    zoomText(1);
    return true;
  }
  if (modifiers & Qt::ShiftModifier) return false;
  if (key == Qt::Key_Minus || event->matches(QKeySequence::ZoomOut)) {
    zoomText(-1);
    return true;
  }
  if (key == Qt::Key_0) {
    zoomText(0);
    return true;
  }
  return false;
}

void TextView::zoomText(int steps) {
  QFont sized = font();
  // The form gives sizes in points; a font given in pixels steps in pixels.
  const bool points = sized.pointSizeF() > 0;
  const double current = points ? sized.pointSizeF() : sized.pixelSize();
  const double size = steps == 0 ? zoom_.reset(current) : zoom_.stepped(current, steps);
  if (size == current) return;
  if (points) {
    sized.setPointSizeF(size);
  } else {
    sized.setPixelSize(static_cast<int>(size));
  }
  setFont(sized);
  // The layouts follow the font by themselves; the rows and the caret's
  // place on screen do not.
  updateScrollBar();
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
}

void TextView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    // One notch of the wheel is one point.
    if (const int steps = zoomWheel_.take(event->angleDelta().y(), 120)) zoomText(steps);
    return;
  }
  int rows = 0;
  if (!event->pixelDelta().isNull()) {
    // A touchpad that says how far it moved: by that many pixels, whole
    // rows at a time.
    const int rowHeight = std::max(1, qRound(QFontMetricsF(font()).lineSpacing()));
    rows = -pixelWheel_.take(event->pixelDelta().y(), rowHeight);
  } else {
    // A notch (120) is wheelScrollLines rows; less waits for the rest.
    rows = -angleWheel_.take(event->angleDelta().y() * QApplication::wheelScrollLines(), 120);
  }
  if (rows == 0) return;
  Row top = rowOf(top_);
  for (int i = 0; i < std::abs(rows); ++i) {
    if (!(rows < 0 ? previousRow(top) : nextRow(top))) break;
  }
  setTop(rowStart(top));
}

TextPoint TextView::overwrittenEnd(TextPoint from, int characters) const {
  // One item for one character typed; a line break is never written over,
  // so at a line's end the rest is inserted.
  TextPoint end = from;
  for (int i = 0; i < characters; ++i) {
    const std::optional<TextItem> item = sorv::itemAfter(text_, end);
    if (!item || item->kind == TextItem::Kind::LineBreak || item->kind == TextItem::Kind::LoneBreak) break;
    end = item->end;
  }
  return end;
}

}  // namespace sorv
