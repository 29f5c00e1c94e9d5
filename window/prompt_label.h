// Label1: a word-wrapped, transparent label whose lines lie one em apart.
#pragma once

#include <QLabel>
#include <memory>

class QTextLayout;

namespace sorv {

// The face that stands in for MS PGothic spaces its lines 1.08 em apart, so
// the two lines of the key prompt would need 36 px of their 33 px box. This
// label spaces them one em apart, as MS PGothic does, and measures the text
// by its ink, from the top of the first line's glyphs to the bottom of the
// last line's: 33 px for the prompt, which is then whole and unchanged.
class PromptLabel : public QLabel {
  Q_OBJECT

 public:
  explicit PromptLabel(QWidget* parent);

  bool hasHeightForWidth() const override { return true; }
  // The height the wrapped text's ink needs at `width`.
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Lines {
    std::unique_ptr<QTextLayout> layout;
    qreal height;
  };
  Lines layOut(qreal width) const;
};

}  // namespace sorv
