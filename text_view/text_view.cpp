#include "text_view/text_view.h"

#include <QApplication>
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
#include "text_model/neighbour_items.h"

namespace sorv {
namespace {

constexpr qreal kMargin = 4;
// What a layout holds in place of a kept byte or a lone CR or LF: room for
// the box drawn over it, the byte's hex or the two letters of the control
// picture (␍ is C over R), drawn since few fonts have the control pictures.
constexpr char16_t kKeptByteRoom = u'\u3000';
// Laid out pieces kept at most; more are forgotten all at once.
constexpr std::size_t kMostLaidPieces = 1024;

// Decodes `bytes` into `shown`, a unit for each character, and where each
// unit's bytes start (and one for the end) into `unitStarts`. A kept byte or a
// lone CR or LF is one unit, `keptAs`, and is listed in `kept` if given.
void decodeUnits(const std::string& bytes, char16_t keptAs, QString& shown, std::vector<std::uint32_t>& unitStarts,
                 std::vector<std::pair<int, unsigned char>>* kept) {
  std::u16string units(bytes.size(), u'\0');
  units.resize(decodeCp932Into(bytes, units).size);
  shown = QString(static_cast<qsizetype>(units.size()), Qt::Uninitialized);
  unitStarts.reserve(units.size() + 1);
  std::size_t byte = 0;
  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    unitStarts.push_back(static_cast<std::uint32_t>(byte));
    char16_t shownUnit = units[unit];
    if (isRawByteStandIn(shownUnit) || shownUnit == u'\r' || shownUnit == u'\n') {
      if (kept != nullptr) kept->emplace_back(static_cast<int>(unit), static_cast<unsigned char>(bytes[byte]));
      shownUnit = keptAs;
      byte += 1;
    } else {
      byte += characterLength(bytes, byte);
    }
    shown[static_cast<qsizetype>(unit)] = QChar(shownUnit);
  }
  unitStarts.push_back(static_cast<std::uint32_t>(byte));
}

// What in `bytes` forms no character, found a piece at a time so that a long
// text is never decoded whole. Pieces end after an LF, which is never part
// of a character, so none cuts a character or a CR LF.
UndecodableBytes undecodableBytesOf(std::string_view bytes) {
  constexpr std::size_t kPiece = 1 << 16;
  std::u16string units(kPiece, u'\0');
  UndecodableBytes found;
  std::size_t lines = 0;  // line ends before the piece: CR LF, lone CR or lone LF
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t to = bytes.size();
    if (to - from > kPiece) {
      const std::size_t lf = bytes.rfind('\n', from + kPiece - 1);
      to = lf != std::string_view::npos && lf >= from ? lf + 1 : from + kPiece;
      // No LF in a whole piece: cut between characters instead.
      if (to == from + kPiece) {
        std::size_t at = from;
        while (at + characterLength(bytes, at) <= from + kPiece) at += characterLength(bytes, at);
        to = at;
        if (bytes[to - 1] == '\r' && to < bytes.size() && bytes[to] == '\n') ++to;
      }
    }
    const std::string_view piece = bytes.substr(from, to - from);
    units.resize(std::max(units.size(), piece.size()));
    const DecodedSize decoded = decodeCp932Into(piece, units);
    if (decoded.undecodable.count > 0 && found.count == 0) found.firstLine = lines + decoded.undecodable.firstLine;
    found.count += decoded.undecodable.count;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '\n' || (piece[i] == '\r' && (i + 1 == piece.size() || piece[i + 1] != '\n'))) ++lines;
    }
    from = to;
  }
  return found;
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
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextView::setText(ChunkedText text) {
  text_ = std::move(text);
  caret_ = anchor_ = top_ = 0;
  laid_.clear();
  longLinePieces_.clear();
  updateScrollBar();
  viewport()->update();
  tellInputMethod();
}

std::string TextView::cp932Text() const { return text_.all(); }

UndecodableBytes TextView::setCp932Text(std::string_view text) {
  const UndecodableBytes undecodable = undecodableBytesOf(text);
  const bool same = sameBytes(text_, text);
  ChunkedText chunked;
  chunked.append(text);
  setText(std::move(chunked));
  if (!same) emit contentsChanged();
  return undecodable;
}

void TextView::setSelection(TextPoint anchor, TextPoint caret) {
  placeCaret(anchor.byte);
  const std::size_t from = caret_;
  placeCaret(caret.byte);
  anchor_ = from;
  viewport()->update();
  tellInputMethod();
}

