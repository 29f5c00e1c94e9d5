/*
 * A QAbstractScrollArea that shows and edits the text in `text_` and `document_`. Each edit runs
 * through changeText: it tells the layout cache before and after the document writes, then updates
 * the caret, the scroll bar, the top row, the repaint, the input method and the signals, in that
 * order. `top_` always ends up as a row start, and ScrollModel maps it to and from the bar's
 * value; `settingScrollBar_` keeps the bar's own setValue from scrolling back. Each paint rebuilds
 * `onScreen_`, which posAt and changeText read later. The document's watcher callbacks store
 * `told_`, and `replaced` passes it on.
 */
#include "text_view/text_view.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>
#include <tuple>

#include "codec/cp932_codec.h"
#include "shared/char_code.h"
#include "shared/unencodable_character.h"
#include "text_model/item_reader.h"
#include "text_view/composed_input.h"
#include "text_view/shown_units.h"
#include "text_view/text_painter.h"
#include "text_view/text_view_accessible.h"
#include "text_view/text_view_margin.h"

namespace sorv {
namespace {

// Compared a piece at a time, so that no copy of a long text is made.
bool sameBytes(const ChunkedText& text, std::string_view bytes) {
  // Texts of different lengths fail without reading any bytes.
  if (text.size() != bytes.size()) return false;
  // At most a mebibyte is compared per call; a text of 2.5 MiB is compared as pieces from 0, 1 MiB
  // and 2 MiB, the last one half a mebibyte long.
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t from = 0; from < bytes.size(); from += kPiece) {
    const std::size_t to = std::min(bytes.size(), from + kPiece);
    if (text.bytes(from, to) != bytes.substr(from, to - from)) return false;
  }
  return true;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  installTextViewAccessibility();
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  prepareClipboardAndMouse();
  // Single and page steps go to scrollBarAction; drags reach scrollContentsBy through the bar's
  // value.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TextView::scrollBarAction);
  // Makes aboutToChange and changed get called around each change of the document.
  document_.addWatcher(this);
  cache_.setFont(font());
  // The margins are taken off both sides, with 16 as the lower limit; resizeEvent and bytesPerRow
  // use the same width.
  cache_.setLineWidth(std::max<qreal>(16, viewport()->width() - 2 * kMargin));
}

// Emitted at once, before the text changes.
void TextView::aboutToChange(TextPoint from, TextPoint to) { emit aboutToReplace(from, to); }

void TextView::changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  // Only stored: `replaced` is emitted from it after the view has caught up with the change.
  told_ = {from, erasedTo, insertedTo};
}

// Always emits contentsChanged; setText alone does not, and the CP932 setters emit it only when
// the text differs.
void TextView::setEditedText(EditedText text) {
  replaceWhole(std::move(text));
  emit contentsChanged();
}

void TextView::setText(ChunkedText text) { replaceWhole(EditedText(std::move(text))); }

void TextView::replaceWhole(EditedText text) {
  document_.load(std::move(text));
  ++changes_;
  // Caret, anchor and top all go back to the start of the text.
  caret_ = anchor_ = top_ = {};
  // Every line may differ, so all layouts are dropped and cutting starts over.
  cache_.forget();
  cutter_.restart();
  updateScrollBar();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
}

std::string TextView::cp932Text() const {
  // A character without a code has no CP932 bytes, so the first one is thrown instead of any text
  // being returned.
  if (std::optional<UnencodableCharacter> refused = text_.firstRefusal()) throw *refused;
  return text_.bytes().all();
}

UndecodableBytes TextView::setCp932Text(std::string_view text) { return setCp932Text(text, scanCp932(text)); }

UndecodableBytes TextView::setCp932Text(std::string_view text, const Cp932Scan& scan) {
  // Counts as the same text only when the current text holds pure bytes equal to the new ones;
  // even then it is reloaded, so caret and top are reset, but no contentsChanged follows.
  const bool same = text_.uncoded().count() == 0 && text_.seams().empty() && text_.keptBytes().empty() &&
                    sameBytes(text_.bytes(), text);
  ChunkedText chunked;
  chunked.append(text);
  setText(std::move(chunked));
  if (!same) emit contentsChanged();
  return scan.undecodable;
}

