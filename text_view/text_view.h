// A text view of our own: it shows and edits a ChunkedText, laying out with
// QTextLayout only the lines on screen, so what it costs follows the screen,
// not the file.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/undecodable_bytes.h"
#include "text_model/chunked_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

class TextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TextView(QWidget* parent = nullptr);

  // Takes the text; the caret goes to its start.
  void setText(ChunkedText text);
  const ChunkedText& text() const { return text_; }

  // The crossing to the logic, in code page 932 bytes with CR LF line breaks.
  // The text as a save writes it.
  std::string cp932Text() const;
  // Replaces the contents with `text` in one step, caret at the start, and
  // emits contentsChanged unless they were already the same. Says what in it
  // forms no character, which the view keeps and shows byte by byte.
  UndecodableBytes setCp932Text(std::string_view text);

  // Places in the text are TextPoints: a byte, and how many of the
  // characters without a code standing at that byte come before the place.
  TextPoint caret() const { return {caret_, 0}; }
  TextPoint anchor() const { return {anchor_, 0}; }
  bool hasSelection() const { return caret_ != anchor_; }
  // Selects from `anchor` to `caret` (each moved back to the start of the
  // item it is in) and scrolls the caret into view.
  void setSelection(TextPoint anchor, TextPoint caret);
  // Puts the caret at byte `pos` (moved back to the character it is in) and
  // scrolls it into view.
  void placeCaret(std::size_t pos);
  // The place shown at `point` of the viewport, for the mouse and drops.
  TextPoint pointAt(QPointF point) { return {posAt(point), 0}; }

  // What lies between `from` and `to` as text for other programs: a line
  // break as LF, a kept byte or a lone CR or LF as U+FFFD.
  QString textBetween(TextPoint from, TextPoint to) const;
  // Writes `text` over what lies between `from` and `to` as a paste writes
  // it, in one step of the undo history: its line breaks (CR LF, LF, CR,
  // U+2029) become CR LF. The caret goes after the text written, or with
  // `keepCaret` stays where it was, moved along with the text after it.
  void writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret = false);

  // The place after the whole text, characters without a code at its end
  // included: with textBetween, the text read whole (text_view_end.cpp).
  TextPoint textEnd() const;

  bool canUndo() const;
  bool canRedo() const;
  void undo();
  void redo();
  // Rows on screen of the line holding the caret, as far as they are laid
  // out (a long line's pieces not yet on screen count as estimated).
  int caretLineRows();

 signals:
  // The contents changed, by the user or by setCp932Text.
  void contentsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // A line is laid out in pieces of at most kPieceBytes, cut between
  // characters, so a line of 20 MiB shapes only the pieces on screen.
  static constexpr std::size_t kPieceBytes = 2048;

  // One piece laid out: its text for the screen, where each unit's bytes
  // start, and the kept bytes to draw as boxes.
  struct Laid {
    std::size_t start = 0;  // byte where the piece starts
    std::size_t end = 0;
    QTextLayout layout;
    std::vector<std::uint32_t> unitStarts;  // one a unit, and one for the end, relative to start
    std::vector<std::pair<int, unsigned char>> keptBytes;  // unit, byte
    qreal height = 0;
    // While composing, the piece holding the caret is laid out with the
    // preedit inserted before unit `preeditAt`; the layout's positions past
    // it are shifted by `preeditLength`. -1 when not composing here.
    int preeditAt = -1;
    int preeditLength = 0;
  };
  // The text the input method is told surrounds the caret: its line, or for a
  // long line the caret's piece and those either side of it.
  struct Surrounding {
    std::size_t start = 0;
    std::size_t end = 0;
    QString text;
    std::vector<std::uint32_t> unitStarts;  // as in Laid
  };
  // A row on screen: a line of a piece's layout.
  struct Row {
    std::size_t line = 0;
    std::size_t piece = 0;
    int row = 0;
  };

  // Where the pieces of `line` start, relative to the line; cached for long lines.
  const std::vector<std::uint32_t>& pieceStarts(std::size_t line);
  std::size_t pieceCount(std::size_t line) { return pieceStarts(line).size(); }
  Laid& laidOut(std::size_t line, std::size_t piece);
  // The row holding byte `pos`, and the byte where a row starts.
  Row rowOf(std::size_t pos);
  std::size_t rowStart(const Row& row);
  bool nextRow(Row& row);
  bool previousRow(Row& row);
  int unitOf(const Laid& laid, std::size_t pos) const;
  std::size_t posOf(const Laid& laid, int unit) const;
  // Between a unit of the piece's text and a position in its layout, which
  // holds the preedit too while composing.
  static int toShown(const Laid& laid, int unit);
  static int fromShown(const Laid& laid, int shown);
  // The line and piece holding byte `pos`, without laying it out.
  std::pair<std::size_t, std::size_t> pieceOf(std::size_t pos);
  // Where the piece's top is on the viewport, if it is on screen.
  std::optional<qreal> pieceTop(std::size_t line, std::size_t piece);
  Surrounding surrounding();
  void forgetPreeditPiece();
  void tellInputMethod(Qt::InputMethodQueries queries = Qt::ImQueryAll);
  // Byte at the point `point` of the viewport.
  std::size_t posAt(QPointF point);
  // The item boundaries either side of `pos` (a character, a kept byte, a CR LF).
  std::size_t itemBefore(std::size_t pos);
  std::size_t itemAfter(std::size_t pos);
  std::size_t rowsVisible() const;

  void replace(std::size_t from, std::size_t to, const std::string& bytes);
  void typeText(const QString& text);
  // `text` in code page 932 with CR LF line breaks; nothing (and a beep) if
  // it holds a character the code page has not.
  static std::optional<std::string> encodeTyped(const QString& text);
  void moveCaret(std::size_t pos, bool select);
  void ensureCaretVisible();
  void setTop(std::size_t pos);
  void updateScrollBar();

  ChunkedText text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::size_t top_ = 0;  // byte where the top row starts
  qreal goalX_ = -1;     // where Up and Down aim
  QString preedit_;
  std::size_t preeditPos_ = 0;  // the caret when composing began
  int preeditCursor_ = 0;       // the caret inside the preedit
  bool preeditCursorShown_ = true;
  QList<QTextLayout::FormatRange> preeditFormats_;  // relative to the preedit
  bool settingScrollBar_ = false;
  std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Laid>> laid_;
  // The pieces the last paint drew, and where.
  struct OnScreen {
    std::size_t line;
    std::size_t piece;
    qreal y;
  };
  std::vector<OnScreen> onScreen_;
  std::map<std::size_t, std::vector<std::uint32_t>> longLinePieces_;
};

}  // namespace sorv
