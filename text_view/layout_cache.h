// The layouts of what the view shows: each line cut into pieces that are laid
// out on their own with QTextLayout, kept until an edit, a resize or a new text
// makes them stale. It reads the text and knows the font and the width it lays
// out for, and no widget.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "text_model/edited_text.h"
#include "text_view/shown_units.h"

namespace sorv {

// What a layout holds in place of a kept byte or a lone CR or LF: room for
// the box drawn over it, the byte's hex or the two letters of the control
// picture (␍ is C over R), drawn since few fonts have the control pictures.
inline constexpr char16_t kKeptByteRoom = u'\u3000';

// How many characters without a code stand before `pos` in the text.
std::size_t uncodedBefore(const EditedText& text, TextPoint pos);

class LayoutCache {
 public:
  // A line is laid out in pieces of at most `items` items (a character, a
  // kept byte, a character without a code), so a line of 20 MiB or of 50,000
  // emoji shapes only the pieces on screen. A piece ends where a row may end,
  // found among the last `lookback` items before the bound by the line
  // breaking rules with `context` items after; a run with no such place is
  // cut at the bound.
  struct PieceBounds {
    std::size_t items = 2048;
    std::size_t lookback = 256;
    std::size_t context = 16;
  };

  // One piece laid out: its text for the screen, the place of each unit, and
  // the kept bytes to draw as boxes and the characters without a code to mark.
  struct Laid {
    std::size_t start = 0;  // byte where the piece starts
    std::size_t end = 0;
    QTextLayout layout;
    // One a unit (both units of a surrogate pair the same) and one for the
    // end: a piece's end is the next one's start, or for a line's last piece
    // after the characters without a code at the line's end.
    std::vector<TextPoint> places;
    std::vector<std::pair<int, unsigned char>> keptBytes;  // unit, byte
    std::vector<std::pair<int, int>> uncoded;              // unit, units
    qreal height = 0;
    // While composing, the piece holding the caret is laid out with the
    // preedit inserted before unit `preeditAt`; the layout's positions past
    // it are shifted by `preeditLength`. -1 when not composing here.
    int preeditAt = -1;
    int preeditLength = 0;
  };
  // A row on screen: a line of a piece's layout.
  struct Row {
    std::size_t line = 0;
    std::size_t piece = 0;
    int row = 0;
  };
  // What the input method is composing, shown inside the piece holding `at`.
  struct Preedit {
    QString text;
    TextPoint at;
    QList<QTextLayout::FormatRange> formats;  // relative to the preedit
  };

  explicit LayoutCache(const EditedText& text) : LayoutCache(text, PieceBounds{}) {}
  LayoutCache(const EditedText& text, PieceBounds bounds);

  // What the layouts are made for; a change forgets the pieces laid out.
  void setFont(const QFont& font);
  void setLineWidth(qreal width);
  const QFont& font() const { return font_; }
  // Forgets the pieces laid out with the preedit before, and lays out the
  // one holding `preedit.at` with it from now on (none when it is empty).
  void setPreedit(Preedit preedit);
  // Forgets every cut and layout: the text was replaced.
  void forget();
  // Forgets the layouts, keeping the cuts: the width changed.
  void forgetLaidOut() { laid_.clear(); }

