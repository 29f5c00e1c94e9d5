#include "raw_byte_highlighter.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <QRectF>

#include "cp932_codec.h"

namespace sorv {

QChar byteSymbol(char16_t unit) {
  if (unit == kRawByteStandIn + u'\r') return QChar(u'\u240D');
  if (unit == kRawByteStandIn + u'\n') return QChar(u'\u240A');
  return {};
}

namespace {

// The two letters a control picture shows, the first above the second: ␍ is
// C over R. Drawn as letters, since few fonts have the control pictures and
// the font's empty box would show in their place.
QString lettersOf(QChar symbol) {
  return symbol == QChar(u'\u240D') ? QStringLiteral("CR") : QStringLiteral("LF");
}

}  // namespace

RawByteHighlighter::RawByteHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  // No font has a glyph for the stand-ins, so each shows as the font's empty
  // box; the colours make that box read as "a byte of the file" at a glance.
  standIn_.setBackground(QColor(0xFF, 0xD8, 0xA8));
  standIn_.setForeground(QColor(0xA0, 0x30, 0x00));
  standIn_.setFontUnderline(true);
  standIn_.setUnderlineColor(QColor(0xA0, 0x30, 0x00));
}

void RawByteHighlighter::paintSymbol(QPainter& painter, const QRectF& box, QChar symbol) const {
  painter.save();
  painter.fillRect(box, standIn_.background());
  painter.setPen(standIn_.foreground().color());
  QFont small = painter.font();
  small.setPixelSize(std::max(4, static_cast<int>(box.height() * 0.45)));
  painter.setFont(small);
  const QString letters = lettersOf(symbol);
  const QRectF top(box.left(), box.top(), box.width() * 0.75, box.height() / 2);
  const QRectF bottom(box.left() + box.width() * 0.25, box.center().y(), box.width() * 0.75, box.height() / 2);
  painter.drawText(top, Qt::AlignCenter, letters.left(1));
  painter.drawText(bottom, Qt::AlignCenter, letters.right(1));
  painter.restore();
}

void RawByteHighlighter::highlightBlock(const QString& text) {
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < text.size();) {
    if (!isRawByteStandIn(units[i])) {
      ++i;
      continue;
    }
    qsizetype end = i + 1;
    while (end < text.size() && isRawByteStandIn(units[end])) ++end;
    setFormat(static_cast<int>(i), static_cast<int>(end - i), standIn_);
    i = end;
  }
}

}  // namespace sorv
