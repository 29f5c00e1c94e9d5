#include "window/prompt_label.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace sorv {

PromptLabel::PromptLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  setAutoFillBackground(false);  // the panel's colour shows through
}

int PromptLabel::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(layOut(width).height));
}

PromptLabel::Lines PromptLabel::layOut(qreal width) const {
  auto layout = std::make_unique<QTextLayout>(text(), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);

  // The ink of the whole text, from its baseline: a line's glyphs reach from
  // ink.top() above their baseline to ink.bottom() below it. Lines follow
  // each other one em apart, the spacing MS PGothic has.
  const QRectF ink = QFontMetricsF(font()).tightBoundingRect(text());
  const qreal pitch = QFontInfo(font()).pixelSize();
  qreal inkTop = 0;
  int lines = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    // A line is placed by its top, and its baseline lies ascent() below that.
    line.setPosition(QPointF(0, inkTop - ink.top() - line.ascent()));
    inkTop += pitch;
    ++lines;
  }
  layout->endLayout();
  return {std::move(layout), lines == 0 ? 0 : (lines - 1) * pitch + ink.height()};
}

void PromptLabel::paintEvent(QPaintEvent*) {
  const Lines lines = layOut(width());
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  // Centred from top to bottom, as a label's text is.
  lines.layout->draw(&painter, QPointF(0, (height() - lines.height) / 2));
}

}  // namespace sorv
