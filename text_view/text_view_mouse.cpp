// The mouse over the text view: clicks, selection by characters, words and
// lines with scrolling while the pointer is past the top or the bottom, the
// middle button's paste of the primary selection, and drag and drop of text.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTextLine>
#include <algorithm>

#include "text_view/text_view.h"
#include "text_view/drop_outcome.h"
#include "text_view/text_view_margin.h"

namespace sorv {
namespace {

// How often the view scrolls while the pointer is held past its edge.
constexpr int kScrollMs = 50;

// By place, not by byte: characters without a code share their byte.
std::pair<TextPoint, TextPoint> ordered(TextPoint a, TextPoint b) { return {std::min(a, b), std::max(a, b)}; }

// Where `pos` stands once what lay between `from` and `to` is replaced by
// what ends at `end`, for a place at or after `to`: at `to`'s byte it keeps
// the characters without a code it passed there.
TextPoint movedBy(TextPoint pos, TextPoint to, TextPoint end) {
  if (pos.byte == to.byte) return {end.byte, end.uncoded + (pos.uncoded - to.uncoded)};
  return {pos.byte - to.byte + end.byte, pos.uncoded};
}

// Writes as writeText does, and says whether the text changed: the view
// refuses what it cannot hold or what would break the items beside it.
bool written(TextView& view, TextPoint from, TextPoint to, const QString& text) {
  bool changed = false;
  const QMetaObject::Connection watch =
      QObject::connect(&view, &TextView::contentsChanged, &view, [&changed] { changed = true; });
  view.writeText(from, to, text);
  QObject::disconnect(watch);
  return changed;
}

}  // namespace

void TextView::prepareClipboardAndMouse() {
  // The viewport takes the drops, so that a filter on it sees files first.
  viewport()->setAcceptDrops(true);
  dropOutcome_ = new DropOutcome(this);
  connect(dropOutcome_, &DropOutcome::finished, this, &TextView::dropEnded);
  connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, &TextView::restartBlinking);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  // A click ends composing where it was, as the text it has become.
  commitPreedit();
  restartBlinking();
  const TextPoint pos = pointAt(event->position());
  if (event->button() == Qt::MiddleButton) {
    // X11's paste of the primary selection, at the click.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (!takesText(data)) return;
    const QString pasted = data->text();
    setSelection(pos, pos);
    writeText(pos, pos, pasted);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  pressedAt_ = pointer_ = event->position();
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const auto [from, to] = ordered(caret(), anchor());
  const bool third = sinceDoubleClick_.isValid() &&
                     sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                     (event->position() - doubleClickedAt_).manhattanLength() < QApplication::startDragDistance();
  sinceDoubleClick_.invalidate();
  if (third) {
    // The whole line with its line break, however long it is.
    selectingBy_ = Unit::Line;
    selectedFirst_ = lineAround(pos);
    setSelection(selectedFirst_.first, selectedFirst_.second);
    selecting_ = true;
    return;
  }
  if (!extend && from < to && pos >= from && pos < to) {
    // In the selection: a drag of it if the pointer moves, a click if not.
    dragPending_ = true;
    return;
  }
  selectingBy_ = Unit::Character;
  selecting_ = true;
  if (extend) {
    setSelection(anchor(), pos);
  } else {
    setSelection(pos, pos);
  }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  restartBlinking();
  dragPending_ = false;
  sinceDoubleClick_.start();
  doubleClickedAt_ = pointer_ = event->position();
  selectingBy_ = Unit::Word;
  selectedFirst_ = wordAround(pointAt(event->position()));
  setSelection(selectedFirst_.first, selectedFirst_.second);
  selecting_ = true;
  claimPrimarySelection();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  pointer_ = event->position();
  if (dragPending_) {
    if ((pointer_ - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
      dragPending_ = false;
      startDrag();
    }
    return;
  }
  if (!selecting_) return;
  const bool past = pointer_.y() < 0 || pointer_.y() >= viewport()->height();
  if (past && !scrollTimer_.isActive()) scrollTimer_.start(kScrollMs, this);
  if (!past) scrollTimer_.stop();
  extendSelectionTo(pointAt(pointer_));
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  scrollTimer_.stop();
  if (dragPending_) {
    // A click in the selection that did not become a drag places the caret.
    dragPending_ = false;
    const TextPoint at = pointAt(event->position());
    setSelection(at, at);
  }
  if (selecting_) claimPrimarySelection();
  selecting_ = false;
}

std::pair<TextPoint, TextPoint> TextView::lineAround(TextPoint pos) const {
  const std::size_t line = text().lineOf(pos.byte);
  if (line + 1 < text().lineCount()) return {{text().lineStart(line), 0}, {text().lineStart(line + 1), 0}};
  // The last line, with the characters without a code at its end.
  return {{text().lineStart(line), 0}, textEnd()};
}

void TextView::extendSelectionTo(TextPoint pos) {
  std::pair<TextPoint, TextPoint> reached{pos, pos};
  if (selectingBy_ == Unit::Word) {
    reached = wordAround(pos);
  } else if (selectingBy_ == Unit::Line) {
    reached = lineAround(pos);
  } else {
    setSelection(anchor(), pos);
    return;
  }
  // What was first selected stays selected, whichever way the pointer goes.
  if (reached.first < selectedFirst_.first) {
    setSelection(selectedFirst_.second, reached.first);
  } else {
    setSelection(selectedFirst_.first, std::max(reached.second, selectedFirst_.second));
  }
}

void TextView::scrollRows(int rows) {
  Row top = rowOf(std::min(top_, textEnd()));
  for (int i = 0; i < std::abs(rows); ++i) {
    if (!(rows < 0 ? previousRow(top) : nextRow(top))) break;
  }
  setTop(rowStart(top));
}

void TextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    viewport()->update(caretArea());
    return;
  }
  if (event->timerId() != scrollTimer_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  // Faster the further past the edge the pointer is.
  const qreal height = viewport()->height();
  const qreal beyond = pointer_.y() < 0 ? pointer_.y() : pointer_.y() - height + 1;
  if (beyond >= 0 && pointer_.y() < height) {
    scrollTimer_.stop();
    return;
  }
  const int rows = static_cast<int>(beyond / 20) + (beyond < 0 ? -1 : 1);
  scrollRows(rows);
  // The selection follows to the row now at that edge.
  const QPointF edge(pointer_.x(), std::clamp<qreal>(pointer_.y(), 0, height - 1));
  extendSelectionTo(pointAt(edge));
}

void TextView::startDrag() {
  const auto [from, to] = ordered(caret(), anchor());
  auto* data = new QMimeData;
  data->setText(textBetween(from, to));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const QPointer<QDrag> watched = drag;
  movedOut_.reset();
  draggingOut_ = true;
  droppedHere_ = false;
  const std::uint64_t changesBefore = changes_;
  const Qt::DropAction done = execDrag(drag);
  draggingOut_ = false;
  if (done != Qt::MoveAction || watched == nullptr) return;
  // A move within the view was made by the drop.
  if (droppedHere_) return;
  movedOut_ = MovedOut{from, to, changesBefore};
  // Another program reads the text only now, and may still refuse it.
  if (watched->target() == nullptr && toldHowDropsEnd()) return;
  // Another widget of this program has taken it already, or the platform
  // says no more than this.
  dropEnded(Qt::MoveAction);
}

Qt::DropAction TextView::execDrag(QDrag* drag) { return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); }

