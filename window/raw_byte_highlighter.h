// Marks the stand-ins of bytes that are no character, so that they stand out
// from the text and from a U+FFFD the user typed or pasted; a kept CR or LF
// is drawn as its symbol in the same colours.
#pragma once

#include <QSyntaxHighlighter>
#include <QChar>
#include <QTextCharFormat>

class QPainter;
class QRectF;

namespace sorv {

// The symbol drawn for the stand-in `unit` of a CR (U+240D) or LF (U+240A);
// null for any other unit.
QChar byteSymbol(char16_t unit);

class RawByteHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit RawByteHighlighter(QObject* parent);

  // Draws `symbol` in `box`, over the box that the font shows for a stand-in.
  void paintSymbol(QPainter& painter, const QRectF& box, QChar symbol) const;

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat standIn_;
};

}  // namespace sorv
