// Where the view shows a place, for assistive technology: answered from the
// layouts of the pieces on screen only; and the rows on screen around a
// place, laid out when asked.
#include <QRectF>
#include <QTextLine>
#include <algorithm>

#include "text_view/text_view.h"

namespace sorv {
namespace {

// The margin text_view.cpp draws the pieces at, left of the text.
constexpr qreal kTextMargin = 4;

}  // namespace

QRect TextView::itemRect(TextPoint at) {
  const auto [line, piece] = pieceOf(std::min(at, textEnd()));
  const std::optional<qreal> top = pieceTop(line, piece);
  if (!top) return {};
  const Laid& laid = laidOut(line, piece);
  const int unit = toShown(laid, unitOf(laid, at));
  const QTextLine row = laid.layout.lineForTextPosition(unit);
  if (!row.isValid()) return {};
  const qreal left = row.cursorToX(unit);
  qreal right = left + 1;
  // As wide as the item, when it ends on the row it starts on.
  if (unit < row.textStart() + row.textLength()) right = std::max(right, row.cursorToX(unit + 1));
  const QRect box = QRectF(kTextMargin + left, *top + row.y(), right - left, row.height()).toAlignedRect();
  return box.intersects(viewport()->rect()) ? box : QRect();
}

std::optional<std::pair<TextPoint, TextPoint>> TextView::rowNear(TextPoint at, int step) {
  Row row = rowOf(std::min(at, textEnd()));
  for (; step < 0; ++step) {
    if (!previousRow(row)) return std::nullopt;
  }
  for (; step > 0; --step) {
    if (!nextRow(row)) return std::nullopt;
  }
  const TextPoint start = rowStart(row);
  Row next = row;
  return std::pair(start, nextRow(next) ? rowStart(next) : textEnd());
}

void TextView::showPoint(TextPoint at) {
  const QRect box = itemRect(at);
  if (!box.isEmpty() && viewport()->rect().contains(box)) return;
  setTop(rowStart(rowOf(std::min(at, textEnd()))));
}

}  // namespace sorv
