// A text view of our own: it shows and edits an EditedText, laying out with
// QTextLayout only the lines on screen, so what it costs follows the screen,
// not the file.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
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

#include "codec/cp932_scan.h"
#include "shared/undecodable_bytes.h"
#include "text_model/chunked_text.h"
#include "text_model/edit_history.h"
#include "text_model/edited_text.h"
#include "text_model/text_document.h"
#include "text_model/uncoded_characters.h"
#include "text_view/composition.h"
#include "text_view/font_zoom.h"
#include "text_view/idle_cutter.h"
#include "text_view/layout_cache.h"
#include "text_view/scroll_model.h"
#include "text_view/wheel_steps.h"

class QDrag;
class QMenu;
class QMimeData;

namespace sorv {

class DropOutcome;

class TextView : public QAbstractScrollArea, private TextWatcher {
  Q_OBJECT

 public:
  explicit TextView(QWidget* parent = nullptr);
  // Hands a promise of its text on the clipboard a copy of its own
  // (text_view_clipboard.cpp).
  ~TextView() override;

  // Takes the text; the caret goes to its start and the history starts afresh.
  void setText(ChunkedText text);
  // The same with a text that may hold characters without a code, seams and
  // kept bytes (one made again from a journal); emits contentsChanged.
  void setEditedText(EditedText text);
  // The bytes, and with the characters without a code and the seams beside them.
  const ChunkedText& text() const { return text_.bytes(); }
  const EditedText& editedText() const { return text_; }
  // The document the view shows and edits, for those who check it whole.
  const TextDocument& document() const { return document_; }

  // The crossing to the logic, in code page 932 bytes with CR LF line breaks.
  // The text as a save writes it; throws UnencodableCharacter for the first
  // character code page 932 has no code for, or seam the file would read
  // back otherwise (see EditedText::firstRefusal).
  std::string cp932Text() const;
  // Replaces the contents with `text` in one step, caret at the start, a
  // fresh history, and emits contentsChanged unless they were already the
  // same. Says what in it forms no character, which the view keeps and shows
  // byte by byte.
  UndecodableBytes setCp932Text(std::string_view text);
  // The same with `scan`, scanCp932(text) made by a load already, so that
  // the text is read once for both.
  UndecodableBytes setCp932Text(std::string_view text, const Cp932Scan& scan);
  // The same, the view keeping the buffer's memory for its text.
  UndecodableBytes setCp932Text(LoadBuffer&& text, const Cp932Scan& scan);

  // Places in the text are TextPoints: a byte, and how many of the
  // characters without a code standing at that byte come before the place.
  TextPoint caret() const { return caret_; }
  TextPoint anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  // Selects from `anchor` to `caret` (each moved back to the start of the
  // item it is in) and scrolls the caret into view.
  void setSelection(TextPoint anchor, TextPoint caret);
  // Puts the caret at byte `pos` (moved back to the character it is in) and
  // scrolls it into view.
  void placeCaret(std::size_t pos);
  // The place shown at `point` of the viewport, for the mouse and drops.
  TextPoint pointAt(QPointF point) { return posAt(point); }
  // The cutting of long lines in idle time and the cuts it makes, for those
  // who wait for it to finish or measure it.
  const IdleCutter& idleCutter() const { return cutter_; }
  const LayoutCache& layoutCache() const { return cache_; }

  // What lies between `from` and `to` as text for other programs: a line
  // break as LF, a kept byte or a lone CR or LF as U+FFFD.
  QString textBetween(TextPoint from, TextPoint to) const;
  // The place after the whole text, characters without a code at its end
  // included: with textBetween, the text read whole.
  TextPoint textEnd() const;
  // Writes `text` over what lies between `from` and `to` as a paste writes
  // it, in one step of the undo history: its line breaks (CR LF, LF, CR,
  // U+2029) become CR LF. The caret goes after the text written, or with
  // `keepCaret` stays where it was, moved along with the text after it.
  void writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret = false);

  // Undo takes back one step: a run of typing, of Backspaces or of Deletes,
  // or what one other key, paste, input method commit, drag or writeText
  // did. Undo puts the caret where the user had it before the step; redo
  // puts it after what the step made.
  bool canUndo() const;
  bool canRedo() const;
  void undo();
  void redo();
  // Rows on screen of the line holding the caret, as far as they are laid
  // out (a long line's pieces not yet on screen count as estimated).
  int caretLineRows();
  // Insert toggles it: typed text then writes over the characters after the
  // caret, one for one, up to the line's end, and the caret is a block.
  bool overwriting() const { return overwrite_; }