  // Where the pieces of `line` start, their bytes counted from the line's
  // start: all of them, which for a long line means reading it whole.
  const std::vector<TextPoint>& pieceStarts(std::size_t line);
  // The same as far as found, at least up to where piece `piece` ends (the
  // start of the one after it, if any): a long line is cut from its start
  // only as far as a screen, a key or a search has asked.
  const std::vector<TextPoint>& pieceStarts(std::size_t line, std::size_t piece);
  std::size_t pieceCount(std::size_t line) { return pieceStarts(line).size(); }
  // Whether `piece` is the last of `line`, found without cutting the line further.
  bool isLastPiece(std::size_t line, std::size_t piece) { return piece + 1 >= pieceStarts(line, piece).size(); }
  // Whether every piece of `line` has been found (a short line is one piece).
  bool piecesAllFound(std::size_t line) const;
  // How many pieces of `line` are found so far, for those who measure.
  std::size_t piecesFound(std::size_t line) const;
  // Cuts `line` one piece further than found so far; true when every piece
  // of it is found. A long line is cut so a slice at a time in idle time.
  bool cutFurther(std::size_t line);
  // Looks among the lines [from, end) for one cut into pieces, taking at
  // most `steps` steps (a step passes at least a piece's worth of bytes, or
  // a line holding characters without a code): the line found, or the line
  // the search got to, `end` when none is left.
  struct LongLineSearch {
    std::size_t line = 0;
    bool found = false;
  };
  LongLineSearch findLongLine(std::size_t from, std::size_t end, std::size_t steps) const;
  // Lines whose pieces are kept at most; cutting one more forgets them all.
  static constexpr std::size_t kMostCutLines = 256;
  // The bytes and characters without a code between two places, at least
  // the items there: whether the stretch may be one piece, found without
  // reading it.
  std::size_t weightBetween(TextPoint from, TextPoint to) const;
  // Piece `piece` of `line`, laid out once and then kept.
  Laid& laidOut(std::size_t line, std::size_t piece);
  // The laid out piece if it is kept, without laying it out.
  const Laid* laidIfKept(std::size_t line, std::size_t piece) const;
  // The line and piece holding the place `pos`, without laying it out.
  std::pair<std::size_t, std::size_t> pieceOf(TextPoint pos);
  // The row holding the place `pos`, and the place where a row starts.
  Row rowOf(TextPoint pos);
  TextPoint rowStart(const Row& row);
  bool nextRow(Row& row);
  bool previousRow(Row& row);
  // The unit where the item holding `pos` starts, and the place of a unit.
  static int unitOf(const Laid& laid, TextPoint pos);
  static TextPoint posOf(const Laid& laid, int unit);
  // Between a unit of the piece's text and a position in its layout, which
  // holds the preedit too while composing.
  static int toShown(const Laid& laid, int unit);
  static int fromShown(const Laid& laid, int shown);

  // Around an edit that the document is about to make: what the layouts
  // need to follow it a piece at a time.
  struct Edit {
    TextPoint from;
    TextPoint to;
    bool written = false;  // nothing erased: the edit only inserts
    std::size_t line = 0;
    bool oneLine = false;  // it stays in one line and breaks none
    std::size_t linesBefore = 0;
    std::size_t piecesBefore = 0;  // found before it
    std::size_t edited = 0;  // the piece it edits
    bool writtenAtCut = false;
    qreal heightBefore = -1;  // of the edited piece, if it was laid out
  };
  // Before the document changes what lies between `from` and `to`, with a
  // line break inserted if `breaks`.
  Edit beforeEdit(TextPoint from, TextPoint to, bool breaks);
  // After it, the text between edit.from and `insertedEnd` being new: moves
  // the cuts and layouts past it, forgets what it made stale. True when the
  // edited piece kept its height, so no row moved.
  bool afterEdit(const Edit& edit, TextPoint insertedEnd);

 private:
  // The found cuts of a long line, and whether they reach its end.
  struct Cuts {
    std::vector<TextPoint> starts{TextPoint{}};
    bool complete = false;
  };
  bool isShort(std::size_t line) const;
  // Finds the start of the piece after the last found one, or that there is none.
  void findNextCut(std::size_t line, Cuts& cuts);
  // Moves the places of a kept layout by an edit before it.
  static void shift(Laid& laid, std::size_t erased, std::size_t inserted);

  const EditedText& text_;
  PieceBounds bounds_;
  QFont font_;
  qreal width_ = 16;
  Preedit preedit_;
  std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Laid>> laid_;
  std::map<std::size_t, Cuts> longLinePieces_;
};

}  // namespace sorv