QString TextView::textBetween(TextPoint from, TextPoint to) const {
  if (to.byte <= from.byte) return {};
  const std::string bytes = text_.bytes(from.byte, to.byte);
  QString shown;
  std::vector<std::uint32_t> unitStarts;
  decodeUnits(bytes, u'\uFFFD', shown, unitStarts, nullptr);
  // decodeUnits reads a CR LF as two lone bytes; here it is the line break.
  QString text;
  text.reserve(shown.size());
  for (qsizetype unit = 0; unit < shown.size(); ++unit) {
    const std::uint32_t at = unitStarts[static_cast<std::size_t>(unit)];
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      text += u'\n';
      ++unit;
    } else {
      text += shown[unit];
    }
  }
  return text;
}

void TextView::writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret) {
  QString lines = text;
  lines.replace(QChar(u'\u2029'), u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const std::optional<std::string> bytes = encodeTyped(lines);
  if (!bytes) return;
  const std::size_t caret = caret_;
  const std::size_t anchor = anchor_;
  replace(from.byte, std::max(from.byte, to.byte), *bytes);
  if (!keepCaret) return;
  const auto moved = [&](std::size_t pos) {
    if (pos <= from.byte) return pos;
    if (pos >= to.byte) return pos - (to.byte - from.byte) + bytes->size();
    return from.byte;
  };
  caret_ = moved(caret);
  anchor_ = moved(anchor);
  viewport()->update();
  tellInputMethod();
}

bool TextView::canUndo() const { return false; }
bool TextView::canRedo() const { return false; }
void TextView::undo() {}
void TextView::redo() {}

void TextView::placeCaret(std::size_t pos) {
  pos = std::min(pos, text_.size());
  // Back to where its character starts.
  const Row row = rowOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  moveCaret(posOf(laid, unitOf(laid, pos)), false);
}

int TextView::caretLineRows() {
  const std::size_t line = text_.lineOf(caret_);
  int rows = 0;
  for (std::size_t piece = 0; piece < pieceCount(line); ++piece) {
    const auto found = laid_.find({line, piece});
    rows += found == laid_.end() ? 1 : found->second->layout.lineCount();
  }
  return rows;
}

const std::vector<std::uint32_t>& TextView::pieceStarts(std::size_t line) {
  static const std::vector<std::uint32_t> kWhole{0};
  const std::size_t start = text_.lineStart(line);
  const std::size_t length = text_.lineEnd(line) - start;
  if (length <= kPieceBytes) return kWhole;
  const auto found = longLinePieces_.find(line);
  if (found != longLinePieces_.end()) return found->second;
  // Cut between characters, which only a pass from the line's start finds;
  // edits then move the cuts instead of finding them again.
  const std::string bytes = text_.bytes(start, start + length);
  // A cut makes a row end early there, so it goes after a space or other
  // byte below 0x40 (never part of a two-byte character) where one is near.
  std::vector<std::uint32_t> starts{0};
  std::size_t afterSpace = 0;
  for (std::size_t pos = 0; pos < bytes.size(); pos += characterLength(bytes, pos)) {
    if (pos - starts.back() >= kPieceBytes) {
      const std::size_t cut = afterSpace > starts.back() + kPieceBytes / 2 ? afterSpace : pos;
      starts.push_back(static_cast<std::uint32_t>(cut));
    }
    if (static_cast<unsigned char>(bytes[pos]) < 0x40 && bytes[pos] != '\r') afterSpace = pos + 1;
  }
  if (longLinePieces_.size() >= 8) longLinePieces_.clear();
  return longLinePieces_[line] = std::move(starts);
}

TextView::Laid& TextView::laidOut(std::size_t line, std::size_t piece) {
  const auto found = laid_.find({line, piece});
  if (found != laid_.end()) return *found->second;
  if (laid_.size() >= kMostLaidPieces) laid_.clear();

  const std::vector<std::uint32_t>& starts = pieceStarts(line);
  const std::size_t lineStart = text_.lineStart(line);
  auto laid = std::make_unique<Laid>();
  laid->start = lineStart + starts[piece];
  laid->end = piece + 1 < starts.size() ? lineStart + starts[piece + 1] : text_.lineEnd(line);
  const std::string bytes = text_.bytes(laid->start, laid->end);

  QString shown;
  decodeUnits(bytes, kKeptByteRoom, shown, laid->unitStarts, &laid->keptBytes);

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

int TextView::unitOf(const Laid& laid, std::size_t pos) const {
  const std::size_t within = pos - std::min(pos, laid.start);
  const auto after = std::upper_bound(laid.unitStarts.begin(), laid.unitStarts.end(), within);
  return static_cast<int>(std::max<std::ptrdiff_t>(0, after - laid.unitStarts.begin() - 1));
}

std::size_t TextView::posOf(const Laid& laid, int unit) const {
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(unit, 0)), 0, laid.unitStarts.size() - 1);
  return laid.start + laid.unitStarts[at];
}

