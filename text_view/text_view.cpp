#include "text_view/text_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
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
  // Decodes the stretch asked for (a piece, the end of one), not a whole block.
  for (ItemReader reader(text, from, length + 1); reader.position() < to;) {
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
  if (const std::optional<TextDocument::StepChange> change = document_.stepChange(undo)) {
    // As one edit forward or back would be made (a run of Backspaces is
    // one): the layout follows a piece at a time.
    changeText(change->from, change->goneTo, change->madeTo, change->madeBreaks, apply);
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
    // under it: a save cannot write it. One line a row for a run of them, on
    // the rows asked for only: each place on a row costs a pass over the
    // piece's text, so a line for each of thousands would cost their square.
    painter.save();
    painter.setPen(QPen(QColor(0xC0, 0x40, 0x40), 1, Qt::DotLine));
    for (std::size_t run = 0; run < laid.uncoded.size();) {
      std::size_t last = run;
      while (last + 1 < laid.uncoded.size() &&
             laid.uncoded[last + 1].first == laid.uncoded[last].first + laid.uncoded[last].second &&
             laid.uncoded[last + 1].first != laid.preeditAt) {
        ++last;
      }
      const int first = toShown(laid, laid.uncoded[run].first);
      const int end = toShown(laid, laid.uncoded[last].first) + laid.uncoded[last].second;
      run = last + 1;
      for (int row = laid.layout.lineForTextPosition(first).lineNumber(); row >= 0 && row < laid.layout.lineCount();
           ++row) {
        const QTextLine at = laid.layout.lineAt(row);
        if (at.textStart() >= end) break;
        if (y + at.y() > asked.bottom() || y + at.y() + at.height() < asked.top()) continue;
        const qreal left = origin.x() + at.cursorToX(std::max(first, at.textStart()));
        const qreal right = origin.x() + at.cursorToX(std::min(end, at.textStart() + at.textLength()));
        const qreal under = y + at.y() + at.ascent() + std::max<qreal>(2, at.descent() / 2);
        painter.drawLine(QPointF(std::min(left, right), under), QPointF(std::max(left, right), under));
      }
    }
    painter.restore();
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
  top_ = placeAtScrollValue(verticalScrollBar()->value());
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
  const std::vector<TextPoint> starts = pieceStarts(line);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  Surrounding around;
  const TextPoint first = starts[piece > 0 ? piece - 1 : 0];
  around.start = lineStart + first.byte;
  const bool toLineEnd = piece + 2 >= starts.size();
  around.end = toLineEnd ? text_.bytes().lineEnd(line) : lineStart + starts[piece + 2].byte;
  const std::size_t endUncoded = toLineEnd ? text_.uncodedAt(around.end) : starts[piece + 2].uncoded;
  // A kept byte or a lone CR or LF is no character the input method could
  // read; it still takes its one unit.
  decodeUnits(text_, {around.start, first.uncoded}, {around.end, endUncoded}, u'\uFFFD', around.text,
              around.places, nullptr, nullptr);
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
