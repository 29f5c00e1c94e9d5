#include "text_view/text_view.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <algorithm>
#include <bit>
#include <tuple>

#include "codec/cp932_codec.h"
#include "shared/char_code.h"
#include "shared/unencodable_character.h"
#include "text_model/item_reader.h"
#include "text_view/shown_units.h"
#include "text_view/text_painter.h"
#include "text_view/text_view_accessible.h"
#include "text_view/text_view_margin.h"

namespace sorv {
namespace {

// What a layout holds in place of a kept byte or a lone CR or LF: room for
// the box drawn over it, the byte's hex or the two letters of the control
// picture (␍ is C over R), drawn since few fonts have the control pictures.
constexpr char16_t kKeptByteRoom = u'\u3000';
// Lines whose pieces are kept at most; more are forgotten all at once.
constexpr std::size_t kMostCutLines = 256;
// Laid out pieces kept at most; more are forgotten all at once.
constexpr std::size_t kMostLaidPieces = 1024;

// How many characters without a code stand before `pos` in the text.
std::size_t uncodedBefore(const EditedText& text, TextPoint pos) {
  const auto& entries = text.uncoded().entries();
  const auto atByte = std::lower_bound(entries.begin(), entries.end(), pos.byte,
                                       [](const UncodedCharacter& entry, std::size_t byte) { return entry.offset < byte; });
  const auto afterByte = std::upper_bound(atByte, entries.end(), pos.byte, [](std::size_t byte, const UncodedCharacter& entry) {
    return byte < entry.offset;
  });
  return static_cast<std::size_t>(atByte - entries.begin()) +
         std::min(pos.uncoded, static_cast<std::size_t>(afterByte - atByte));
}

// Compared a piece at a time, so that no copy of a long text is made.
bool sameBytes(const ChunkedText& text, std::string_view bytes) {
  if (text.size() != bytes.size()) return false;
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
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TextView::scrollBarAction);
  document_.addWatcher(this);
}

void TextView::aboutToChange(TextPoint from, TextPoint to) { emit aboutToReplace(from, to); }

void TextView::changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  told_ = {from, erasedTo, insertedTo};
}

void TextView::setEditedText(EditedText text) {
  replaceWhole(std::move(text));
  emit contentsChanged();
}

void TextView::setText(ChunkedText text) { replaceWhole(EditedText(std::move(text))); }

void TextView::replaceWhole(EditedText text) {
  document_.load(std::move(text));
  ++changes_;
  caret_ = anchor_ = top_ = {};
  laid_.clear();
  longLinePieces_.clear();
  updateScrollBar();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
}

std::string TextView::cp932Text() const {
  if (std::optional<UnencodableCharacter> refused = text_.firstRefusal()) throw *refused;
  return text_.bytes().all();
}

UndecodableBytes TextView::setCp932Text(std::string_view text) { return setCp932Text(text, scanCp932(text)); }

UndecodableBytes TextView::setCp932Text(std::string_view text, const Cp932Scan& scan) {
  const bool same = text_.uncoded().count() == 0 && text_.seams().empty() && text_.keptBytes().empty() &&
                    sameBytes(text_.bytes(), text);
  ChunkedText chunked;
  chunked.append(text);
  setText(std::move(chunked));
  if (!same) emit contentsChanged();
  return scan.undecodable;
}

void TextView::setSelection(TextPoint anchor, TextPoint caret) {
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
  text.reserve(static_cast<qsizetype>(std::min<std::size_t>(to.byte - from.byte + 2, 1 << 20)));
  for (ItemReader reader(text_, from); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    if (item->start < from) continue;
    switch (item->kind) {
      case TextItem::Kind::Character:
        text += QChar(static_cast<char16_t>(item->codePoint));
        break;
      case TextItem::Kind::Uncoded:
        text += QString::fromUcs4(&item->codePoint, 1);
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        text += u'\uFFFD';
        break;
      case TextItem::Kind::LineBreak:
        text += u'\n';
        break;
    }
  }
  return text;
}