int TextView::toShown(const Laid& laid, int unit) {
  return laid.preeditAt >= 0 && unit > laid.preeditAt ? unit + laid.preeditLength : unit;
}

int TextView::fromShown(const Laid& laid, int shown) {
  if (laid.preeditAt < 0 || shown <= laid.preeditAt) return shown;
  // A place inside the preedit is the caret's, before it.
  return std::max(laid.preeditAt, shown - laid.preeditLength);
}

std::pair<std::size_t, std::size_t> TextView::pieceOf(std::size_t pos) {
  const std::size_t line = text_.lineOf(pos);
  const std::vector<std::uint32_t>& starts = pieceStarts(line);
  const std::size_t within = std::min(pos, text_.lineEnd(line)) - text_.lineStart(line);
  return {line, static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), within) - starts.begin()) - 1};
}

TextView::Row TextView::rowOf(std::size_t pos) {
  Row row;
  std::tie(row.line, row.piece) = pieceOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  row.row = laid.layout.lineForTextPosition(toShown(laid, unitOf(laid, pos))).lineNumber();
  row.row = std::max(row.row, 0);
  return row;
}

std::size_t TextView::rowStart(const Row& row) {
  const Laid& laid = laidOut(row.line, row.piece);
  return posOf(laid, fromShown(laid, laid.layout.lineAt(row.row).textStart()));
}

