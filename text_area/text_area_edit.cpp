#include "text_area/text_area_edit.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "text_area/line_blocks.h"
#include "text_area/qt_strings.h"
#include "text_area/raw_byte_highlighter.h"
#include "text_area/text_area_accessible.h"
#include "codec/text_area_text.h"
#include "text_area/work_progress.h"

namespace sorv {
namespace {

// `text` with every stand-in of a byte replaced by U+FFFD.
QString withoutStandIns(QString text) {
  for (QChar& unit : text) {
    if (isRawByteStandIn(unit.unicode())) unit = QChar::ReplacementCharacter;
  }
  return text;
}

bool holdsStandIn(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar unit) { return isRawByteStandIn(unit.unicode()); });
}

// The units the edit control makes a new block for.
bool holdsLineBreak(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar unit) { return unit == u'\n' || unit == u'\r' || unit == QChar::ParagraphSeparator; });
}

// How many bytes a load decodes and adds to its document at a time: enough
// that the cost of each step vanishes, few enough that the window paints
// between them.
constexpr std::size_t kLoadPieceBytes = std::size_t{256} * 1024;

// The line that starts at `block`, whatever blocks it takes; `block` moves
// on to the start of the next line.
QString takeLine(QTextBlock& block) {
  QString line = block.text();
  for (block = block.next(); block.isValid() && continuesLine(block); block = block.next()) line += block.text();
  return line;
}

// Whether two documents hold the same text, as textOf reads them. A line at
// a time, so that a reload of a long text copies neither document whole.
bool sameText(const QTextDocument& a, const QTextDocument& b) {
  // Without blocks that continue lines, the lengths tell most texts apart.
  if (!mayHoldLineBlocks(a) && !mayHoldLineBlocks(b) && a.characterCount() != b.characterCount()) return false;
  QTextBlock inA = a.begin();
  QTextBlock inB = b.begin();
  while (inA.isValid() && inB.isValid()) {
    if (takeLine(inA) != takeLine(inB)) return false;
  }
  return inA.isValid() == inB.isValid();
}

}  // namespace

TextAreaEdit::TextAreaEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("Text1"));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  // textChanged comes once per edit and costs nothing per keystroke; it is
  // silenced while setCp932Text replaces the contents.
  connect(this, &QPlainTextEdit::textChanged, this, &TextAreaEdit::contentsChanged);
  keepLineBreaksTrue(*document());
  installTextAreaAccessibility();
}

std::string TextAreaEdit::cp932Text(WorkProgress* progress) const {
  const QString contents = textOf(*document());
  const auto total = static_cast<qint64>(contents.size());
  return cp932FromTextArea(utf16Of(contents), [&](std::size_t encoded) {
    if (progress) progress->advance(static_cast<qint64>(encoded), total);
  });
}

UndecodableBytes TextAreaEdit::setCp932Text(std::string_view text, WorkProgress* progress) {
  // The new text goes into a document of its own, which the text area shows
  // while it is still empty and which then grows a piece at a time. A
  // document taken on whole would be laid out afresh, every block given a
  // layout of its own, which doubles what a long text takes in memory; one
  // that grows in place lays out only what is seen. A cancelled load puts the
  // old document back, so both are kept until the load is done. Settings that
  // live in the document come from the old one.
  const QPointer<QTextDocument> shown = document();
  auto* loaded = new QTextDocument(this);
  loaded->setDefaultFont(shown->defaultFont());
  loaded->setDefaultTextOption(shown->defaultTextOption());
  loaded->setDocumentMargin(shown->documentMargin());
  loaded->setDefaultCursorMoveStyle(shown->defaultCursorMoveStyle());
  loaded->setDocumentLayout(new QPlainTextDocumentLayout(loaded));
  loaded->setUndoRedoEnabled(false);
  // The text area deletes a document it made itself when it takes another;
  // from here on this one is deleted (or shown again) here.
  shown->setParent(this);
  const QTextCursor cursor = textCursor();
  const int scrolledTo = verticalScrollBar()->value();

  // Nothing the text area tells while it is filled, or shown again, is an edit.
  QSignalBlocker quiet(this);
  setDocument(loaded);
  Kept kept;
  try {
    kept = fill(*loaded, text, progress);
  } catch (...) {
    setDocument(shown);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(scrolledTo);
    delete loaded;
    throw;
  }
  loaded->setUndoRedoEnabled(true);
  // Only from here: the load wrote the marks right, and looking at every
  // piece again would cost a pass over the whole text.
  keepLineBreaksTrue(*loaded);
  setTextCursor(QTextCursor(loaded));
  const bool changed = !sameText(*shown, *loaded);
  delete shown;

  if (kept.undecodable.count == 0 && kept.loneBreaks == 0) {
    delete rawBytes_;
    rawBytes_ = nullptr;
  } else {
    if (rawBytes_ == nullptr) rawBytes_ = new RawByteHighlighter(this);
    rawBytes_->setDocument(loaded);
  }
  if (changed) {
    quiet.unblock();
    emit contentsChanged();
  }
  return kept.undecodable;
}

