// Marks the stand-ins of bytes that are no character, so that they stand out
// from the text and from a U+FFFD the user typed or pasted.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace sorv {

class RawByteHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit RawByteHighlighter(QObject* parent);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat standIn_;
};

}  // namespace sorv