void TextView::writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret) {
  if (to < from) to = from;
  const TextSpan inserted = encodeInput(text);
  const TextPoint caret = caret_;
  const TextPoint anchor = anchor_;
  const TextPoint end = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  replace(from, to, inserted);
  if (!keepCaret) return;
  // A place after the edit keeps its byte's distance from the end of the text
  // and, at the edit's end, the characters without a code it passed there.
  const auto moved = [&](TextPoint pos) {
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
  if (step == nullptr) return;
  const auto apply = [&] { return (undo ? document_.undo() : document_.redo()).value_or(caret_); };
  if (step->size() == 1) {
    // As the edit forward or back would be made: the layout follows a piece
    // at a time.
    const Edit& edit = step->front();
    const TextSpan& gone = undo ? edit.inserted : edit.erased;
    const TextSpan& made = undo ? edit.erased : edit.inserted;
    changeText(edit.at, pointAfter(edit.at, gone.bytes.size(), gone.uncoded),
               pointAfter(edit.at, made.bytes.size(), made.uncoded), made.bytes.find("\r\n") != std::string::npos,
               apply);
    return;
  }
  // A step of several edits: the document tells it as a change of the whole text.
  caret_ = anchor_ = apply();
  ++changes_;
  laid_.clear();
  longLinePieces_.clear();
  top_ = std::min(top_, textEnd());
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

void TextView::placeCaret(std::size_t pos) { moveCaret(itemStart({pos, 0}), false); }

TextPoint TextView::textEnd() const { return {text_.bytes().size(), text_.uncodedAt(text_.bytes().size())}; }

TextPoint TextView::itemStart(TextPoint pos) { return sorv::itemStart(text_, pos); }

int TextView::caretLineRows() {
  const std::size_t line = text_.bytes().lineOf(caret_.byte);
  int rows = 0;
  for (std::size_t piece = 0; piece < pieceCount(line); ++piece) {
    const auto found = laid_.find({line, piece});
    rows += found == laid_.end() ? 1 : found->second->layout.lineCount();
  }
  return rows;
}

std::size_t TextView::weightBetween(TextPoint from, TextPoint to) const {
  return to.byte - from.byte + uncodedBefore(text_, to) - uncodedBefore(text_, from);
}

const std::vector<TextPoint>& TextView::pieceStarts(std::size_t line) {
  static const std::vector<TextPoint> kWhole{TextPoint{}};
  const ChunkedText& bytes = text_.bytes();
  const std::size_t start = bytes.lineStart(line);
  const std::size_t end = bytes.lineEnd(line);
  if (end - start <= kPieceItems &&
      (text_.uncoded().count() == 0 || weightBetween({start, 0}, {end, text_.uncodedAt(end)}) <= kPieceItems)) {
    return kWhole;
  }
  const auto found = longLinePieces_.find(line);
  if (found != longLinePieces_.end()) return found->second;

  // Items are found by one pass from the line's start (where an item starts
  // depends on what comes before it); edits then move the cuts instead of
  // finding them again.
  const TextPoint lineEnd{end, text_.uncodedAt(end)};
  // The starts of the items read last, by their number in the line, enough to
  // look back from a piece's bound for a place to end it.
  constexpr std::size_t kKept = std::bit_ceil(kBreakLookback + kBreakContext + 1);
  std::vector<TextPoint> recent(kKept);
  std::size_t items = 0;
  const auto itemAt = [&](std::size_t item) { return recent[item & (kKept - 1)]; };
  std::vector<TextPoint> starts{TextPoint{}};
  std::size_t cutItem = 0;  // the number of the item the last piece starts with
  // Ends the piece started at cutItem at most kPieceItems items on, where the
  // line breaking rules let a row end, judged on the items read up to `lastPoint`.
  const auto cut = [&](TextPoint lastPoint) {
    const std::size_t bound = cutItem + kPieceItems;
    const std::size_t first = std::max(cutItem + 1, bound - kBreakLookback);
    TextPoint chosen = itemAt(bound);
    QString shown;
    std::vector<TextPoint> places;
    const TextPoint from{start + itemAt(first).byte, itemAt(first).uncoded};
    decodeUnits(text_, from, {start + lastPoint.byte, lastPoint.uncoded}, kKeptByteRoom, shown, places, nullptr,
                nullptr);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, shown);
    finder.toEnd();
    for (qsizetype at = finder.toPreviousBoundary(); at > 0; at = finder.toPreviousBoundary()) {
      const TextPoint place = places[static_cast<std::size_t>(at)];
      const TextPoint within{place.byte - start, place.uncoded};
      if (at < shown.size() && within <= itemAt(bound)) {
        chosen = within;
        break;
      }
    }
    starts.push_back(chosen);
    // The number of the chosen item, among those kept.
    std::size_t item = bound;
    while (item > first && itemAt(item) != chosen) --item;
    cutItem = item;
  };
  const auto passItem = [&](TextPoint at) {
    recent[items & (kKept - 1)] = at;
    if (items == cutItem + kPieceItems + kBreakContext) cut(at);
    ++items;
  };
  ItemReader reader(text_, {start, 0});
  for (std::optional<TextPoint> at = reader.skip(); at && *at < lineEnd; at = reader.skip()) {
    passItem({at->byte - start, at->uncoded});
  }
  // A last piece longer than the bound, with what the line has after it.
  if (items > cutItem + kPieceItems) cut({end - start, lineEnd.uncoded});
  if (longLinePieces_.size() >= kMostCutLines) longLinePieces_.clear();
  return longLinePieces_[line] = std::move(starts);
}

TextView::Laid& TextView::laidOut(std::size_t line, std::size_t piece) {
  const auto found = laid_.find({line, piece});
  if (found != laid_.end()) return *found->second;
  if (laid_.size() >= kMostLaidPieces) laid_.clear();

  const std::vector<TextPoint>& starts = pieceStarts(line);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  auto laid = std::make_unique<Laid>();
  const bool lastPiece = piece + 1 >= starts.size();
  // A piece runs from its start to the next one's; the characters without a
  // code at the line's end stand in its last piece.
  const TextPoint start{lineStart + starts[piece].byte, starts[piece].uncoded};
  const TextPoint end = lastPiece ? TextPoint{text_.bytes().lineEnd(line), text_.uncodedAt(text_.bytes().lineEnd(line))}
                                  : TextPoint{lineStart + starts[piece + 1].byte, starts[piece + 1].uncoded};
  laid->start = start.byte;
  laid->end = end.byte;

  QString shown;
  decodeUnits(text_, start, end, kKeptByteRoom, shown, laid->places, &laid->keptBytes, &laid->uncoded);

  laid->layout.setText(shown);
  laid->layout.setFont(font());
  if (composition_.composing() && pieceOf(composition_.at()) == std::pair(line, piece)) {
    laid->preeditAt = unitOf(*laid, composition_.at());
    laid->preeditLength = composition_.length();
    composition_.shapeInto(laid->layout, laid->preeditAt);
  }
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  laid->layout.setTextOption(option);
  laid->layout.setCacheEnabled(true);
  const qreal width = std::max<qreal>(16, viewport()->width() - 2 * kMargin);
  laid->layout.beginLayout();
  for (QTextLine row = laid->layout.createLine(); row.isValid(); row = laid->layout.createLine()) {
    row.setLineWidth(width);
    row.setPosition(QPointF(0, laid->height));
    laid->height += row.height();
  }
  laid->layout.endLayout();
  return *(laid_[{line, piece}] = std::move(laid));
}

int TextView::unitOf(const Laid& laid, TextPoint pos) {
  const auto after = std::upper_bound(laid.places.begin(), laid.places.end(), pos);
  int unit = static_cast<int>(std::max<std::ptrdiff_t>(0, after - laid.places.begin() - 1));
  // Not between the two units of a surrogate pair.
  if (lowSurrogateAt(laid.layout.text(), unit)) --unit;
  return unit;
}

TextPoint TextView::posOf(const Laid& laid, int unit) {
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(unit, 0)), 0, laid.places.size() - 1);
  return laid.places[at];
}