bool TextView::nextRow(Row& row) {
  if (row.row + 1 < laidOut(row.line, row.piece).layout.lineCount()) {
    ++row.row;
  } else if (row.piece + 1 < pieceCount(row.line)) {
    row = {row.line, row.piece + 1, 0};
  } else if (row.line + 1 < text_.lineCount()) {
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

std::size_t TextView::itemBefore(std::size_t pos) {
  if (pos == 0) return 0;
  const std::size_t line = text_.lineOf(pos);
  if (pos == text_.lineStart(line)) return pos - 2;  // over the CR LF
  const Row row = rowOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  const int unit = unitOf(laid, pos);
  if (unit > 0) return posOf(laid, unit - 1);
  const Laid& before = laidOut(row.line, row.piece - 1);
  return posOf(before, static_cast<int>(before.unitStarts.size()) - 2);
}

std::size_t TextView::itemAfter(std::size_t pos) {
  if (pos >= text_.size()) return text_.size();
  const std::size_t line = text_.lineOf(pos);
  if (pos == text_.lineEnd(line)) return pos + 2;
  const Row row = rowOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  return posOf(laid, unitOf(laid, pos) + 1);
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
  if (top_ > text_.size()) top_ = text_.size();
  Row row = rowOf(top_);
  top_ = rowStart(row);
  const std::size_t selFrom = std::min(caret_, anchor_);
  const std::size_t selTo = std::max(caret_, anchor_);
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
    if (selFrom < laid.end && selTo > laid.start) {
      QTextCharFormat format;
      format.setBackground(palette().highlight());
      format.setForeground(palette().highlightedText());
      const int from = toShown(laid, unitOf(laid, std::max(selFrom, laid.start)));
      const int to = toShown(laid, selTo >= laid.end ? static_cast<int>(laid.unitStarts.size()) - 1 : unitOf(laid, selTo));
      selection.append({from, to - from, format});
    }
    laid.layout.draw(&painter, origin, selection);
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
    if (hasFocus() && caret_ >= laid.start && (caret_ < laid.end || (caret_ == laid.end && lastPiece))) {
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
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  laid_.clear();
  updateScrollBar();
  tellInputMethod(Qt::ImCursorRectangle);
}

std::size_t TextView::posAt(QPointF point) {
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
  return laidOut(line, piece).end;
}

void TextView::keyPressEvent(QKeyEvent* event) {
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const std::size_t from = std::min(caret_, anchor_);
  const std::size_t to = std::max(caret_, anchor_);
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
      moveCaret(control ? 0 : rowStart(rowOf(caret_)), select);
      return;
    case Qt::Key_End: {
      if (control) {
        moveCaret(text_.size(), select);
        return;
      }
      const Row row = rowOf(caret_);
      const Laid& laid = laidOut(row.line, row.piece);
      const QTextLine at = laid.layout.lineAt(row.row);
      const bool lastRow = row.row + 1 == laid.layout.lineCount() && row.piece + 1 == pieceCount(row.line);
      const std::size_t end = posOf(laid, fromShown(laid, at.textStart() + at.textLength()));
      moveCaret(lastRow ? end : itemBefore(end), select);
      return;
    }
    case Qt::Key_Backspace:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ > 0) {
        replace(itemBefore(caret_), caret_, {});
      }
      return;
    case Qt::Key_Delete:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ < text_.size()) {
        replace(caret_, itemAfter(caret_), {});
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      replace(from, to, "\r\n");
      return;
    default:
      break;
  }
  if (control && event->key() == Qt::Key_A) {
    anchor_ = 0;
    moveCaret(text_.size(), true);
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && !control && (typed.front() >= u' ' || typed.front() == u'\t')) {
    typeText(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click ends composing where it was, as the text it has become.
  if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
  moveCaret(posAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) moveCaret(posAt(event->position()), true);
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
  top_ = static_cast<std::size_t>(verticalScrollBar()->value());
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  // The piece laid out with the old preedit goes; the commit is an edit of
  // the text without it.
  std::erase_if(laid_, [](const auto& entry) { return entry.second->preeditAt >= 0; });
  preedit_.clear();
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    std::size_t from = std::min(caret_, anchor_);
    std::size_t to = std::max(caret_, anchor_);
    if (event->replacementStart() != 0 || event->replacementLength() > 0) {
      // Relative to the caret, in units of the surrounding text it was told.
      const Surrounding around = surrounding();
      const auto units = static_cast<qint64>(around.unitStarts.size()) - 1;
      const auto caretUnit = static_cast<qint64>(
          std::upper_bound(around.unitStarts.begin(), around.unitStarts.end(), caret_ - around.start) -
          around.unitStarts.begin() - 1);
      const qint64 first = std::clamp<qint64>(caretUnit + event->replacementStart(), 0, units);
      const qint64 last =
          std::clamp<qint64>(caretUnit + event->replacementStart() + event->replacementLength(), first, units);
      from = around.start + around.unitStarts[static_cast<std::size_t>(first)];
      to = around.start + around.unitStarts[static_cast<std::size_t>(last)];
    }
    if (const std::optional<std::string> bytes = encodeTyped(event->commitString())) replace(from, to, *bytes);
  }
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
  const std::size_t lineStart = text_.lineStart(line);
  Surrounding around;
  around.start = lineStart + starts[piece > 0 ? piece - 1 : 0];
  around.end = piece + 2 < starts.size() ? lineStart + starts[piece + 2] : text_.lineEnd(line);
  // A kept byte or a lone CR or LF is no character the input method could
  // read; it still takes its one unit.
  decodeUnits(text_.bytes(around.start, around.end), u'\uFFFD', around.text, around.unitStarts, nullptr);
  return around;
}

std::optional<qreal> TextView::pieceTop(std::size_t line, std::size_t piece) {
  Row row = rowOf(std::min(top_, text_.size()));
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
      const auto unitAt = [&around](std::size_t pos) {
        pos = std::clamp(pos, around.start, around.end) - around.start;
        return static_cast<int>(std::upper_bound(around.unitStarts.begin(), around.unitStarts.end(), pos) -
                                around.unitStarts.begin() - 1);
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

std::optional<std::string> TextView::encodeTyped(const QString& typed) {
  std::string bytes;
  try {
    // Every way text brings a line break (an input method may commit a lone
    // CR or a paragraph separator) is one CR LF, never a kept CR.
    QString text = typed;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QChar(u'\u2028'), u'\n')
        .replace(QChar(u'\u2029'), u'\n');
    const std::u16string units = text.toStdU16String();
    std::size_t from = 0;
    for (std::size_t lf = units.find(u'\n'); ; lf = units.find(u'\n', from)) {
      bytes += encodeCp932(std::u16string_view(units).substr(from, lf - from), RawBytes::Refuse);
      if (lf == std::u16string::npos) break;
      bytes += "\r\n";
      from = lf + 1;
    }
  } catch (const UnencodableCharacter&) {
    // Kept in a list beside the chunk in the real thing (see the notes); the
    // spike refuses it where it is typed.
    QApplication::beep();
    return std::nullopt;
  }
  return bytes;
}

void TextView::typeText(const QString& typed) {
  if (const std::optional<std::string> bytes = encodeTyped(typed)) {
    replace(std::min(caret_, anchor_), std::max(caret_, anchor_), *bytes);
  }
}

void TextView::replace(std::size_t from, std::size_t to, const std::string& bytes) {
  // An edit that would make the items beside it read otherwise (a kept lead
  // byte joining the byte after it, a lone CR and LF becoming a line break)
  // is refused where it is made, instead of at the save.
  const std::size_t before = itemBefore(from);
  const std::size_t after = itemAfter(to);
  if (!keepsNeighbourItems(text_.bytes(before, from), bytes, text_.bytes(to, after))) {
    QApplication::beep();
    return;
  }
  const std::size_t linesBefore = text_.lineCount();
  const std::size_t line = text_.lineOf(from);
  const bool oneLine = text_.lineOf(to) == line && bytes.find("\r\n") == std::string::npos;
  const std::size_t within = from - text_.lineStart(line);
  const std::vector<std::uint32_t>& startsBefore = pieceStarts(line);
  const std::size_t piecesBefore = startsBefore.size();
  const std::size_t edited =
      static_cast<std::size_t>(std::upper_bound(startsBefore.begin(), startsBefore.end(), within) -
                               startsBefore.begin()) - 1;
  const auto laidBefore = laid_.find({line, edited});
  const qreal heightBefore = laidBefore == laid_.end() ? -1 : laidBefore->second->height;
  const std::size_t topBefore = top_;

  text_.erase(from, to);
  text_.insert(from, bytes);

  const bool linesMoved = !oneLine || text_.lineCount() != linesBefore;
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
          moved.push_back(static_cast<std::uint32_t>(start - (to - from) + bytes.size()));
        }
      }
      moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
      starts = std::move(moved);
    }
    // The lines after it keep their numbers but move in the file.
    for (auto later = laid_.upper_bound({line, SIZE_MAX}); later != laid_.end(); ++later) {
      later->second->start = later->second->start - (to - from) + bytes.size();
      later->second->end = later->second->end - (to - from) + bytes.size();
    }
    if (pieceCount(line) == piecesBefore) {
      // Only the edited piece changed; those after it moved in the file.
      laid_.erase({line, edited});
      for (std::size_t piece = edited + 1; piece < piecesBefore; ++piece) {
        const auto later = laid_.find({line, piece});
        if (later == laid_.end()) continue;
        later->second->start = later->second->start - (to - from) + bytes.size();
        later->second->end = later->second->end - (to - from) + bytes.size();
      }
      sameRows = heightBefore >= 0 && laidOut(line, edited).height == heightBefore;
    } else {
      std::erase_if(laid_, [line](const auto& entry) { return entry.first.first == line; });
    }
  }
  if (top_ > from) top_ = from;
  caret_ = anchor_ = from + bytes.size();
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
  emit contentsChanged();
}