TextAreaEdit::Kept TextAreaEdit::fill(QTextDocument& document, std::string_view text, WorkProgress* progress) {
  // Decoded a piece at a time into storage the size of one piece, so the
  // whole text is held only in the document.
  Kept kept;
  UndecodableBytes& undecodable = kept.undecodable;
  std::u16string units(std::min(text.size(), kLoadPieceBytes), u'\0');
  LineBlockWriter writer{QTextCursor(&document)};
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t to = textAreaPieceEnd(text, from, kLoadPieceBytes);
    if (units.size() < to - from) units.resize(to - from);
    const DecodedSize piece = textAreaFromCp932Into(text.substr(from, to - from), units);
    if (piece.undecodable.count > 0) {
      if (undecodable.count == 0) undecodable.firstLine = linesEndedBefore(text, from) + piece.undecodable.firstLine;
      undecodable.count += piece.undecodable.count;
    }
    kept.loneBreaks += piece.loneBreaks;
    // One change a piece: the text area then looks at the document's end
    // once a piece, not once for every block a long line takes.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    writer.write(std::u16string_view(units.data(), piece.size));
    edit.endEditBlock();
    from = to;
    if (progress) progress->advance(static_cast<qint64>(from), static_cast<qint64>(text.size()));
  }
  return kept;
}

int TextAreaEdit::lineCount() const {
  const QTextDocument& text = *document();
  if (!mayHoldLineBlocks(text)) return text.blockCount();
  int lines = 0;
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
    if (!continuesLine(block)) ++lines;
  }
  return lines;
}

int TextAreaEdit::characterCount() const {
  const QTextDocument& text = *document();
  // The document counts the break after its last block too.
  int characters = text.characterCount() - 1;
  if (mayHoldLineBlocks(text)) {
    for (QTextBlock block = text.begin().next(); block.isValid(); block = block.next()) {
      if (continuesLine(block)) --characters;
    }
  }
  return characters;
}

void TextAreaEdit::placeCaretAtLineEnd(int line) {
  QTextBlock block = document()->begin();
  for (int starts = 0; block.next().isValid();) {
    if (!continuesLine(block.next()) && starts++ == line) break;
    block = block.next();
  }
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TextAreaEdit::placeCaretBefore(int index) {
  QTextBlock block = document()->begin();
  int before = 0;  // characters of the text before `block`
  for (; block.next().isValid(); block = block.next()) {
    const bool lineEnds = !continuesLine(block.next());
    const int taken = block.length() - (lineEnds ? 0 : 1);
    if (before + taken > index) break;
    before += taken;
  }
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + std::min(index - before, block.length() - 1));
  setTextCursor(cursor);
  ensureCursorVisible();
}

int TextAreaEdit::caretLineRows() const {
  QTextBlock block = textCursor().block();
  while (continuesLine(block)) block = block.previous();
  int rows = block.layout()->lineCount();
  for (block = block.next(); block.isValid() && continuesLine(block); block = block.next()) {
    rows += block.layout()->lineCount();
  }
  return rows;
}

void TextAreaEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  insertLines(withoutStandIns(source->text()));
}

QMimeData* TextAreaEdit::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(withoutStandIns(selectedTextOf(textCursor())));
  return data;
}

void TextAreaEdit::insertLines(const QString& text) {
  setTextCursor(writeLines(textCursor(), text));
  ensureCursorVisible();
}

QTextCursor TextAreaEdit::writeLines(QTextCursor cursor, QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  text.replace(QChar::ParagraphSeparator, u'\n');
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  LineBlockWriter writer(cursor);
  writer.write(utf16Of(text));
  const QTextCursor after = writer.cursor();
  cursor.endEditBlock();
  return after;
}

void TextAreaEdit::writeOver(int from, int to, const QString& text) {
  const int end = document()->characterCount() - 1;
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(from, 0, end));
  cursor.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
  writeLines(cursor, withoutStandIns(text));
}