int TextView::toShown(const Laid& laid, int unit) {
  return laid.preeditAt >= 0 && unit > laid.preeditAt ? unit + laid.preeditLength : unit;
}

int TextView::fromShown(const Laid& laid, int shown) {
  if (laid.preeditAt < 0 || shown <= laid.preeditAt) return shown;
  // A place inside the preedit is the caret's, before it.
  return std::max(laid.preeditAt, shown - laid.preeditLength);
}

std::pair<std::size_t, std::size_t> TextView::pieceOf(TextPoint pos) {
  const ChunkedText& bytes = text_.bytes();
  const std::size_t line = bytes.lineOf(pos.byte);
  const std::vector<TextPoint>& starts = pieceStarts(line);
  const TextPoint within{std::min(pos.byte, bytes.lineEnd(line)) - bytes.lineStart(line), pos.uncoded};
  return {line, static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), within) - starts.begin()) - 1};
}

TextView::Row TextView::rowOf(TextPoint pos) {
  Row row;
  std::tie(row.line, row.piece) = pieceOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  row.row = laid.layout.lineForTextPosition(toShown(laid, unitOf(laid, pos))).lineNumber();
  row.row = std::max(row.row, 0);
  return row;
}

TextPoint TextView::rowStart(const Row& row) {
  const Laid& laid = laidOut(row.line, row.piece);
  return posOf(laid, fromShown(laid, laid.layout.lineAt(row.row).textStart()));
}