bool TextView::toldHowDropsEnd() const { return dropOutcome_ != nullptr && dropOutcome_->listening(); }

void TextView::dropEnded(Qt::DropAction done) {
  if (!movedOut_ || draggingOut_) return;
  const MovedOut moved = *movedOut_;
  movedOut_.reset();
  // A text changed since may no longer hold what was dragged where it was:
  // it stays, and the text is at worst in both places.
  if (done != Qt::MoveAction || moved.changes != changes_) return;
  writeText(moved.from, moved.to, {});
}

void TextView::dragEnterEvent(QDragEnterEvent* event) {
  if (!takesText(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* event) {
  if (!takesText(event->mimeData())) {
    event->ignore();
    return;
  }
  const TextPoint at = pointAt(event->position());
  const auto [from, to] = ordered(caret(), anchor());
  // Onto the selection it came from is nowhere to move it.
  if (draggingOut_ && at > from && at < to) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
  if (dropAt_ != at) {
    if (dropAt_) viewport()->update(dropCaretArea(*dropAt_));
    dropAt_ = at;
    viewport()->update(dropCaretArea(at));
  }
}

void TextView::dragLeaveEvent(QDragLeaveEvent*) {
  if (dropAt_) viewport()->update(dropCaretArea(*dropAt_));
  dropAt_.reset();
}

void TextView::dropEvent(QDropEvent* event) {
  if (dropAt_) viewport()->update(dropCaretArea(*dropAt_));
  dropAt_.reset();
  if (!takesText(event->mimeData())) {
    event->ignore();
    return;
  }
  const QString dropped = event->mimeData()->text();
  const TextPoint at = pointAt(event->position());
  const auto [from, to] = ordered(caret(), anchor());
  const bool move = draggingOut_ && !(event->modifiers() & Qt::ControlModifier) &&
                    (event->possibleActions() & Qt::MoveAction);
  if (move && at >= from && at <= to) {
    event->ignore();
    return;
  }
  if (move) {
    // Written and erased, the move is one step of the history.
    const EditGroup group = document_.group();
    // The text is written at the drop first and erased from its place only
    // once written, so a drop the view refuses loses nothing.
    if (!written(*this, at, at, dropped)) {
      event->ignore();
      return;
    }
    // The caret is after the text written.
    TextPoint end = caret();
    if (at < from) {
      writeText(movedBy(from, at, end), movedBy(to, at, end), {});
    } else {
      writeText(from, to, {});
      end = movedBy(end, to, from);
    }
    setSelection(end, end);
  } else if (!written(*this, at, at, dropped)) {
    // Text the view refused is not taken, so a program moving it keeps it.
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (move) event->setDropAction(Qt::MoveAction);
  droppedHere_ = draggingOut_;
  setFocus(Qt::MouseFocusReason);
}

QRect TextView::dropCaretArea(TextPoint pos) {
  const TextPoint at = std::min(pos, textEnd());
  const auto [line, piece] = pieceOf(at);
  const std::optional<qreal> top = pieceTop(line, piece);
  if (!top) return {};
  const Laid& laid = laidOut(line, piece);
  const int shown = toShown(laid, unitOf(laid, at));
  const QTextLine row = laid.layout.lineForTextPosition(shown);
  if (!row.isValid()) return {};
  // Wide enough for the caret as the paint draws it, and its antialiasing.
  return QRectF(kMargin + row.cursorToX(shown) - 2, *top + row.y(), 6, row.height()).toAlignedRect();
}

}  // namespace sorv
