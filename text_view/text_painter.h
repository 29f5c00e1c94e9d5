// Draws the view's text as laid out: the pieces on screen with the selection
// (a selected line break as a selected cell), a mark under the characters
// without a code, the kept bytes as boxes
// with their hex, the caret and the caret of a drop. It reads no text and
// takes no events: the view says what stands where.
#pragma once

#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

namespace sorv {

// One laid out piece of a line, as the painter draws it.
struct PaintedPiece {
  const QTextLayout* layout = nullptr;
  QPointF origin;  // where the layout's top left stands on the viewport
  // The selection as positions of the layout, [selectedFrom, selectedTo);
  // none when they are equal.
  int selectedFrom = 0;
  int selectedTo = 0;
  // The kept bytes (unit, byte) and the characters without a code (unit,
  // units), in units of the piece's text without the preedit.
  const std::vector<std::pair<int, unsigned char>>* keptBytes = nullptr;
  const std::vector<std::pair<int, int>>* uncoded = nullptr;
  // While composing in this piece: the unit the preedit stands before and
  // its length, by which the layout's positions past it are shifted; -1
  // when not.
  int preeditAt = -1;
  int preeditLength = 0;
  // The layout position the caret is drawn at, when it is drawn here.
  std::optional<int> caret;
  // The line break after the piece is selected: drawn as a selected cell
  // after its last row's end, a space wide.
  bool breakSelected = false;
  // Drawn as a block over the character after it, while typing overwrites.
  bool blockCaret = false;

  // The layout's position of a unit of the piece's text.
  int shown(int unit) const { return preeditAt >= 0 && unit > preeditAt ? unit + preeditLength : unit; }
};

class TextPainter {
 public:
  // Paints on `painter` the part `asked` of the viewport, in `palette`'s
  // colours, with `font` the text's, whose smaller size writes a kept byte's hex.
  TextPainter(QPainter& painter, const QPalette& palette, const QFont& font, QRectF asked);

  // Fills what was asked with the base colour, under everything else.
  void background();
  // Whether a piece of `height` whose top is at `y` reaches into what was asked.
  bool reaches(qreal y, qreal height) const { return !(y + height < asked_.top() || y > asked_.bottom()); }
  void piece(const PaintedPiece& piece);
  // The caret where a drop would write, in the box `at` of the viewport
  // (the area the view repaints for it); nothing for an empty box.
  void dropCaret(QRect at);

 private:
  void selectedBreak(const PaintedPiece& piece);
  void uncodedMarks(const PaintedPiece& piece);
  void keptBytes(const PaintedPiece& piece);
  void blockCaret(const PaintedPiece& piece);

  QPainter& painter_;
  const QPalette& palette_;
  QFont small_;
  qreal spaceWidth_;
  QRectF asked_;
};

}  // namespace sorv