bool TextView::nextRow(Row& row) {
  if (row.row + 1 < laidOut(row.line, row.piece).layout.lineCount()) {
    ++row.row;
  } else if (row.piece + 1 < pieceCount(row.line)) {
    row = {row.line, row.piece + 1, 0};
  } else if (row.line + 1 < text_.bytes().lineCount()) {
    row = {row.line + 1, 0, 0};
  } else {
    return false;
  }
  return true;
}

bool TextView::previousRow(Row& row) {
  if (row.row > 0) {
    --row.row;
    return true;
  }
  if (row.piece > 0) {
    --row.piece;
  } else if (row.line > 0) {
    --row.line;
    row.piece = pieceCount(row.line) - 1;
  } else {
    return false;
  }
  row.row = laidOut(row.line, row.piece).layout.lineCount() - 1;
  return true;
}

TextPoint TextView::itemBefore(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemBefore(text_, pos);
  return item ? item->start : TextPoint{};
}

TextPoint TextView::itemAfter(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemAfter(text_, pos);
  return item ? item->end : textEnd();
}

std::size_t TextView::rowsVisible() const {
  return static_cast<std::size_t>(std::max(1.0, viewport()->height() / QFontMetricsF(font()).lineSpacing()));
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  TextPainter paint(painter, palette(), font(), event->rect());
  paint.background();
  onScreen_.clear();
  top_ = std::min(top_, textEnd());
  Row row = rowOf(top_);
  top_ = rowStart(row);
  const TextPoint selFrom = std::min(caret_, anchor_);
  const TextPoint selTo = std::max(caret_, anchor_);
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  for (bool more = true; more && y < viewport()->height();) {
    Laid& laid = laidOut(row.line, row.piece);
    onScreen_.push_back({row.line, row.piece, y});
    if (paint.reaches(y, laid.height)) {
      PaintedPiece piece;
      piece.layout = &laid.layout;
      piece.origin = QPointF(kMargin, y);
      const TextPoint start = laid.places.front();
      const TextPoint end = laid.places.back();
      if (selFrom < end && selTo > start) {
        piece.selectedFrom = toShown(laid, unitOf(laid, std::max(selFrom, start)));
        piece.selectedTo = toShown(laid, selTo >= end ? static_cast<int>(laid.places.size()) - 1 : unitOf(laid, selTo));
      }
      piece.keptBytes = &laid.keptBytes;
      piece.uncoded = &laid.uncoded;
      piece.preeditAt = laid.preeditAt;
      piece.preeditLength = laid.preeditLength;
      // A caret at a piece's end is drawn at the next one's start, but at
      // the end of a line's last piece.
      const bool lastPiece = row.piece + 1 == pieceCount(row.line);
      if (hasFocus() && caretShown_ && caret_ >= start && (caret_ < end || (caret_ == end && lastPiece))) {
        piece.caret = laid.preeditAt < 0 ? unitOf(laid, caret_) : composition_.caretIn(laid.preeditAt);
      }
      paint.piece(piece);
    }
    y += laid.height;
    row.row = laid.layout.lineCount() - 1;
    more = nextRow(row);
  }
  if (dropAt_) paint.dropCaret(dropCaretArea(*dropAt_));
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  laid_.clear();
  updateScrollBar();
  tellInputMethod(Qt::ImCursorRectangle);
}