  // For assistive technology (text_view_places.cpp): the box on the viewport
  // of the item at `at`, empty when it is not on screen; and a scroll that
  // brings `at` on screen, the caret staying where it is.
  QRect itemRect(TextPoint at);
  void showPoint(TextPoint at);
  // The row on screen `step` rows from the one holding `at` (-1 the row
  // before it, 1 the row after it), as the view lays it out at its width
  // now, a row off screen laid out for the question: from where it starts
  // to where the next row starts (a line's last row past its line break),
  // the text's last row to textEnd(). None before the first row or past the
  // last. A long line is cut only as far as the rows asked for.
  std::optional<std::pair<TextPoint, TextPoint>> rowNear(TextPoint at, int step);
  // The text as the user sees it, for those who measure or drive the view
  // (text_view_measures.cpp): lines, and items as the caret steps over them
  // (a CR LF is one, a kept byte one, a character without a code one). Lines
  // count from 0. The caret goes to the end of line `line`, or before the
  // item at `index`, and is scrolled into view.
  int lineCount() const;
  int characterCount() const;
  void placeCaretAtLineEnd(int line);
  void placeCaretBefore(int index);

 signals:
  // The contents changed, by the user or by setCp932Text.
  void contentsChanged();
  // Around every change of the text, for assistive technology: what lies
  // between `from` and `to` is about to be replaced; then what lay between
  // `from` and `erasedTo` lies between `from` and `insertedTo`.
  void aboutToReplace(sorv::TextPoint from, sorv::TextPoint to);
  void replaced(sorv::TextPoint from, sorv::TextPoint erasedTo, sorv::TextPoint insertedTo);
  // The caret or the selection may have moved.
  void caretMoved();
  // An edit, a paste, an undo or a copy asked for more memory than the
  // process could have and was given up; what it had built is freed.
  void memoryExhausted();

 protected:
  // Every event of the view and of its viewport, with an allocation that fails
  // in its handling (a paste or an undo of a huge text, a copy of one) given
  // up and reported by memoryExhausted instead of ending the program.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Tab and Shift+Tab are keys of the text, not moves to another control
  // (text_view_tab.cpp).
  bool focusNextPrevChild(bool next) override;

  // ---- The clipboard, the context menu, the mouse, drag and drop and the
  // caret's blinking: text_view_clipboard.cpp, text_view_mouse.cpp,
  // text_view_caret.cpp. They work through the places and edits above.
 public:
  // Copy and Cut put the selection on the clipboard as textBetween gives it,
  // and with no selection leave the clipboard alone; Paste writes the
  // clipboard's text over the selection as one step.
  void copy();
  void cut();
  void paste();
  void deleteSelection();
  void selectAll();
  // The menu of an edit control (Undo, Redo, Cut, Copy, Paste, Delete,
  // Select All) in the application's language, acting on the view; the
  // caller owns it.
  QMenu* createStandardContextMenu();
  // The word (a run of one script: kanji, hiragana, katakana, or Latin
  // letters and digits; a run of spaces; any other character alone) holding
  // the place `pos`, as [first, second).
  std::pair<TextPoint, TextPoint> wordAround(TextPoint pos);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

  // The platform's run of `drag`, apart so that a test can stand in for the
  // program at the other end. It never deletes the drag: on X11 the target
  // asks for the text after the drop, and Qt frees the drag once the target
  // has finished with it.
  virtual Qt::DropAction execDrag(QDrag* drag);
  // Whether the program a drag went to tells how its drop ended (X11's
  // XdndFinished), so that a move waits for it before taking the text away.
  virtual bool toldHowDropsEnd() const;
  // What the program the last drag out went to did with it, once it says
  // so: only a move it made takes the text from here, and only if the text
  // has not changed since.
  void dropEnded(Qt::DropAction done);

