#include "text_area/raw_byte_highlighter.h"

#include "codec/cp932_codec.h"

namespace sorv {

RawByteHighlighter::RawByteHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  // No font has a glyph for the stand-ins, so each shows as the font's empty
  // box; the colours make that box read as "a byte of the file" at a glance.
  standIn_.setBackground(QColor(0xFF, 0xD8, 0xA8));
  standIn_.setForeground(QColor(0xA0, 0x30, 0x00));
  standIn_.setFontUnderline(true);
  standIn_.setUnderlineColor(QColor(0xA0, 0x30, 0x00));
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