void TextView::moveCaret(std::size_t pos, bool select) {
  caret_ = std::min(pos, text_.size());
  if (!select) anchor_ = caret_;
  goalX_ = -1;
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
}

void TextView::ensureCaretVisible() {
  top_ = rowStart(rowOf(std::min(top_, text_.size())));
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

void TextView::setTop(std::size_t pos) {
  if (pos == top_ && verticalScrollBar()->value() == static_cast<int>(std::min<std::size_t>(pos, INT32_MAX))) return;
  top_ = pos;
  settingScrollBar_ = true;
  verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(pos, INT32_MAX)));
  settingScrollBar_ = false;
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::updateScrollBar() {
  // By bytes: a position on the bar is a place in the file, found without
  // laying out anything above it.
  const std::size_t size = std::min<std::size_t>(text_.size(), INT32_MAX);
  const std::size_t perLine = std::max<std::size_t>(1, size / text_.lineCount());
  settingScrollBar_ = true;
  verticalScrollBar()->setRange(0, static_cast<int>(size));
  verticalScrollBar()->setSingleStep(static_cast<int>(perLine));
  verticalScrollBar()->setPageStep(static_cast<int>(std::min<std::size_t>(perLine * rowsVisible(), INT32_MAX)));
  verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(top_, INT32_MAX)));
  settingScrollBar_ = false;
}

}  // namespace sorv