TextPoint TextView::posAt(QPointF point) {
  if (onScreen_.empty()) return top_;
  for (const auto& [line, piece, y] : onScreen_) {
    const Laid& laid = laidOut(line, piece);
    if (point.y() >= y + laid.height) continue;
    for (int i = 0; i < laid.layout.lineCount(); ++i) {
      const QTextLine row = laid.layout.lineAt(i);
      if (point.y() < y + row.y() + row.height() || i + 1 == laid.layout.lineCount()) {
        return posOf(laid, fromShown(laid, row.xToCursor(point.x() - kMargin)));
      }
    }
  }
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
  if (clipboardKey(event)) return;
  if (wordKey(event)) return;
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const TextPoint from = std::min(caret_, anchor_);
  const TextPoint to = std::max(caret_, anchor_);
  if (control && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo, as both are in use.
    undoOrRedo(event->key() == Qt::Key_Z && !select);
    return;
  }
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
      moveCaret(from != to && !select ? from : itemBefore(caret_), select);
      return;
    case Qt::Key_Right:
      moveCaret(from != to && !select ? to : itemAfter(caret_), select);
      return;
    case Qt::Key_Up:
      vertical(-1);
      return;
    case Qt::Key_Down:
      vertical(1);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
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
      const bool lastRow = row.row + 1 == laid.layout.lineCount() && row.piece + 1 == pieceCount(row.line);
      const TextPoint end = posOf(laid, fromShown(laid, at.textStart() + at.textLength()));
      moveCaret(lastRow ? end : itemBefore(end), select);
      return;
    }
    case Qt::Key_Backspace:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ > TextPoint{}) {
        replace(itemBefore(caret_), caret_, {}, EditHistory::Kind::Backspaced);
      }
      return;
    case Qt::Key_Delete:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ < textEnd()) {
        replace(caret_, itemAfter(caret_), {}, EditHistory::Kind::Deleted);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      replace(from, to, TextSpan{"\r\n", {}, {}});
      return;
    default:
      break;
  }
  if (control && event->key() == Qt::Key_A) {
    anchor_ = {};
    moveCaret(textEnd(), true);
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && !control && (typed.front() >= u' ' || typed.front() == u'\t')) {
    typeText(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TextView::wheelEvent(QWheelEvent* event) {
  const int rows = -event->angleDelta().y() / 40;
  Row top = rowOf(top_);
  for (int i = 0; i < std::abs(rows); ++i) {
    if (!(rows < 0 ? previousRow(top) : nextRow(top))) break;
  }
  setTop(rowStart(top));
}

void TextView::scrollContentsBy(int, int) {
  if (settingScrollBar_) return;
  top_ = placeAtScrollValue(verticalScrollBar()->value());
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

void TextView::forgetPreeditPiece() {
  std::erase_if(laid_, [](const auto& entry) { return entry.second->preeditAt >= 0; });
}

void TextView::forgetPiece(TextPoint at) { laid_.erase(pieceOf(at)); }

std::optional<qreal> TextView::pieceTop(std::size_t line, std::size_t piece) {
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

bool isLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u'\u2028' || unit == u'\u2029'; }

// One line of input, without line breaks, onto `span`: what code page 932
// has a code for as its bytes, anything else kept beside them.
void encodeLine(std::u16string_view line, TextSpan& span) {
  while (!line.empty()) {
    try {
      span.bytes += encodeCp932(line, RawBytes::Refuse);
      return;
    } catch (const UnencodableCharacter& refused) {
      // Everything before it was encoded, so holds no surrogate: its column
      // counts units.
      const std::size_t at = std::min(refused.column() - 1, line.size() - 1);
      span.bytes += encodeCp932(line.substr(0, at), RawBytes::Refuse);
      char32_t character = line[at];
      std::size_t units = 1;
      if (QChar::isHighSurrogate(line[at]) && at + 1 < line.size() && QChar::isLowSurrogate(line[at + 1])) {
        character = QChar::surrogateToUcs4(line[at], line[at + 1]);
        units = 2;
      } else if (isRawByteStandIn(line[at])) {
        // A byte's stand-in from another program is no byte of ours.
        character = U'\uFFFD';
      }
      span.uncoded.push_back({span.bytes.size(), character});
      line.remove_prefix(at + units);
    }
  }
}

}  // namespace

TextSpan TextView::encodeInput(const QString& text) {
  TextSpan span;
  const std::u16string units = text.toStdU16String();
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
  replace(std::min(caret_, anchor_), std::max(caret_, anchor_), encodeInput(typed), EditHistory::Kind::Typed);
}

void TextView::replace(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind) {
  if (from == to && inserted.empty()) return;
  // The document decides the seams and the byte held kept at the edit's ends.
  const TextPoint insertedEnd = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  const bool breaks = inserted.bytes.find("\r\n") != std::string::npos;
  const TextPoint caretBefore = caret_;
  changeText(from, to, insertedEnd, breaks,
             [&] { return document_.write(from, to, std::move(inserted), kind, caretBefore); });
}

template <typename Apply>
void TextView::changeText(TextPoint fromPoint, TextPoint toPoint, TextPoint insertedEnd, bool breaks, Apply&& apply) {
  const std::size_t from = fromPoint.byte;
  const std::size_t to = toPoint.byte;
  const std::size_t insertedBytes = insertedEnd.byte - from;
  const ChunkedText& text = text_.bytes();
  const std::size_t linesBefore = text.lineCount();
  const std::size_t line = text.lineOf(from);
  const bool oneLine = text.lineOf(to) == line && !breaks;
  const std::size_t lineStart = text.lineStart(line);
  const TextPoint within{from - lineStart, fromPoint.uncoded};
  const std::vector<TextPoint>& startsBefore = pieceStarts(line);
  const std::size_t piecesBefore = startsBefore.size();
  // What is written where a piece starts ends the piece before it: typing
  // there goes on from the text before, and the row may end where it ended.
  const bool written = fromPoint == toPoint;
  const auto firstAfter = written ? std::lower_bound(startsBefore.begin() + 1, startsBefore.end(), within)
                                  : std::upper_bound(startsBefore.begin(), startsBefore.end(), within);
  const std::size_t edited = static_cast<std::size_t>(firstAfter - startsBefore.begin()) - 1;
  // Then the piece after it starts after what was written, at places read afresh.
  const bool writtenAtCut = written && firstAfter != startsBefore.end() && *firstAfter == within;
  const bool cutsKnown = longLinePieces_.contains(line);
  const auto laidBefore = laid_.find({line, edited});
  const qreal heightBefore = laidBefore == laid_.end() ? -1 : laidBefore->second->height;
  const TextPoint topBefore = top_;

  const TextPoint caret = apply();
  ++changes_;

  const bool linesMoved = !oneLine || text.lineCount() != linesBefore;
  bool sameRows = false;
  if (linesMoved) {
    laid_.clear();
    longLinePieces_.clear();
  } else {
    bool recut = !cutsKnown && piecesBefore > 1;
    const auto pieces = longLinePieces_.find(line);
    if (pieces != longLinePieces_.end()) {
      // The cuts past the edit move with it; a cut within what was erased goes.
      const TextPoint toWithin{to - lineStart, toPoint.uncoded};
      const TextPoint endWithin{insertedEnd.byte - lineStart, insertedEnd.uncoded};
      std::vector<TextPoint>& starts = pieces->second;
      std::vector<TextPoint> moved;
      for (const TextPoint start : starts) {
        const bool behind = start.byte == 0 && start.uncoded == 0;
        if (start < within || (start == within && (behind || !written))) {
          moved.push_back(start);
        } else if (start >= toWithin) {
          moved.push_back(start.byte == toWithin.byte
                              ? TextPoint{endWithin.byte, endWithin.uncoded + start.uncoded - toWithin.uncoded}
                              : TextPoint{start.byte - (to - from) + insertedBytes, start.uncoded});
        }
      }
      moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
      starts = std::move(moved);
      // A piece that has grown to twice the bound is cut afresh, so that a
      // key never lays out more than that.
      const std::size_t next = edited + 1;
      if (edited < starts.size()) {
        const TextPoint pieceEnd = next < starts.size()
                                       ? TextPoint{lineStart + starts[next].byte, starts[next].uncoded}
                                       : TextPoint{text.lineEnd(line), text_.uncodedAt(text.lineEnd(line))};
        if (weightBetween({lineStart + starts[edited].byte, starts[edited].uncoded}, pieceEnd) > 2 * kPieceItems) {
          longLinePieces_.erase(line);
          recut = true;
        }
      }
    }
    // The lines after it keep their numbers but move in the file.
    for (auto later = laid_.upper_bound({line, SIZE_MAX}); later != laid_.end(); ++later) {
      Laid& laid = *later->second;
      laid.start = laid.start - (to - from) + insertedBytes;
      laid.end = laid.end - (to - from) + insertedBytes;
      for (TextPoint& place : laid.places) place.byte = place.byte - (to - from) + insertedBytes;
    }
    if (!recut && pieceCount(line) == piecesBefore) {
      // Only the edited piece changed; those after it moved in the file.
      laid_.erase({line, edited});
      if (writtenAtCut) laid_.erase({line, edited + 1});
      for (std::size_t piece = edited + 1; piece < piecesBefore; ++piece) {
        const auto later = laid_.find({line, piece});
        if (later == laid_.end()) continue;
        Laid& laid = *later->second;
        laid.start = laid.start - (to - from) + insertedBytes;
        laid.end = laid.end - (to - from) + insertedBytes;
        for (TextPoint& place : laid.places) place.byte = place.byte - (to - from) + insertedBytes;
      }
      sameRows = heightBefore >= 0 && laidOut(line, edited).height == heightBefore;
    } else {
      std::erase_if(laid_, [line](const auto& entry) { return entry.first.first == line; });
    }
  }
  if (top_.byte > from) top_ = {from, 0};
  caret_ = anchor_ = caret;
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  // A change that moved no row repaints the edited piece alone.
  QRect changed = viewport()->rect();
  if (sameRows && top_ == topBefore) {
    for (const OnScreen& piece : onScreen_) {
      if (piece.line != line || piece.piece != edited) continue;
      changed = QRectF(0, piece.y, viewport()->width(), heightBefore).toAlignedRect() & viewport()->rect();
    }
  }
  viewport()->update(changed);
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

void TextView::moveCaret(TextPoint pos, bool select) {
  caret_ = std::min(pos, textEnd());
  if (!select) anchor_ = caret_;
  goalX_ = -1;
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

void TextView::ensureCaretVisible() {
  top_ = rowStart(rowOf(std::min(top_, textEnd())));
  const Row caret = rowOf(caret_);
  if (caret_ < top_) {
    setTop(rowStart(caret));
    return;
  }
  const std::size_t rows = rowsVisible();
  Row row = rowOf(top_);
  for (std::size_t i = 0; i < rows; ++i) {
    if (row.line == caret.line && row.piece == caret.piece && row.row == caret.row) {
      setTop(top_);
      return;
    }
    if (!nextRow(row)) break;
  }
  Row top = caret;
  for (std::size_t i = 1; i < rows; ++i) {
    if (!previousRow(top)) break;
  }
  setTop(rowStart(top));
}

void TextView::setTop(TextPoint pos) {
  // No scrolling past the page that ends on the last row.
  pos = std::min(pos, lastPageTop_);
  const int value = scrollValueOf(pos);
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

std::uint64_t TextView::rowsBefore(TextPoint pos) const {
  // An estimate found without laying anything out: every line a row, and one
  // more for every row's worth of text before `pos` (a character without a
  // code counted as two bytes, being full width as a rule). It grows with
  // `pos`, so every place has a value and every value a place.
  return text_.bytes().lineOf(pos.byte) + (pos.byte + 2 * uncodedBefore(text_, pos)) / bytesPerRow();
}

int TextView::scrollValueOf(TextPoint pos) const {
  if (pos >= lastPageTop_) return verticalScrollBar()->maximum();
  // A text too long for the bar's int is counted in steps of several rows.
  const std::uint64_t scale = rowsBefore(textEnd()) / INT32_MAX + 1;
  return static_cast<int>(rowsBefore(pos) / scale);
}

TextPoint TextView::placeAtScrollValue(int value) {
  if (value >= verticalScrollBar()->maximum()) return lastPageTop_;
  const std::uint64_t scale = rowsBefore(textEnd()) / INT32_MAX + 1;
  const std::uint64_t wanted = static_cast<std::uint64_t>(std::max(value, 0)) * scale;
  const ChunkedText& bytes = text_.bytes();
  // The last line, then the last byte in it, then the last character without
  // a code at that byte, that the estimate puts at or before `wanted`.
  const auto lastAtMost = [&](std::size_t low, std::size_t high, const auto& pointOf) {
    while (low < high) {
      const std::size_t middle = low + (high - low + 1) / 2;
      if (rowsBefore(pointOf(middle)) <= wanted) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    return low;
  };
  const std::size_t line =
      lastAtMost(0, bytes.lineCount() - 1, [&](std::size_t at) { return TextPoint{bytes.lineStart(at), 0}; });
  const std::size_t byte =
      lastAtMost(bytes.lineStart(line), bytes.lineEnd(line), [](std::size_t at) { return TextPoint{at, 0}; });
  const std::size_t uncoded = lastAtMost(0, text_.uncodedAt(byte), [byte](std::size_t at) { return TextPoint{byte, at}; });
  return std::min(rowStart(rowOf(itemStart({byte, uncoded}))), lastPageTop_);
}

void TextView::updateScrollBar() {
  // In rows: an arrow moves one, the trough a page. The top of the last page
  // is found by laying out the rows that end the text; what lies above it is
  // estimated, since laying out a whole long text to count its rows would
  // cost what showing only the screen saves.
  Row row = rowOf(textEnd());
  for (std::size_t i = 1; i < rowsVisible(); ++i) {
    if (!previousRow(row)) break;
  }
  lastPageTop_ = rowStart(row);
  top_ = std::min(top_, lastPageTop_);
  settingScrollBar_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, 0);
  const std::uint64_t scale = rowsBefore(textEnd()) / INT32_MAX + 1;
  bar->setRange(0, lastPageTop_ == TextPoint{} ? 0 : std::max(1, static_cast<int>(rowsBefore(lastPageTop_) / scale)));
  bar->setSingleStep(1);
  bar->setPageStep(static_cast<int>(rowsVisible()));
  bar->setValue(scrollValueOf(top_));
  settingScrollBar_ = false;
}

int TextView::pageRows() const { return std::max(1, static_cast<int>(rowsVisible()) - 1); }

void TextView::scrollBarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      scrollRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      scrollRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      scrollRows(pageRows());
      break;
    case QAbstractSlider::SliderPageStepSub:
      scrollRows(-pageRows());
      break;
    default:
      return;  // a drag, or to the start or end: by the value
  }
  // The bar moves to where the rows went, not by its own step.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

}  // namespace sorv
