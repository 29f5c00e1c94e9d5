#include "text_view/text_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>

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
}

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

  std::u16string units(bytes.size(), u'\0');
  units.resize(decodeCp932Into(bytes, units).size);
  QString shown(static_cast<qsizetype>(units.size()), Qt::Uninitialized);
  laid->unitStarts.reserve(units.size() + 1);
  std::size_t byte = 0;
  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    laid->unitStarts.push_back(static_cast<std::uint32_t>(byte));
    char16_t shownUnit = units[unit];
    if (isRawByteStandIn(shownUnit) || shownUnit == u'\r' || shownUnit == u'\n') {
      laid->keptBytes.emplace_back(static_cast<int>(unit), static_cast<unsigned char>(bytes[byte]));
      shownUnit = kKeptByteRoom;
      byte += 1;
    } else {
      byte += characterLength(bytes, byte);
    }
    shown[static_cast<qsizetype>(unit)] = QChar(shownUnit);
  }
  laid->unitStarts.push_back(static_cast<std::uint32_t>(byte));

  laid->layout.setText(shown);
  laid->layout.setFont(font());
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

TextView::Row TextView::rowOf(std::size_t pos) {
  Row row;
  row.line = text_.lineOf(pos);
  const std::vector<std::uint32_t>& starts = pieceStarts(row.line);
  const std::size_t within = std::min(pos, text_.lineEnd(row.line)) - text_.lineStart(row.line);
  row.piece = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), within) - starts.begin()) - 1;
  const Laid& laid = laidOut(row.line, row.piece);
  row.row = laid.layout.lineForTextPosition(unitOf(laid, pos)).lineNumber();
  row.row = std::max(row.row, 0);
  return row;
}

std::size_t TextView::rowStart(const Row& row) {
  const Laid& laid = laidOut(row.line, row.piece);
  return posOf(laid, laid.layout.lineAt(row.row).textStart());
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
      const int from = unitOf(laid, std::max(selFrom, laid.start));
      const int to = selTo >= laid.end ? laid.layout.text().size() : unitOf(laid, selTo);
      selection.append({from, to - from, format});
    }
    laid.layout.draw(&painter, origin, selection);
    for (const auto& [unit, byte] : laid.keptBytes) {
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
      laid.layout.drawCursor(&painter, origin, unitOf(laid, caret_), 2);
      if (!preedit_.isEmpty()) {
        const QTextLine at = laid.layout.lineForTextPosition(unitOf(laid, caret_));
        QFont underlined = font();
        underlined.setUnderline(true);
        painter.save();
        painter.setFont(underlined);
        painter.drawText(QPointF(origin.x() + at.cursorToX(unitOf(laid, caret_)), y + at.y() + at.ascent()),
                         preedit_);
        painter.restore();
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
}

std::size_t TextView::posAt(QPointF point) {
  if (onScreen_.empty()) return top_;
  for (const auto& [line, piece, y] : onScreen_) {
    const Laid& laid = laidOut(line, piece);
    if (point.y() >= y + laid.height) continue;
    for (int i = 0; i < laid.layout.lineCount(); ++i) {
      const QTextLine row = laid.layout.lineAt(i);
      if (point.y() < y + row.y() + row.height() || i + 1 == laid.layout.lineCount()) {
        return posOf(laid, row.xToCursor(point.x() - kMargin));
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
    if (goalX_ < 0) goalX_ = laid.layout.lineForTextPosition(unitOf(laid, caret_)).cursorToX(unitOf(laid, caret_));
    for (int i = 0; i < std::abs(rows); ++i) {
      if (!(rows < 0 ? previousRow(row) : nextRow(row))) break;
    }
    const Laid& target = laidOut(row.line, row.piece);
    const qreal goal = goalX_;
    moveCaret(posOf(target, target.layout.lineAt(row.row).xToCursor(goal)), select);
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
      const std::size_t end = posOf(laid, at.textStart() + at.textLength());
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
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) typeText(event->commitString());
  preedit_ = event->preeditString();
  viewport()->update();
  event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  auto& self = const_cast<TextView&>(*this);
  const Row row = self.rowOf(caret_);
  const Laid& laid = self.laidOut(row.line, row.piece);
  const int unit = unitOf(laid, caret_);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      for (const auto& [line, piece, y] : onScreen_) {
        if (line != row.line || piece != row.piece) continue;
        const QTextLine at = laid.layout.lineForTextPosition(unit);
        return QRectF(kMargin + at.cursorToX(unit), y + at.y(), 1, at.height()).toRect();
      }
      return QRect();
    }
    case Qt::ImSurroundingText:
      return laid.layout.text();
    case Qt::ImCursorPosition:
      return unit;
    case Qt::ImAnchorPosition:
      return unitOf(laid, std::clamp(anchor_, laid.start, laid.end));
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TextView::typeText(const QString& typed) {
  std::string bytes;
  try {
    QString text = typed;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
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
    return;
  }
  replace(std::min(caret_, anchor_), std::max(caret_, anchor_), bytes);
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
  emit textEdited();
}

void TextView::moveCaret(std::size_t pos, bool select) {
  caret_ = std::min(pos, text_.size());
  if (!select) anchor_ = caret_;
  goalX_ = -1;
  ensureCaretVisible();
  viewport()->update();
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
