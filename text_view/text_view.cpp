#include "text_view/text_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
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
#include "text_view/text_view_accessible.h"

namespace sorv {
namespace {

constexpr qreal kMargin = 4;
// What a layout holds in place of a kept byte or a lone CR or LF: room for
// the box drawn over it, the byte's hex or the two letters of the control
// picture (␍ is C over R), drawn since few fonts have the control pictures.
constexpr char16_t kKeptByteRoom = u'\u3000';
// Laid out pieces kept at most; more are forgotten all at once.
constexpr std::size_t kMostLaidPieces = 1024;

bool lowSurrogateAt(const QString& text, int unit) {
  return unit > 0 && unit < text.size() && text.at(unit).isLowSurrogate();
}

// Lays out what lies between `from` and `to` of `text` as units of `shown`,
// the place of each unit (both of a surrogate pair the same) and `to` for
// the end into `places`, item by item as the item reader reads them. A kept
// byte or a lone CR or LF is one unit, `keptAs`, listed in `kept` if given,
// and so is each byte of a line break; a character without a code is
// itself, listed in `uncoded` if given.
void decodeUnits(const EditedText& text, TextPoint from, TextPoint to, char16_t keptAs, QString& shown,
                 std::vector<TextPoint>& places, std::vector<std::pair<int, unsigned char>>* kept,
                 std::vector<std::pair<int, int>>* uncoded) {
  shown.clear();
  places.clear();
  const std::size_t length = to.byte > from.byte ? to.byte - from.byte : 0;
  shown.reserve(static_cast<qsizetype>(length + 2));
  places.reserve(length + 3);
  const auto putKept = [&](TextPoint place, unsigned char byte) {
    if (kept != nullptr) kept->emplace_back(static_cast<int>(shown.size()), byte);
    shown += QChar(keptAs);
    places.push_back(place);
  };
  for (ItemReader reader(text, from); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    switch (item->kind) {
      case TextItem::Kind::Uncoded: {
        const bool pair = QChar::requiresSurrogates(item->codePoint);
        if (uncoded != nullptr) uncoded->emplace_back(static_cast<int>(shown.size()), pair ? 2 : 1);
        if (pair) {
          shown += QChar(QChar::highSurrogate(item->codePoint));
          shown += QChar(QChar::lowSurrogate(item->codePoint));
          places.push_back(item->start);
        } else {
          shown += QChar(static_cast<char16_t>(item->codePoint));
        }
        places.push_back(item->start);
        break;
      }
      case TextItem::Kind::Character:
        shown += QChar(static_cast<char16_t>(item->codePoint));
        places.push_back(item->start);
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        putKept(item->start, static_cast<unsigned char>(item->code));
        break;
      case TextItem::Kind::LineBreak:
        putKept(item->start, '\r');
        putKept({item->start.byte + 1, 0}, '\n');
        break;
    }
  }
  places.push_back(to);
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

const std::vector<std::uint32_t>& TextView::pieceStarts(std::size_t line) {
  static const std::vector<std::uint32_t> kWhole{0};
  const ChunkedText& bytes = text_.bytes();
  const std::size_t start = bytes.lineStart(line);
  const std::size_t length = bytes.lineEnd(line) - start;
  if (length <= kPieceBytes) return kWhole;
  const auto found = longLinePieces_.find(line);
  if (found != longLinePieces_.end()) return found->second;
  // Cut between items, which only a pass from the line's start finds; edits
  // then move the cuts instead of finding them again.
  const std::string line_bytes = bytes.bytes(start, start + length);
  // Reading starts afresh at a seam or a character without a code.
  const std::vector<std::size_t> restarts = text_.restartsBetween(start, start + length);
  auto restart = restarts.begin();
  // A cut makes a row end early there, so it goes after a space or other
  // byte below 0x40 (never part of a two-byte character) where one is near.
  std::vector<std::uint32_t> starts{0};
  std::size_t afterSpace = 0;
  for (std::size_t pos = 0; pos < line_bytes.size();) {
    if (pos - starts.back() >= kPieceBytes) {
      const std::size_t cut = afterSpace > starts.back() + kPieceBytes / 2 ? afterSpace : pos;
      starts.push_back(static_cast<std::uint32_t>(cut));
    }
    if (static_cast<unsigned char>(line_bytes[pos]) < 0x40 && line_bytes[pos] != '\r') afterSpace = pos + 1;
    while (restart != restarts.end() && *restart <= start + pos) ++restart;
    std::size_t length = characterLength(line_bytes, pos);
    if (length == 2 && restart != restarts.end() && *restart == start + pos + 1) length = 1;
    pos += length;
  }
  if (longLinePieces_.size() >= 8) longLinePieces_.clear();
  return longLinePieces_[line] = std::move(starts);
}

TextView::Laid& TextView::laidOut(std::size_t line, std::size_t piece) {
  const auto found = laid_.find({line, piece});
  if (found != laid_.end()) return *found->second;
  if (laid_.size() >= kMostLaidPieces) laid_.clear();

  const std::vector<std::uint32_t>& starts = pieceStarts(line);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  auto laid = std::make_unique<Laid>();
  const bool lastPiece = piece + 1 >= starts.size();
  laid->start = lineStart + starts[piece];
  laid->end = lastPiece ? text_.bytes().lineEnd(line) : lineStart + starts[piece + 1];
  // The characters without a code at a cut stand in the piece after it; those
  // at the line's end in its last piece.
  const TextPoint end{laid->end, lastPiece ? text_.uncodedAt(laid->end) : 0};

  QString shown;
  decodeUnits(text_, {laid->start, 0}, end, kKeptByteRoom, shown, laid->places, &laid->keptBytes, &laid->uncoded);

  laid->layout.setText(shown);
  laid->layout.setFont(font());
  if (!preedit_.isEmpty() && pieceOf(preeditPos_) == std::pair(line, piece)) {
    // Laid out with the preedit in it, so what follows the caret moves aside.
    laid->preeditAt = unitOf(*laid, preeditPos_);
    laid->preeditLength = static_cast<int>(preedit_.size());
    laid->layout.setPreeditArea(laid->preeditAt, preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    for (QTextLayout::FormatRange& format : formats) format.start += laid->preeditAt;
    laid->layout.setFormats(formats);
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
  const std::vector<std::uint32_t>& starts = pieceStarts(line);
  const std::size_t within = std::min(pos.byte, bytes.lineEnd(line)) - bytes.lineStart(line);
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
  const QRectF asked = event->rect();
  painter.fillRect(asked, palette().base());
  painter.setPen(palette().text().color());
  onScreen_.clear();
  top_ = std::min(top_, textEnd());
  Row row = rowOf(top_);
  top_ = rowStart(row);
  const TextPoint selFrom = std::min(caret_, anchor_);
  const TextPoint selTo = std::max(caret_, anchor_);
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.6);
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  for (bool more = true; more && y < viewport()->height();) {
    Laid& laid = laidOut(row.line, row.piece);
    const QPointF origin(kMargin, y);
    onScreen_.push_back({row.line, row.piece, y});
    if (y + laid.height < asked.top() || y > asked.bottom()) {
      y += laid.height;
      row.row = laid.layout.lineCount() - 1;
      more = nextRow(row);
      continue;
    }
    QList<QTextLayout::FormatRange> selection;
    const TextPoint start = laid.places.front();
    const TextPoint end = laid.places.back();
    if (selFrom < end && selTo > start) {
      QTextCharFormat format;
      format.setBackground(palette().highlight());
      format.setForeground(palette().highlightedText());
      const int from = toShown(laid, unitOf(laid, std::max(selFrom, start)));
      const int to = toShown(laid, selTo >= end ? static_cast<int>(laid.places.size()) - 1 : unitOf(laid, selTo));
      selection.append({from, to - from, format});
    }
    laid.layout.draw(&painter, origin, selection);
    // A character without a code is shown as itself, with a dotted line
    // under it: a save cannot write it.
    for (const auto& [textUnit, units] : laid.uncoded) {
      const int unit = toShown(laid, textUnit);
      const QTextLine at = laid.layout.lineForTextPosition(unit);
      const qreal left = origin.x() + at.cursorToX(unit);
      const qreal right = origin.x() + at.cursorToX(unit + units);
      const qreal under = y + at.y() + at.ascent() + std::max<qreal>(2, at.descent() / 2);
      painter.save();
      painter.setPen(QPen(QColor(0xC0, 0x40, 0x40), 1, Qt::DotLine));
      painter.drawLine(QPointF(std::min(left, right), under), QPointF(std::max(left, right), under));
      painter.restore();
    }
    for (const auto& [textUnit, byte] : laid.keptBytes) {
      const int unit = toShown(laid, textUnit);
      const QTextLine at = laid.layout.lineForTextPosition(unit);
      const qreal x = at.cursorToX(unit);
      const QRectF box(origin.x() + x + 1, y + at.y() + 2, at.cursorToX(unit + 1) - x - 2, at.height() - 4);
      painter.save();
      painter.fillRect(box, QColor(0xFF, 0xD8, 0xA8));
      painter.setPen(QColor(0xA0, 0x30, 0x00));
      painter.setFont(small);
      if (byte == '\r' || byte == '\n') {
        const QString letters = byte == '\r' ? QStringLiteral("CR") : QStringLiteral("LF");
        const qreal w = box.width() * 0.75;
        painter.drawText(QRectF(box.left(), box.top(), w, box.height() / 2), Qt::AlignCenter, letters.left(1));
        painter.drawText(QRectF(box.right() - w, box.center().y(), w, box.height() / 2), Qt::AlignCenter,
                         letters.right(1));
      } else {
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
      }
      painter.restore();
    }
    const bool lastPiece = row.piece + 1 == pieceCount(row.line);
    if (hasFocus() && caretShown_ && caret_ >= start && (caret_ < end || (caret_ == end && lastPiece))) {
      if (laid.preeditAt < 0) {
        laid.layout.drawCursor(&painter, origin, unitOf(laid, caret_), 2);
      } else if (preeditCursorShown_) {
        laid.layout.drawCursor(&painter, origin, laid.preeditAt + preeditCursor_, 2);
      }
    }
    y += laid.height;
    row.row = laid.layout.lineCount() - 1;
    more = nextRow(row);
  }
  paintDropCaret(painter);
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
  top_ = {static_cast<std::size_t>(verticalScrollBar()->value()), 0};
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::commitPreedit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (preedit_.isEmpty()) return;
  // The input method kept it: it becomes text here, and the input method
  // forgets it, so that it is not committed again elsewhere.
  QInputMethodEvent commit;
  commit.setCommitString(preedit_);
  inputMethodEvent(&commit);
  QGuiApplication::inputMethod()->reset();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  // The piece laid out with the old preedit goes; the commit is an edit of
  // the text without it.
  std::erase_if(laid_, [](const auto& entry) { return entry.second->preeditAt >= 0; });
  const bool composingStarts = preedit_.isEmpty() && !event->preeditString().isEmpty();
  preedit_.clear();
  if (composingStarts && event->commitString().isEmpty() && event->replacementLength() == 0 && hasSelection()) {
    // Composing over a selection replaces it, as typing does: it goes now,
    // and the commit to come is the same step.
    replace(std::min(caret_, anchor_), std::max(caret_, anchor_), {});
    erasedForComposing_ = changes_;
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    TextPoint from = std::min(caret_, anchor_);
    TextPoint to = std::max(caret_, anchor_);
    if (event->replacementStart() != 0 || event->replacementLength() > 0) {
      // Relative to the caret, in units of the surrounding text it was told.
      const Surrounding around = surrounding();
      const auto units = static_cast<qint64>(around.places.size()) - 1;
      const auto caretUnit = static_cast<qint64>(
          std::upper_bound(around.places.begin(), around.places.end(), caret_) - around.places.begin() - 1);
      const auto unitAt = [&](qint64 unit) {
        // Not inside a surrogate pair: its two units share one place.
        if (lowSurrogateAt(around.text, static_cast<int>(unit))) --unit;
        return around.places[static_cast<std::size_t>(unit)];
      };
      const qint64 first = std::clamp<qint64>(caretUnit + event->replacementStart(), 0, units);
      const qint64 last =
          std::clamp<qint64>(caretUnit + event->replacementStart() + event->replacementLength(), first, units);
      from = unitAt(first);
      to = std::max(from, unitAt(last));
    }
    const bool continues = erasedForComposing_ == changes_;
    replace(from, to, encodeInput(event->commitString()),
            continues ? EditHistory::Kind::Continued : EditHistory::Kind::Other);
  }
  if (event->preeditString().isEmpty()) erasedForComposing_.reset();
  preedit_ = event->preeditString();
  preeditPos_ = caret_;
  preeditCursor_ = static_cast<int>(preedit_.size());
  preeditCursorShown_ = true;
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid()) preeditFormats_.append({attribute.start, attribute.length, format});
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
      preeditCursorShown_ = attribute.length != 0;
    }
  }
  if (preeditFormats_.isEmpty() && !preedit_.isEmpty()) {
    // An input method that gives no format still shows what is not yet text.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    preeditFormats_.append({0, static_cast<int>(preedit_.size()), underlined});
  }
  if (!preedit_.isEmpty()) laid_.erase(pieceOf(preeditPos_));
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
  event->accept();
}

TextView::Surrounding TextView::surrounding() {
  const auto [line, piece] = pieceOf(caret_);
  const std::vector<std::uint32_t> starts = pieceStarts(line);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  Surrounding around;
  around.start = lineStart + starts[piece > 0 ? piece - 1 : 0];
  const bool toLineEnd = piece + 2 >= starts.size();
  around.end = toLineEnd ? text_.bytes().lineEnd(line) : lineStart + starts[piece + 2];
  // A kept byte or a lone CR or LF is no character the input method could
  // read; it still takes its one unit.
  decodeUnits(text_, {around.start, 0}, {around.end, toLineEnd ? text_.uncodedAt(around.end) : 0}, u'\uFFFD',
              around.text, around.places, nullptr, nullptr);
  return around;
}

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

void TextView::tellInputMethod(Qt::InputMethodQueries queries) {
  if (hasFocus()) QGuiApplication::inputMethod()->update(queries);
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  auto& self = const_cast<TextView&>(*this);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImFont:
      return font();
    case Qt::ImHints:
      return QVariant::fromValue(inputMethodHints() | Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
      return QVariant();  // no bound of the view's own
    case Qt::ImCursorRectangle: {
      // The caret inside the preedit while composing, so the candidates
      // open by what is being converted.
      const auto [line, piece] = self.pieceOf(caret_);
      const Laid& laid = self.laidOut(line, piece);
      const int shown = laid.preeditAt >= 0 ? laid.preeditAt + preeditCursor_ : toShown(laid, unitOf(laid, caret_));
      const std::optional<qreal> top = self.pieceTop(line, piece);
      if (!top) return QRect();
      const QTextLine at = laid.layout.lineForTextPosition(shown);
      const QRectF caret(kMargin + at.cursorToX(shown), *top + at.y(), 1, at.height());
      return caret.translated(viewport()->pos()).toAlignedRect();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: {
      const Surrounding around = self.surrounding();
      const auto unitAt = [&around](TextPoint pos) {
        pos = std::clamp(pos, around.places.front(), around.places.back());
        int unit = static_cast<int>(std::upper_bound(around.places.begin(), around.places.end(), pos) -
                                    around.places.begin() - 1);
        if (lowSurrogateAt(around.text, unit)) --unit;
        return unit;
      };
      const int caret = unitAt(caret_);
      const int anchor = unitAt(anchor_);
      switch (query) {
        case Qt::ImSurroundingText:
          return around.text;
        case Qt::ImCursorPosition:
          return caret;
        case Qt::ImAnchorPosition:
          return anchor;
        case Qt::ImCurrentSelection:
          return around.text.mid(std::min(caret, anchor), std::abs(caret - anchor));
        case Qt::ImTextBeforeCursor:
          return around.text.left(caret);
        default:
          return around.text.mid(caret);
      }
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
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
  const std::size_t within = from - text.lineStart(line);
  const std::vector<std::uint32_t>& startsBefore = pieceStarts(line);
  const std::size_t piecesBefore = startsBefore.size();
  const std::size_t edited =
      static_cast<std::size_t>(std::upper_bound(startsBefore.begin(), startsBefore.end(), within) -
                               startsBefore.begin()) - 1;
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
    const auto pieces = longLinePieces_.find(line);
    if (pieces != longLinePieces_.end()) {
      // The cuts past the edit move with it; a cut within erased bytes goes.
      std::vector<std::uint32_t>& starts = pieces->second;
      std::vector<std::uint32_t> moved;
      for (const std::uint32_t start : starts) {
        if (start <= within) {
          moved.push_back(start);
        } else if (start >= within + (to - from)) {
          moved.push_back(static_cast<std::uint32_t>(start - (to - from) + insertedBytes));
        }
      }
      moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
      starts = std::move(moved);
    }
    // The lines after it keep their numbers but move in the file.
    for (auto later = laid_.upper_bound({line, SIZE_MAX}); later != laid_.end(); ++later) {
      Laid& laid = *later->second;
      laid.start = laid.start - (to - from) + insertedBytes;
      laid.end = laid.end - (to - from) + insertedBytes;
      for (TextPoint& place : laid.places) place.byte = place.byte - (to - from) + insertedBytes;
    }
    if (pieceCount(line) == piecesBefore) {
      // Only the edited piece changed; those after it moved in the file.
      laid_.erase({line, edited});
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
  const int value = static_cast<int>(std::min<std::size_t>(pos.byte, INT32_MAX));
  if (pos == top_ && verticalScrollBar()->value() == value) return;
  top_ = pos;
  settingScrollBar_ = true;
  verticalScrollBar()->setValue(value);
  settingScrollBar_ = false;
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::updateScrollBar() {
  // By bytes: a position on the bar is a place in the file, found without
  // laying out anything above it.
  const ChunkedText& text = text_.bytes();
  const std::size_t size = std::min<std::size_t>(text.size(), INT32_MAX);
  const std::size_t perLine = std::max<std::size_t>(1, size / text.lineCount());
  settingScrollBar_ = true;
  verticalScrollBar()->setRange(0, static_cast<int>(size));
  verticalScrollBar()->setSingleStep(static_cast<int>(perLine));
  verticalScrollBar()->setPageStep(static_cast<int>(std::min<std::size_t>(perLine * rowsVisible(), INT32_MAX)));
  verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(top_.byte, INT32_MAX)));
  settingScrollBar_ = false;
}

}  // namespace sorv
