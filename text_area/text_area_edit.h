// The text area (Text1): a plain text edit whose contents cross to the logic
// as code page 932 text with CR LF line breaks.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "shared/undecodable_bytes.h"
#include "shared/unencodable_character.h"
#include "shared/work_cancelled.h"

class QMimeData;

namespace sorv {

class RawByteHighlighter;
class WorkProgress;

class TextAreaEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextAreaEdit(QWidget* parent);

  // The contents as code page 932 bytes. Throws UnencodableCharacter, and
  // WorkCancelled when the user cancels it through `progress`.
  std::string cp932Text(WorkProgress* progress = nullptr) const;

  // Replaces the contents with `text` (code page 932 bytes) in one step and
  // emits contentsChanged once, unless the contents were already the same.
  // The new text goes into a document of its own, so one that the user
  // cancels through `progress` (WorkCancelled) leaves the contents, the
  // cursor, the scroll position and the undo history as they were.
  UndecodableBytes setCp932Text(std::string_view text, WorkProgress* progress = nullptr);

  // The text as the user sees it, for those who measure or drive the text
  // area: lines and characters of the text, never the blocks that hold a long
  // line. Lines count from 0; a line break is one character.
  int lineCount() const;
  int characterCount() const;
  // Puts the caret at the end of line `line`, or before the character at
  // `index`, and scrolls it into view.
  void placeCaretAtLineEnd(int line);
  void placeCaretBefore(int index);
  // The rows on screen of the line that holds the caret, as laid out now.
  int caretLineRows() const;

  // Writes `text` over the document's positions from `from` to `to` as a
  // paste writes it, in one step of the undo history, and leaves the caret
  // where it was: for assistive technology, which edits the text there.
  void writeOver(int from, int to, const QString& text);

 signals:
  // The contents changed, by the user or by setCp932Text.
  void contentsChanged();

 protected:
  // What the user brings in by pasting, dropping or through an input method
  // never holds a stand-in of a byte: only a load makes those. Text copied or
  // dragged out carries U+FFFD in their place, which other programs show as
  // what it is; pasted back, it is a character a save refuses.
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The standard menu, its Copy and Cut off where the keys copy nothing.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Draws the symbol of a kept CR or LF over its marked box.
  void paintEvent(QPaintEvent* event) override;

 private:
  // Writes `text` over the selection as one step of the undo history, its
  // line breaks (LF, CR, CR LF or U+2029) starting new lines, and puts the
  // caret after it.
  void insertLines(const QString& text);
  // The same over the selection of `cursor`, the caret left where it was;
  // returns a cursor after the text written.
  QTextCursor writeLines(QTextCursor cursor, QString text);
  // Keys that edit or move across the break between a block and the one
  // continuing its line, which is no character: they act on the character
  // beyond it. Returns false for any other key.
  bool crossLineBlock(QKeyEvent* event);
  // Whether the selection holds only breaks between blocks that continue a
  // line: no text, which a copy leaves the clipboard alone for.
  bool selectsOnlyLineBlockBreaks() const;
  // What a load found besides characters.
  struct Kept {
    UndecodableBytes undecodable;
    std::size_t loneBreaks = 0;  // lone CRs and LFs
  };
  // Writes `text` (code page 932 bytes) into `document`, as the text area
  // holds it, a piece at a time, telling `progress` after each piece.
  static Kept fill(QTextDocument& document, std::string_view text, WorkProgress* progress);

  // Marks the stand-ins while the text holds any; off otherwise, as it would
  // cost a pass over every line of a long text for nothing.
  RawByteHighlighter* rawBytes_ = nullptr;
};

}  // namespace sorv