 private:
  // Keys of the clipboard and the menu; true when `event` was one.
  bool clipboardKey(QKeyEvent* event);
  // Insert, and Ctrl with plus, minus or 0, which size the text for this
  // run; true when `event` was one (text_view_conventions.cpp).
  bool conventionKey(QKeyEvent* event);
  // The text `steps` points larger or smaller, or with 0 back at the size
  // it was given.
  void zoomText(int steps);
  // Where writing `characters` characters over the text from `from` ends.
  TextPoint overwrittenEnd(TextPoint from, int characters) const;
  // The word keys (Ctrl+Left, Ctrl+Right, Ctrl+Backspace, Ctrl+Delete, with
  // Shift to select); true when `event` was one. text_view_words.cpp.
  bool wordKey(QKeyEvent* event);
  // Where Ctrl+Left goes from `pos`: back over spaces and the word before
  // them, or over the line break at a line's start. Ctrl+Right: past the
  // word and the spaces after it, or over the line break at a line's end.
  TextPoint previousWordStart(TextPoint pos);
  TextPoint nextWordStart(TextPoint pos);
  // Where the word (or run of spaces) after `pos` ends, for Ctrl+Delete.
  TextPoint wordEnd(TextPoint pos);
  // The starts of the pieces of the line holding `pos`, found as far as a
  // word from `pos` may reach, not to a long line's end.
  const std::vector<TextPoint>& wordPieceStarts(TextPoint pos);
  // Offers the selection as the X11 primary selection, read when asked.
  void claimPrimarySelection();
  // The caret shows at once and blinks anew, as after every key.
  void restartBlinking();
  // The part of the viewport the caret is drawn in.
  QRect caretArea();
  void scrollRows(int rows);
  // The line holding `pos` with its line break, as [first, second).
  std::pair<TextPoint, TextPoint> lineAround(TextPoint pos) const;
  // Extends the selection from the word or line it started on to `pos`.
  void extendSelectionTo(TextPoint pos);
  void startDrag();
  // Whether a drop of `data` would write text here.
  static bool takesText(const QMimeData* data);
  QRect dropCaretArea(TextPoint pos);
  // What the constructor sets up for the above.
  void prepareClipboardAndMouse();

  enum class Unit { Character, Word, Line };
  Unit selectingBy_ = Unit::Character;
  std::pair<TextPoint, TextPoint> selectedFirst_;  // the word or line first selected
  bool selecting_ = false;      // the left button went down to select
  bool dragPending_ = false;    // it went down in the selection: a drag if it moves
  QPointF pressedAt_;
  QPointF pointer_;             // where the button is held, for the scrolling
  QElapsedTimer sinceDoubleClick_;
  QPointF doubleClickedAt_;
  QBasicTimer scrollTimer_;
  bool draggingOut_ = false;    // a drag of this view's selection is on
  bool droppedHere_ = false;    // and this view took its drop
  // A drag to another program that proposed a move, until it says how it ended.
  struct MovedOut {
    TextPoint from;
    TextPoint to;
    std::uint64_t changes = 0;  // changes_ when it left
  };
  std::optional<MovedOut> movedOut_;
  // Counts the changes of the text, so that a place kept from before a change
  // is known to be stale.
  std::uint64_t changes_ = 0;
  DropOutcome* dropOutcome_ = nullptr;
  std::optional<TextPoint> dropAt_;
  QBasicTimer blinkTimer_;
  bool caretShown_ = true;
  bool overwrite_ = false;
  FontZoom zoom_;
  // What the wheel and the touchpad moved short of a whole step.
  WheelSteps angleWheel_;
  WheelSteps pixelWheel_;
  WheelSteps zoomWheel_;