UndecodableBytes TextView::setCp932Text(LoadBuffer&& text, const Cp932Scan& scan) {
  // Checked before the buffer is moved into the new text.
  const bool same = text_.uncoded().count() == 0 && text_.seams().empty() && text_.keptBytes().empty() &&
                    sameBytes(text_.bytes(), text.bytes());
  ChunkedText chunked;
  chunked.adoptLoaded(std::move(text));
  setText(std::move(chunked));
  if (!same) emit contentsChanged();
  return scan.undecodable;
}

void TextView::setSelection(TextPoint anchor, TextPoint caret) {
  // Both ends go to item starts so that neither splits a character; the anchor is set after
  // moveCaret, since that call resets it to the caret.
  anchor = itemStart(anchor);
  moveCaret(itemStart(caret), false);
  anchor_ = anchor;
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

QString TextView::textBetween(TextPoint from, TextPoint to) const {
  if (to <= from) return {};
  // An item that `from` falls inside is left out, as it starts before it.
  QString text;
  // Roughly a unit per byte, capped at 1 << 20 so that a huge range does not reserve its full
  // length up front.
  text.reserve(static_cast<qsizetype>(std::min<std::size_t>(to.byte - from.byte + 2, 1 << 20)));
  for (ItemReader reader(text_, from); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    // A reader starting inside an item yields that item first, with a start before `from`.
    if (item->start < from) continue;
    switch (item->kind) {
      case TextItem::Kind::Character:
        text += QChar(static_cast<char16_t>(item->codePoint));
        break;
      case TextItem::Kind::Uncoded:
        // May be beyond the BMP, so it can need two units.
        text += QString::fromUcs4(&item->codePoint, 1);
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        // Kept bytes and lone CR or LF have no character, so each becomes U+FFFD.
        text += u'\uFFFD';
        break;
      case TextItem::Kind::LineBreak:
        // A CR LF pair comes out as one newline.
        text += u'\n';
        break;
    }
  }
  return text;
}

void TextView::writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret) {
  // A reversed range becomes an insertion at `from`.
  if (to < from) to = from;
  const TextSpan inserted = encodeInput(text);
  // Saved because replace moves caret and anchor to where the document puts them.
  const TextPoint caret = caret_;
  const TextPoint anchor = anchor_;
  const TextPoint end = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  replace(from, to, inserted);
  if (!keepCaret) return;
  // A place after the edit keeps its byte's distance from the end of the text
  // and, at the edit's end, the characters without a code it passed there.
  const auto moved = [&](TextPoint pos) {
    // With `from` {10,0}, `to` {14,0} and `end` {12,0}: {20,1} becomes {18,1}, {12,0} falls to
    // {10,0}, and {14,2} becomes {12,2}.
    if (pos <= from) return pos;
    if (pos < to) return from;
    if (pos.byte == to.byte) return TextPoint{end.byte, end.uncoded + (pos.uncoded - to.uncoded)};
    return TextPoint{pos.byte - to.byte + end.byte, pos.uncoded};
  };
  caret_ = moved(caret);
  anchor_ = moved(anchor);
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

bool TextView::canUndo() const { return document_.canUndo(); }
bool TextView::canRedo() const { return document_.canRedo(); }
void TextView::undo() { undoOrRedo(true); }
void TextView::redo() { undoOrRedo(false); }

void TextView::undoOrRedo(bool undo) {
  const std::vector<Edit>* step = undo ? document_.undoStep() : document_.redoStep();
  // Nothing to undo or redo: nothing changes and nothing is emitted.
  if (step == nullptr) return;
  // Falls back to the current caret when the document returns none.
  const auto apply = [&] { return (undo ? document_.undo() : document_.redo()).value_or(caret_); };
  // One connected change lets the layouts be updated piece by piece, as for a typed edit.
  if (const std::optional<TextDocument::StepChange> change = document_.stepChange(undo)) {
    // As one edit forward or back would be made (a run of Backspaces is
    // one): the layout follows a piece at a time.
    changeText(change->from, change->goneTo, change->madeTo, change->madeBreaks, apply);
    return;
  }
  // A step of several edits: the document tells it as a change of the whole text.
  caret_ = anchor_ = apply();
  ++changes_;
  cache_.forget();
  // Cutting starts again from the caret's line.
  cutter_.restart(text_.bytes().lineOf(caret_.byte));
  // The text may have shrunk below the old top.
  top_ = std::min(top_, textEnd());
  // Forgets the column that Up and Down keep.
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

// Takes the byte without any of its characters without a code, moved back to the start of the item
// holding it.
void TextView::placeCaret(std::size_t pos) { moveCaret(itemStart({pos, 0}), false); }

TextPoint TextView::textEnd() const { return {text_.bytes().size(), text_.uncodedAt(text_.bytes().size())}; }

TextPoint TextView::itemStart(TextPoint pos) { return sorv::itemStart(text_, pos); }

int TextView::caretLineRows() {
  const std::size_t line = text_.bytes().lineOf(caret_.byte);
  int rows = 0;
  for (std::size_t piece = 0; piece < pieceCount(line); ++piece) {
    const Laid* laid = cache_.laidIfKept(line, piece);
    // A piece not laid out is counted as one row.
    rows += laid == nullptr ? 1 : laid->layout.lineCount();
  }
  return rows;
}

TextPoint TextView::itemBefore(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemBefore(text_, pos);
  // At the start of the text there is no item before, so the start is returned.
  return item ? item->start : TextPoint{};
}

TextPoint TextView::itemAfter(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemAfter(text_, pos);
  // At the end of the text there is no item after, so the end is returned.
  return item ? item->end : textEnd();
}

std::size_t TextView::rowsVisible() const {
  // Only whole rows count, with at least one: 400 pixels at a spacing of 18 give 22.
  return static_cast<std::size_t>(std::max(1.0, viewport()->height() / QFontMetricsF(font()).lineSpacing()));
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  TextPainter paint(painter, palette(), font(), event->rect());
  paint.background();
  // Rebuilt on every paint; posAt, pieceTop's callers and changeText rely on the last paint's
  // list.
  onScreen_.clear();
  // The text may have shrunk since `top_` was set, and the result is snapped to a row start.
  top_ = std::min(top_, textEnd());
  Row row = rowOf(top_);
  top_ = rowStart(row);
  const TextPoint selFrom = std::min(caret_, anchor_);
  const TextPoint selTo = std::max(caret_, anchor_);
  // The top row may be a later row of its piece, so the piece starts above the viewport: if that
  // row is at 36 within the piece, the piece is drawn from -36.
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  for (bool more = true; more && y < viewport()->height();) {
    Laid& laid = laidOut(row.line, row.piece);
    onScreen_.push_back({row.line, row.piece, y});
    // Pieces outside the painted area are still listed, but not drawn.
    if (paint.reaches(y, laid.height)) {
      PaintedPiece piece;
      piece.layout = &laid.layout;
      piece.origin = QPointF(kMargin, y);
      const TextPoint start = laid.places.front();
      const TextPoint end = laid.places.back();
      if (selFrom < end && selTo > start) {
        piece.selectedFrom = toShown(laid, unitOf(laid, std::max(selFrom, start)));
        // A selection reaching the piece's end or beyond it uses the last unit index, which is the
        // piece's text length.
        piece.selectedTo = toShown(laid, selTo >= end ? static_cast<int>(laid.places.size()) - 1 : unitOf(laid, selTo));
      }
      piece.keptBytes = &laid.keptBytes;
      piece.uncoded = &laid.uncoded;
      piece.preeditAt = laid.preeditAt;
      piece.preeditLength = laid.preeditLength;
      // A caret at a piece's end is drawn at the next one's start, but at
      // the end of a line's last piece.
      const bool lastPiece = isLastPiece(row.line, row.piece);
      // The last piece of a line ends before its line break, if it has one.
      piece.breakSelected = lastPiece && selFrom <= end && selTo > end;
      // A caret at a piece's end belongs to the next piece, except on a line's last piece, which
      // has no next piece on that line.
      if (hasFocus() && caretShown_ && caret_ >= start && (caret_ < end || (caret_ == end && lastPiece))) {
        // While composing, the caret's place comes from the composition, not from the text.
        piece.caret = laid.preeditAt < 0 ? unitOf(laid, caret_) : composition_.caretIn(laid.preeditAt);
        piece.blockCaret = overwrite_ && laid.preeditAt < 0;
      }
      paint.piece(piece);
    }
    y += laid.height;
    // Moves to the piece's last row so that nextRow steps into the next piece.
    row.row = laid.layout.lineCount() - 1;
    more = nextRow(row);
  }
  // Drawn last, over the text.
  if (dropAt_) paint.dropCaret(dropCaretArea(*dropAt_));
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The row width changes, and with it the rows per line and the scroll range.
  cache_.setLineWidth(std::max<qreal>(16, viewport()->width() - 2 * kMargin));
  updateScrollBar();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  // Only the layouts and the repaint follow here; the scroll bar is left as it is.
  cache_.setFont(font());
  viewport()->update();
}

TextPoint TextView::posAt(QPointF point) {
  // Before the first paint nothing is laid out, so the top is returned.
  if (onScreen_.empty()) return top_;
  for (const auto& [line, piece, y] : onScreen_) {
    const Laid& laid = laidOut(line, piece);
    if (point.y() >= y + laid.height) continue;
    for (int i = 0; i < laid.layout.lineCount(); ++i) {
      const QTextLine row = laid.layout.lineAt(i);
      // A point inside a piece's height but below its last row falls on that last row.
      if (point.y() < y + row.y() + row.height() || i + 1 == laid.layout.lineCount()) {
        // The margin is taken off before looking up the unit, and the unit is moved past any
        // preedit before it is turned into a place.
        return posOf(laid, fromShown(laid, row.xToCursor(point.x() - kMargin)));
      }
    }
  }
  // A point below every painted piece goes to the end of the last one.
  const auto& [line, piece, y] = onScreen_.back();
  return laidOut(line, piece).places.back();
}

void TextView::keyPressEvent(QKeyEvent* event) {
  // A key the input method let through ends composing where it was, before
  // it moves the caret or edits; a modifier alone is no such key.
  const int pressed = event->key();
  if (pressed != Qt::Key_Shift && pressed != Qt::Key_Control && pressed != Qt::Key_Alt && pressed != Qt::Key_Meta &&
      pressed != Qt::Key_AltGr && pressed != Qt::Key_unknown) {
    commitPreedit();
  }
  // Each handler returns true when it takes the key, and they run before the built-in keys.
  if (clipboardKey(event)) return;
  if (wordKey(event)) return;
  if (conventionKey(event)) return;
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const TextPoint from = std::min(caret_, anchor_);
  const TextPoint to = std::max(caret_, anchor_);
  if (control && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo, as both are in use.
    undoOrRedo(event->key() == Qt::Key_Z && !select);
    return;
  }
  // Moves the caret by whole rows toward the same x. `goalX_` is taken from the caret only when
  // unset, and it is restored after moveCaret clears it, so a run of Up and Down keys keeps the
  // first column.
  const auto vertical = [&](int rows) {
    Row row = rowOf(caret_);
    const Laid& laid = laidOut(row.line, row.piece);
    const int shown = toShown(laid, unitOf(laid, caret_));
    if (goalX_ < 0) goalX_ = laid.layout.lineForTextPosition(shown).cursorToX(shown);
    for (int i = 0; i < std::abs(rows); ++i) {
      if (!(rows < 0 ? previousRow(row) : nextRow(row))) break;
    }
    const Laid& target = laidOut(row.line, row.piece);
    const qreal goal = goalX_;
    moveCaret(posOf(target, fromShown(target, target.layout.lineAt(row.row).xToCursor(goal))), select);
    goalX_ = goal;
  };
  switch (event->key()) {
    case Qt::Key_Left:
      // A selection without Shift collapses to its start; Right below collapses it to its end.
      moveCaret(from != to && !select ? from : graphemeBefore(caret_), select);
      return;
    case Qt::Key_Right:
      moveCaret(from != to && !select ? to : graphemeAfter(caret_), select);
      return;
    case Qt::Key_Up:
      vertical(-1);
      return;
    case Qt::Key_Down:
      vertical(1);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // A page is the visible rows but one, so one row stays in sight; the top and the caret move
      // by the same count.
      const int rows = static_cast<int>(rowsVisible()) - 1;
      Row top = rowOf(top_);
      for (int i = 0; i < rows; ++i) {
        if (!(event->key() == Qt::Key_PageUp ? previousRow(top) : nextRow(top))) break;
      }
      top_ = rowStart(top);
      vertical(event->key() == Qt::Key_PageUp ? -rows : rows);
      return;
    }
    case Qt::Key_Home:
      // Ctrl+Home goes to the text's start, Home alone to the row's start.
      moveCaret(control ? TextPoint{} : rowStart(rowOf(caret_)), select);
      return;
    case Qt::Key_End: {
      if (control) {
        moveCaret(textEnd(), select);
        return;
      }
      const Row row = rowOf(caret_);
      const Laid& laid = laidOut(row.line, row.piece);
      const QTextLine at = laid.layout.lineAt(row.row);
      // On a wrapped row, the row's end is the next row's start, so the caret stops one item
      // earlier to stay on the row; only a line's last row keeps its end.
      const bool lastRow = row.row + 1 == laid.layout.lineCount() && isLastPiece(row.line, row.piece);
      const TextPoint end = posOf(laid, fromShown(laid, at.textStart() + at.textLength()));
      moveCaret(lastRow ? end : itemBefore(end), select);
      return;
    }
    case Qt::Key_Backspace:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ > TextPoint{}) {
        // One item comes off, and the kind lets the history treat a run of Backspaces as one step.
        replace(itemBefore(caret_), caret_, {}, EditHistory::Kind::Backspaced);
      }
      return;
    case Qt::Key_Delete:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ < textEnd()) {
        // Delete takes a grapheme whole, Backspace one character of it, as in
        // Qt's editors: a mark typed wrong comes off alone.
        replace(caret_, graphemeAfter(caret_), {}, EditHistory::Kind::Deleted);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter always writes CR LF, replacing any selection.
      replace(from, to, TextSpan{"\r\n", {}, {}});
      return;
    default:
      break;
  }
  if (control && event->key() == Qt::Key_A) {
    // Selects all: anchor at the start, caret at the end.
    anchor_ = {};
    moveCaret(textEnd(), true);
    return;
  }
  const QString typed = event->text();
  // Control characters other than tab, and anything typed with Ctrl, go to the base class.
  if (!typed.isEmpty() && !control && (typed.front() >= u' ' || typed.front() == u'\t')) {
    typeText(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TextView::scrollContentsBy(int, int) {
  // The bar's own setValue, made by setTop or updateScrollBar, must not move the top back.
  if (settingScrollBar_) return;
  // The bar's value becomes a row start through the scroll model.
  top_ = scrolling().placeAt(verticalScrollBar()->value());
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::commitPreedit() { composition_.commit(); }

void TextView::inputMethodEvent(QInputMethodEvent* event) { composition_.take(*event); }

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const { return composition_.answer(query); }

QVariant TextView::widgetAnswer(Qt::InputMethodQuery query) const {
  return QAbstractScrollArea::inputMethodQuery(query);
}

void TextView::tellInputMethod(Qt::InputMethodQueries queries) { composition_.tell(queries); }

std::optional<qreal> TextView::pieceTop(std::size_t line, std::size_t piece) {
  // Walks the rows from the top as paintEvent does, without painting, and gives the piece's y if
  // it starts on screen.
  Row row = rowOf(std::min(top_, textEnd()));
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  while (y < viewport()->height()) {
    if (row.line == line && row.piece == piece) return y;
    const Laid& laid = laidOut(row.line, row.piece);
    y += laid.height;
    row.row = laid.layout.lineCount() - 1;
    if (!nextRow(row)) break;
  }
  return std::nullopt;
}

namespace {

// Besides CR and LF, U+2028 and U+2029 also end a line.
bool isLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u'\u2028' || unit == u'\u2029'; }

// One line of input, without line breaks, onto `span`: what code page 932
// has a code for as its bytes, anything else kept beside them.
void encodeLine(std::u16string_view line, TextSpan& span) {
  while (!line.empty()) {
    try {
      // A line with nothing refused is encoded in one go.
      span.bytes += encodeCp932(line, RawBytes::Refuse);
      return;
    } catch (const UnencodableCharacter& refused) {
      // Everything before it was encoded, so holds no surrogate: its column
      // counts units.
      const std::size_t at = std::min(refused.column() - 1, line.size() - 1);
      span.bytes += encodeCp932(line.substr(0, at), RawBytes::Refuse);
      char32_t character = line[at];
      std::size_t units = 1;
      // A whole surrogate pair is one character over two units; a lone surrogate stays as a single
      // unit.
      if (QChar::isHighSurrogate(line[at]) && at + 1 < line.size() && QChar::isLowSurrogate(line[at + 1])) {
        character = QChar::surrogateToUcs4(line[at], line[at + 1]);
        units = 2;
      } else if (isRawByteStandIn(line[at])) {
        // A byte's stand-in from another program is no byte of ours.
        character = U'\uFFFD';
      }
      // Recorded at the byte it stands before, after the bytes encoded so far.
      span.uncoded.push_back({span.bytes.size(), character});
      // The rest of the line is encoded on the next pass.
      line.remove_prefix(at + units);
    }
  }
}

}  // namespace

TextSpan TextView::encodeInput(const QString& text) {
  TextSpan span;
  const std::u16string units = composedInput(text).toStdU16String();
  std::size_t from = 0;
  for (;;) {
    std::size_t brk = from;
    while (brk < units.size() && !isLineBreak(units[brk])) ++brk;
    encodeLine(std::u16string_view(units).substr(from, brk - from), span);
    if (brk == units.size()) break;
    span.bytes += "\r\n";
    from = brk + (units[brk] == u'\r' && brk + 1 < units.size() && units[brk + 1] == u'\n' ? 2 : 1);
  }
  return span;
}

void TextView::typeText(const QString& typed) {
  if (overwrite_ && caret_ == anchor_) {
    // Counts code points, so an overwrite takes as many characters as were typed.
    const auto characters = static_cast<int>(QStringView(typed).toUcs4().size());
    replace(caret_, overwrittenEnd(caret_, characters), encodeInput(typed), EditHistory::Kind::Overwritten);
    return;
  }
  // Typing replaces any selection.
  replace(std::min(caret_, anchor_), std::max(caret_, anchor_), encodeInput(typed), EditHistory::Kind::Typed);
}

void TextView::replace(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind) {
  // An empty range with nothing to insert is not an edit.
  if (from == to && inserted.empty()) return;
  // The document decides the seams and the byte held kept at the edit's ends.
  const TextPoint insertedEnd = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  // Tells the layout cache whether the insertion adds lines.
  const bool breaks = inserted.bytes.find("\r\n") != std::string::npos;
  const TextPoint caretBefore = caret_;
  // Runs inside changeText, between the layout cache's before and after calls.
  changeText(from, to, insertedEnd, breaks,
             [&] { return document_.write(from, to, std::move(inserted), kind, caretBefore); });
}

template <typename Apply>
void TextView::changeText(TextPoint fromPoint, TextPoint toPoint, TextPoint insertedEnd, bool breaks, Apply&& apply) {
  // Must come before `apply`, while the old text is still there to measure.
  const LayoutCache::Edit edit = layouts().beforeEdit(fromPoint, toPoint, breaks);
  const TextPoint topBefore = top_;

  const TextPoint caret = apply();
  ++changes_;

  // True when the edit left the number of rows as it was.
  const bool sameRows = layouts().afterEdit(edit, insertedEnd);
  // Lines the edit left uncut are cut in idle time, from the edited one on.
  if (!edit.oneLine || !cache_.piecesAllFound(edit.line)) cutter_.restart(edit.line);
  // A top after the edit's start moves back to its byte; ensureCaretVisible later snaps it to a
  // row start.
  if (top_.byte > fromPoint.byte) top_ = {fromPoint.byte, 0};
  caret_ = anchor_ = caret;
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  // A change that moved no row repaints the edited piece alone.
  QRect changed = viewport()->rect();
  // Uses the last paint's positions and the piece's height before the edit, so the old area is
  // covered.
  if (sameRows && top_ == topBefore) {
    for (const OnScreen& piece : onScreen_) {
      if (piece.line != edit.line || piece.piece != edit.edited) continue;
      changed = QRectF(0, piece.y, viewport()->width(), edit.heightBefore).toAlignedRect() & viewport()->rect();
    }
  }
  viewport()->update(changed);
  tellInputMethod();
  // Carries `told_`, set by the document's callback during `apply`.
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

void TextView::moveCaret(TextPoint pos, bool select) {
  // A place past the end of the text is moved back to it.
  caret_ = std::min(pos, textEnd());
  if (!select) anchor_ = caret_;
  goalX_ = -1;
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

void TextView::ensureCaretVisible() {
  // The top is snapped to a row start first, since the text may have changed under it.
  top_ = rowStart(rowOf(std::min(top_, textEnd())));
  const Row caret = rowOf(caret_);
  // A caret above the screen becomes the top row.
  if (caret_ < top_) {
    setTop(rowStart(caret));
    return;
  }
  const std::size_t rows = rowsVisible();
  Row row = rowOf(top_);
  // A caret already among the visible rows keeps the top; setTop still brings the bar into line.
  for (std::size_t i = 0; i < rows; ++i) {
    if (row.line == caret.line && row.piece == caret.piece && row.row == caret.row) {
      setTop(top_);
      return;
    }
    if (!nextRow(row)) break;
  }
  // Otherwise the caret's row becomes the bottom row, a screen's rows minus one above it.
  Row top = caret;
  for (std::size_t i = 1; i < rows; ++i) {
    if (!previousRow(top)) break;
  }
  setTop(rowStart(top));
}

void TextView::setTop(TextPoint pos) {
  // No scrolling past the page that ends on the last row.
  pos = scrolling().clampTop(pos);
  const int value = scroll_.valueOf(pos);
  // Nothing to do when both the top and the bar already match.
  if (pos == top_ && verticalScrollBar()->value() == value) return;
  top_ = pos;
  settingScrollBar_ = true;
  verticalScrollBar()->setValue(value);
  settingScrollBar_ = false;
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

std::size_t TextView::bytesPerRow() const {
  // A half-width character is one byte and a full-width one two, so a row
  // holds about as many bytes as half-width characters fit across it.
  const qreal width = std::max<qreal>(16, viewport()->width() - 2 * kMargin);
  const qreal halfWidth = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
  return std::max<std::size_t>(1, static_cast<std::size_t>(width / halfWidth));
}

ScrollModel& TextView::scrolling() {
  // Set on each use, so the model works with the current size and font.
  scroll_.setViewport(rowsVisible(), bytesPerRow());
  return scroll_;
}

void TextView::updateScrollBar() {
  // In rows: an arrow moves one, the trough a page.
  scrolling().update();
  // The new range may end above the old top.
  top_ = scroll_.clampTop(top_);
  settingScrollBar_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, 0);
  bar->setRange(0, scroll_.maximum());
  bar->setSingleStep(1);
  // A page step the height of the visible rows, while page actions themselves move by pageRows.
  bar->setPageStep(static_cast<int>(rowsVisible()));
  // The guard keeps this setValue from moving the top.
  bar->setValue(scroll_.valueOf(top_));
  settingScrollBar_ = false;
}

void TextView::scrollBarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      scrollRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      scrollRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      scrollRows(scrolling().pageRows());
      break;
    case QAbstractSlider::SliderPageStepSub:
      scrollRows(-scrolling().pageRows());
      break;
    default:
      // The bar's new value reaches scrollContentsBy, which finds the place.
      return;  // a drag, or to the start or end: by the value
  }
  // The bar moves to where the rows went, not by its own step.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

}  // namespace sorv
