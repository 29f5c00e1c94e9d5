#include "text_view/text_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>

namespace sorv {
namespace {

// The dotted line under a character without a code: a save cannot write it.
const QColor kUncodedMark(0xC0, 0x40, 0x40);
// The shortest mark, for one that takes no room (a combining mark, a
// zero-width space): drawn solid, as a dotted line this short may show a
// single dot or none.
constexpr qreal kShortestMark = 4;
// A kept byte's box and the hex or the control picture's letters in it.
const QColor kKeptByteBox(0xFF, 0xD8, 0xA8);
const QColor kKeptByteInk(0xA0, 0x30, 0x00);

}  // namespace

TextPainter::TextPainter(QPainter& painter, const QPalette& palette, const QFont& font, QRectF asked)
    : painter_(painter), palette_(palette), small_(font), spaceWidth_(QFontMetricsF(font).horizontalAdvance(u' ')),
      asked_(asked) {
  small_.setPointSizeF(font.pointSizeF() * 0.6);
}

void TextPainter::background() {
  painter_.fillRect(asked_, palette_.base());
  // The caret is drawn in the pen's colour.
  painter_.setPen(palette_.text().color());
}

void TextPainter::piece(const PaintedPiece& piece) {
  QList<QTextLayout::FormatRange> selection;
  if (piece.selectedFrom != piece.selectedTo) {
    QTextCharFormat format;
    format.setBackground(palette_.highlight());
    format.setForeground(palette_.highlightedText());
    selection.append({piece.selectedFrom, piece.selectedTo - piece.selectedFrom, format});
  }
  piece.layout->draw(&painter_, piece.origin, selection);
  if (piece.breakSelected) selectedBreak(piece);
  uncodedMarks(piece);
  keptBytes(piece);
  if (piece.caret && piece.blockCaret) {
    blockCaret(piece);
  } else if (piece.caret) {
    piece.layout->drawCursor(&painter_, piece.origin, *piece.caret, 2);
  }
}

void TextPainter::blockCaret(const PaintedPiece& piece) {
  const QTextLayout& layout = *piece.layout;
  const int at = *piece.caret;
  const QTextLine row = layout.lineForTextPosition(at);
  if (!row.isValid()) return;
  const qreal x = row.cursorToX(at);
  // As wide as the character it stands on; at a row's end, as an average
  // character, for there is none.
  qreal width = QFontMetricsF(layout.font()).averageCharWidth();
  const int next = layout.nextCursorPosition(at);
  if (next > at && next <= row.textStart() + row.textLength()) {
    const qreal nextX = row.cursorToX(next);
    if (nextX > x) width = nextX - x;
  }
  // Inverted, so that the character under it stays readable.
  painter_.save();
  painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter_.fillRect(QRectF(piece.origin.x() + x, piece.origin.y() + row.y(), width, row.height()), Qt::black);
  painter_.restore();
}

void TextPainter::selectedBreak(const PaintedPiece& piece) {
  // As Qt's and GTK's editors show it, so that a selection over empty lines
  // or up to a line's end shows what it holds.
  const QTextLine last = piece.layout->lineAt(piece.layout->lineCount() - 1);
  if (!last.isValid()) return;
  const qreal x = last.cursorToX(last.textStart() + last.textLength());
  painter_.fillRect(QRectF(piece.origin.x() + x, piece.origin.y() + last.y(), spaceWidth_, last.height()),
                    palette_.highlight());
}

void TextPainter::uncodedMarks(const PaintedPiece& piece) {
  // One line a row for a run of them, on the rows asked for only: each place
  // on a row costs a pass over the piece's text, so a line for each of
  // thousands would cost their square.
  const QTextLayout& layout = *piece.layout;
  const std::vector<std::pair<int, int>>& uncoded = *piece.uncoded;
  const qreal y = piece.origin.y();
  painter_.save();
  painter_.setPen(QPen(kUncodedMark, 1, Qt::DotLine));
  for (std::size_t run = 0; run < uncoded.size();) {
    std::size_t last = run;
    // A run ends where the preedit stands in it.
    while (last + 1 < uncoded.size() && uncoded[last + 1].first == uncoded[last].first + uncoded[last].second &&
           uncoded[last + 1].first != piece.preeditAt) {
      ++last;
    }
    const int first = piece.shown(uncoded[run].first);
    const int end = piece.shown(uncoded[last].first) + uncoded[last].second;
    run = last + 1;
    for (int row = layout.lineForTextPosition(first).lineNumber(); row >= 0 && row < layout.lineCount(); ++row) {
      const QTextLine at = layout.lineAt(row);
      if (at.textStart() >= end) break;
      if (y + at.y() > asked_.bottom() || y + at.y() + at.height() < asked_.top()) continue;
      const qreal x1 = piece.origin.x() + at.cursorToX(std::max(first, at.textStart()));
      const qreal x2 = piece.origin.x() + at.cursorToX(std::min(end, at.textStart() + at.textLength()));
      qreal left = std::min(x1, x2);
      qreal right = std::max(x1, x2);
      const qreal under = y + at.y() + at.ascent() + std::max<qreal>(2, at.descent() / 2);
      if (right - left < kShortestMark) {
        const qreal middle = (left + right) / 2;
        left = middle - kShortestMark / 2;
        right = middle + kShortestMark / 2;
        painter_.save();
        painter_.setPen(QPen(kUncodedMark, 1, Qt::SolidLine));
        painter_.drawLine(QPointF(left, under), QPointF(right, under));
        painter_.restore();
        continue;
      }
      painter_.drawLine(QPointF(left, under), QPointF(right, under));
    }
  }
  painter_.restore();
}

void TextPainter::keptBytes(const PaintedPiece& piece) {
  const QTextLayout& layout = *piece.layout;
  for (const auto& [textUnit, byte] : *piece.keptBytes) {
    const int unit = piece.shown(textUnit);
    const QTextLine at = layout.lineForTextPosition(unit);
    const qreal x = at.cursorToX(unit);
    const QRectF box(piece.origin.x() + x + 1, piece.origin.y() + at.y() + 2, at.cursorToX(unit + 1) - x - 2,
                     at.height() - 4);
    painter_.save();
    painter_.fillRect(box, kKeptByteBox);
    painter_.setPen(kKeptByteInk);
    painter_.setFont(small_);
    if (byte == '\r' || byte == '\n') {
      // Few fonts have the control pictures: the two letters, one over the other.
      const QString letters = byte == '\r' ? QStringLiteral("CR") : QStringLiteral("LF");
      const qreal w = box.width() * 0.75;
      painter_.drawText(QRectF(box.left(), box.top(), w, box.height() / 2), Qt::AlignCenter, letters.left(1));
      painter_.drawText(QRectF(box.right() - w, box.center().y(), w, box.height() / 2), Qt::AlignCenter,
                        letters.right(1));
    } else {
      painter_.drawRect(box);
      painter_.drawText(box, Qt::AlignCenter, QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
    }
    painter_.restore();
  }
}

void TextPainter::dropCaret(QRect at) {
  if (at.isValid()) painter_.fillRect(QRect(at.left() + 2, at.top(), 2, at.height()), palette_.text());
}

}  // namespace sorv