 private:
  using Laid = LayoutCache::Laid;
  using Row = LayoutCache::Row;
  // The layouts, made for the view's font and width: the cache is told them
  // when they change (changeEvent, resizeEvent), not at every question.
  LayoutCache& layouts() { return cache_; }
  // The layout cache's questions, as the paint and the input method ask them.
  const std::vector<TextPoint>& pieceStarts(std::size_t line) { return layouts().pieceStarts(line); }
  std::size_t weightBetween(TextPoint from, TextPoint to) const { return cache_.weightBetween(from, to); }
  std::size_t pieceCount(std::size_t line) { return layouts().pieceCount(line); }
  bool isLastPiece(std::size_t line, std::size_t piece) { return layouts().isLastPiece(line, piece); }
  Laid& laidOut(std::size_t line, std::size_t piece) { return layouts().laidOut(line, piece); }
  Row rowOf(TextPoint pos) { return layouts().rowOf(pos); }
  TextPoint rowStart(const Row& row) { return layouts().rowStart(row); }
  bool nextRow(Row& row) { return layouts().nextRow(row); }
  bool previousRow(Row& row) { return layouts().previousRow(row); }
  static int unitOf(const Laid& laid, TextPoint pos) { return LayoutCache::unitOf(laid, pos); }
  static TextPoint posOf(const Laid& laid, int unit) { return LayoutCache::posOf(laid, unit); }
  static int toShown(const Laid& laid, int unit) { return LayoutCache::toShown(laid, unit); }
  static int fromShown(const Laid& laid, int shown) { return LayoutCache::fromShown(laid, shown); }
  std::pair<std::size_t, std::size_t> pieceOf(TextPoint pos) { return layouts().pieceOf(pos); }
  // Where the piece's top is on the viewport, if it is on screen.
  std::optional<qreal> pieceTop(std::size_t line, std::size_t piece);
  // The input method's part (composition.cpp) works on the view through the
  // places, the layout and the edits above.
  friend class Composition;
  // Forwarded to the input method's part (see Composition).
  void commitPreedit();
  void tellInputMethod(Qt::InputMethodQueries queries = Qt::ImQueryAll);
  // What any widget answers the input method.
  QVariant widgetAnswer(Qt::InputMethodQuery query) const;
  // The place at the point `point` of the viewport.
  TextPoint posAt(QPointF point);
  // The item boundaries either side of `pos` (a character, a kept byte, a CR
  // LF, a character without a code).
  TextPoint itemBefore(TextPoint pos);
  TextPoint itemAfter(TextPoint pos);
  // `pos` moved back to where its item starts.
  TextPoint itemStart(TextPoint pos);
  // The grapheme boundaries either side of `pos` (text_view_caret.cpp): a
  // character with the marks on it, or a flag, stepped over whole.
  TextPoint graphemeBefore(TextPoint pos);
  TextPoint graphemeAfter(TextPoint pos);
  bool startsGrapheme(TextPoint pos);
  std::size_t rowsVisible() const;

  // Writes `inserted` over what lies between `from` and `to` as one edit the
  // history records, with the seams at its ends that keep the items either
  // side as they read; the caret goes after it.
  void replace(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind = EditHistory::Kind::Other);
  // Changes the text by `apply`, which replaces what lay between `from` and
  // `to` by what then ends at `insertedEnd` (`breaks` if it holds a CR LF),
  // keeps the layout in step a piece at a time where it can, and tells those
  // who follow the text (aboutToReplace, replaced) before and after.
  template <typename Apply>
  void changeText(TextPoint from, TextPoint to, TextPoint insertedEnd, bool breaks, Apply&& apply);
  void undoOrRedo(bool undo);
  void aboutToChange(TextPoint from, TextPoint to) override;
  void changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) override;
  // Takes `text` whole: the caret at its start, a fresh history.
  void replaceWhole(EditedText text);
  void typeText(const QString& text);
  // `text` (CR LF, CR, LF, U+2028 and U+2029 each a line break) as bytes
  // with CR LF line breaks, the characters code page 932 has no code for
  // kept beside them (a byte's stand-in as U+FFFD). Every way text comes in
  // passes here, so this is where it is composed (composedInput).
  static TextSpan encodeInput(const QString& text);
  void moveCaret(TextPoint pos, bool select);
  void ensureCaretVisible();
  // Puts `pos` at the top, at most the top of the last page, and the
  // scroll bar with it.
  void setTop(TextPoint pos);
  void updateScrollBar();
  // About as many bytes as a row holds, for the scroll model's estimate.
  std::size_t bytesPerRow() const;
  // The scroll model, told the viewport as it is now.
  ScrollModel& scrolling();
  // An arrow or trough click on the bar: moves by rows.
  void scrollBarAction(int action);

  // The text and its history; every edit goes through it, and the view
  // watches it (aboutToChange, changed) to tell those who follow the text.
  TextDocument document_;
  const EditedText& text_ = document_.text();
  // Its pieces and their layouts.
  LayoutCache cache_{text_};
  // The scroll bar in rows, over the cache.
  ScrollModel scroll_{text_, cache_};
  // Cuts the long lines in idle time after a load or an edit that left some uncut.
  IdleCutter cutter_{text_, cache_};
  // What the document last told changed, for `replaced` once the layout follows.
  struct Told {
    TextPoint from;
    TextPoint erasedTo;
    TextPoint insertedTo;
  } told_;
  TextPoint caret_;
  TextPoint anchor_;
  TextPoint top_;  // where the top row starts
  qreal goalX_ = -1;     // where Up and Down aim
  // What the input method is composing, and its questions answered.
  Composition composition_{*this};
  bool settingScrollBar_ = false;
  // The pieces the last paint drew, and where.
  struct OnScreen {
    std::size_t line;
    std::size_t piece;
    qreal y;
  };
  std::vector<OnScreen> onScreen_;
};

}  // namespace sorv