bool TextAreaEdit::crossLineBlock(QKeyEvent* event) {
  // Backspace as the edit control reads it; the rest as key sequences.
  const bool backspace = event->key() == Qt::Key_Backspace && (event->modifiers() & ~Qt::ShiftModifier) == 0;
  const auto matchesAny = [event](std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [event](QKeySequence::StandardKey key) { return event->matches(key); });
  };
  // The word keys too: from the far side of the break, the word they reach
  // is the one the line has there.
  const bool back = backspace || matchesAny({QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
                                             QKeySequence::DeleteStartOfWord, QKeySequence::MoveToPreviousWord,
                                             QKeySequence::SelectPreviousWord});
  const bool forward = matchesAny({QKeySequence::Delete, QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
                                   QKeySequence::DeleteEndOfWord, QKeySequence::MoveToNextWord,
                                   QKeySequence::SelectNextWord});
  if (!back && !forward) return false;
  const bool selects = matchesAny({QKeySequence::SelectPreviousChar, QKeySequence::SelectNextChar,
                                   QKeySequence::SelectPreviousWord, QKeySequence::SelectNextWord});
  QTextCursor cursor = textCursor();
  // A selection of only block breaks holds no text: the keys that move act
  // as with none, from the caret across the breaks. Those that delete take it
  // away, which leaves the text as it is.
  const bool deletes = backspace || matchesAny({QKeySequence::Delete, QKeySequence::DeleteStartOfWord,
                                                QKeySequence::DeleteEndOfWord});
  if (!selects && !deletes && selectsOnlyLineBlockBreaks()) {
    cursor.clearSelection();
    setTextCursor(cursor);
  }
  // Without Shift, a selection is deleted or collapsed, whatever lies beyond it.
  if (cursor.hasSelection() && !selects) return false;
  const QTextCursor::MoveMode mode = selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  bool crossed = false;
  if (back) {
    while (cursor.atBlockStart() && continuesLine(cursor.block())) {
      cursor.setPosition(cursor.position() - 1, mode);
      crossed = true;
    }
  } else {
    while (cursor.atBlockEnd() && continuesLine(cursor.block().next())) {
      cursor.setPosition(cursor.position() + 1, mode);
      crossed = true;
    }
  }
  if (!crossed) return false;
  setTextCursor(cursor);
  QPlainTextEdit::keyPressEvent(event);
  return true;
}

void TextAreaEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (holdsLineBreak(commit)) {
    // Committed line breaks start lines as a paste's do; the rest of the
    // event, its preedit, goes on as it came.
    QTextCursor cursor = textCursor();
    if (event->replacementLength() > 0) {
      cursor.setPosition(cursor.position() + event->replacementStart());
      cursor.setPosition(cursor.position() + event->replacementLength(), QTextCursor::KeepAnchor);
      setTextCursor(cursor);
    }
    insertLines(withoutStandIns(commit));
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    return;
  }
  if (!holdsStandIn(commit)) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent cleaned(event->preeditString(), event->attributes());
  cleaned.setCommitString(withoutStandIns(commit), event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cleaned);
}

bool TextAreaEdit::selectsOnlyLineBlockBreaks() const {
  const QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return false;
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  // A block at a time, stopping at the first character or line break: keys
  // ask this of every selection, and one of a whole long text is never copied
  // for it.
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    const int separator = block.position() + block.length() - 1;
    if (std::max(start, block.position()) < std::min(end, separator)) return false;
    if (separator < end && !continuesLine(block.next())) return false;
  }
  return true;
}

void TextAreaEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  // Copy and Cut as the keys take them: as with no selection, off.
  if (selectsOnlyLineBlockBreaks()) {
    for (QAction* action : menu->actions()) {
      const QString name = action->objectName();
      if (name == u"edit-copy" || name == u"edit-cut") action->setEnabled(false);
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TextAreaEdit::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  // Only a load makes stand-ins, and the highlighter is on while it left any.
  if (rawBytes_ == nullptr) return;
  QPainter painter(viewport());
  const QPointF offset = contentOffset();
  const qreal bottom = event->rect().bottom();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF area = blockBoundingGeometry(block).translated(offset);
    if (area.top() > bottom) break;
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar symbol = byteSymbol(text[i].unicode());
      if (symbol.isNull()) continue;
      const QTextLine line = block.layout()->lineForTextPosition(static_cast<int>(i));
      if (!line.isValid()) continue;
      const qreal from = line.cursorToX(static_cast<int>(i));
      const qreal to = line.cursorToX(static_cast<int>(i + 1));
      const QRectF box(area.left() + std::min(from, to), area.top() + line.y(), std::abs(to - from), line.height());
      rawBytes_->paintSymbol(painter, box, symbol);
    }
  }
}

void TextAreaEdit::keyPressEvent(QKeyEvent* event) {
  if (crossLineBlock(event)) return;
  // A selection of only breaks between blocks that continue a line holds no
  // text: a copy or cut of it leaves the clipboard as no selection does.
  if ((event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) && selectsOnlyLineBlockBreaks()) {
    event->accept();
    return;
  }
  // Enter writes its line break as a paste does. The edit control's own
  // Enter, when the caret's block is empty, first resets the block and
  // character formats of the whole selection, each a step of the undo history
  // of its own: an undo of the Enter alone then brings back a long line's
  // block breaks without their marks, as line breaks.
  if (!isReadOnly() && event->matches(QKeySequence::InsertParagraphSeparator)) {
    insertLines(QStringLiteral("\n"));
    event->accept();
    return;
  }
  if (!holdsStandIn(event->text())) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent cleaned(event->type(), event->key(), event->modifiers(), withoutStandIns(event->text()),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
  QPlainTextEdit::keyPressEvent(&cleaned);
}

}  // namespace sorv
