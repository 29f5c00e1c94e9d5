#include "text_view/text_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>
#include <tuple>

#include "codec/cp932_codec.h"
#include "shared/char_code.h"
#include "shared/unencodable_character.h"
#include "text_model/item_reader.h"
#include "text_view/text_view_accessible.h"
#include "text_view/text_view_margin.h"

namespace sorv {
namespace {

// Compared a piece at a time, so that no copy of a long text is made.
bool sameBytes(const ChunkedText& text, std::string_view bytes) {
  if (text.size() != bytes.size()) return false;
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t from = 0; from < bytes.size(); from += kPiece) {
    const std::size_t to = std::min(bytes.size(), from + kPiece);
    if (text.bytes(from, to) != bytes.substr(from, to - from)) return false;
  }
  return true;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  installTextViewAccessibility();
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  prepareClipboardAndMouse();
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TextView::scrollBarAction);
  document_.addWatcher(this);
}

void TextView::aboutToChange(TextPoint from, TextPoint to) { emit aboutToReplace(from, to); }

void TextView::changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  told_ = {from, erasedTo, insertedTo};
}

void TextView::setEditedText(EditedText text) {
  replaceWhole(std::move(text));
  emit contentsChanged();
}

void TextView::setText(ChunkedText text) { replaceWhole(EditedText(std::move(text))); }

void TextView::replaceWhole(EditedText text) {
  document_.load(std::move(text));
  ++changes_;
  caret_ = anchor_ = top_ = {};
  cache_.forget();
  updateScrollBar();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
}

std::string TextView::cp932Text() const {
  if (std::optional<UnencodableCharacter> refused = text_.firstRefusal()) throw *refused;
  return text_.bytes().all();
}

UndecodableBytes TextView::setCp932Text(std::string_view text) { return setCp932Text(text, scanCp932(text)); }

UndecodableBytes TextView::setCp932Text(std::string_view text, const Cp932Scan& scan) {
  const bool same = text_.uncoded().count() == 0 && text_.seams().empty() && text_.keptBytes().empty() &&
                    sameBytes(text_.bytes(), text);
  ChunkedText chunked;
  chunked.append(text);
  setText(std::move(chunked));
  if (!same) emit contentsChanged();
  return scan.undecodable;
}

void TextView::setSelection(TextPoint anchor, TextPoint caret) {
  anchor = itemStart(anchor);
  moveCaret(itemStart(caret), false);
  anchor_ = anchor;
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

QString TextView::textBetween(TextPoint from, TextPoint to) const {
  if (to <= from) return {};
  // An item that `from` falls inside is left out, as it starts before it.
  QString text;
  text.reserve(static_cast<qsizetype>(std::min<std::size_t>(to.byte - from.byte + 2, 1 << 20)));
  for (ItemReader reader(text_, from); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    if (item->start < from) continue;
    switch (item->kind) {
      case TextItem::Kind::Character:
        text += QChar(static_cast<char16_t>(item->codePoint));
        break;
      case TextItem::Kind::Uncoded:
        text += QString::fromUcs4(&item->codePoint, 1);
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        text += u'\uFFFD';
        break;
      case TextItem::Kind::LineBreak:
        text += u'\n';
        break;
    }
  }
  return text;
}

void TextView::writeText(TextPoint from, TextPoint to, const QString& text, bool keepCaret) {
  if (to < from) to = from;
  const TextSpan inserted = encodeInput(text);
  const TextPoint caret = caret_;
  const TextPoint anchor = anchor_;
  const TextPoint end = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  replace(from, to, inserted);
  if (!keepCaret) return;
  // A place after the edit keeps its byte's distance from the end of the text
  // and, at the edit's end, the characters without a code it passed there.
  const auto moved = [&](TextPoint pos) {
    if (pos <= from) return pos;
    if (pos < to) return from;
    if (pos.byte == to.byte) return TextPoint{end.byte, end.uncoded + (pos.uncoded - to.uncoded)};
    return TextPoint{pos.byte - to.byte + end.byte, pos.uncoded};
  };
  caret_ = moved(caret);
  anchor_ = moved(anchor);
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

bool TextView::canUndo() const { return document_.canUndo(); }
bool TextView::canRedo() const { return document_.canRedo(); }
void TextView::undo() { undoOrRedo(true); }
void TextView::redo() { undoOrRedo(false); }

void TextView::undoOrRedo(bool undo) {
  const std::vector<Edit>* step = undo ? document_.undoStep() : document_.redoStep();
  if (step == nullptr) return;
  const auto apply = [&] { return (undo ? document_.undo() : document_.redo()).value_or(caret_); };
  if (const std::optional<TextDocument::StepChange> change = document_.stepChange(undo)) {
    // As one edit forward or back would be made (a run of Backspaces is
    // one): the layout follows a piece at a time.
    changeText(change->from, change->goneTo, change->madeTo, change->madeBreaks, apply);
    return;
  }
  // A step of several edits: the document tells it as a change of the whole text.
  caret_ = anchor_ = apply();
  ++changes_;
  cache_.forget();
  top_ = std::min(top_, textEnd());
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

void TextView::placeCaret(std::size_t pos) { moveCaret(itemStart({pos, 0}), false); }

TextPoint TextView::textEnd() const { return {text_.bytes().size(), text_.uncodedAt(text_.bytes().size())}; }

TextPoint TextView::itemStart(TextPoint pos) { return sorv::itemStart(text_, pos); }

int TextView::caretLineRows() {
  const std::size_t line = text_.bytes().lineOf(caret_.byte);
  int rows = 0;
  for (std::size_t piece = 0; piece < pieceCount(line); ++piece) {
    const Laid* laid = cache_.laidIfKept(line, piece);
    rows += laid == nullptr ? 1 : laid->layout.lineCount();
  }
  return rows;
}

LayoutCache& TextView::layouts() {
  cache_.setFont(font());
  cache_.setLineWidth(std::max<qreal>(16, viewport()->width() - 2 * kMargin));
  return cache_;
}

TextPoint TextView::itemBefore(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemBefore(text_, pos);
  return item ? item->start : TextPoint{};
}

TextPoint TextView::itemAfter(TextPoint pos) {
  const std::optional<TextItem> item = sorv::itemAfter(text_, pos);
  return item ? item->end : textEnd();
}

std::size_t TextView::rowsVisible() const {
  return static_cast<std::size_t>(std::max(1.0, viewport()->height() / QFontMetricsF(font()).lineSpacing()));
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRectF asked = event->rect();
  painter.fillRect(asked, palette().base());
  painter.setPen(palette().text().color());
  onScreen_.clear();
  top_ = std::min(top_, textEnd());
  Row row = rowOf(top_);
  top_ = rowStart(row);
  const TextPoint selFrom = std::min(caret_, anchor_);
  const TextPoint selTo = std::max(caret_, anchor_);
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.6);
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  for (bool more = true; more && y < viewport()->height();) {
    Laid& laid = laidOut(row.line, row.piece);
    const QPointF origin(kMargin, y);
    onScreen_.push_back({row.line, row.piece, y});
    if (y + laid.height < asked.top() || y > asked.bottom()) {
      y += laid.height;
      row.row = laid.layout.lineCount() - 1;
      more = nextRow(row);
      continue;
    }
    QList<QTextLayout::FormatRange> selection;
    const TextPoint start = laid.places.front();
    const TextPoint end = laid.places.back();
    if (selFrom < end && selTo > start) {
      QTextCharFormat format;
      format.setBackground(palette().highlight());
      format.setForeground(palette().highlightedText());
      const int from = toShown(laid, unitOf(laid, std::max(selFrom, start)));
      const int to = toShown(laid, selTo >= end ? static_cast<int>(laid.places.size()) - 1 : unitOf(laid, selTo));
      selection.append({from, to - from, format});
    }
    laid.layout.draw(&painter, origin, selection);
    // A character without a code is shown as itself, with a dotted line
    // under it: a save cannot write it. One line a row for a run of them, on
    // the rows asked for only: each place on a row costs a pass over the
    // piece's text, so a line for each of thousands would cost their square.
    painter.save();
    painter.setPen(QPen(QColor(0xC0, 0x40, 0x40), 1, Qt::DotLine));
    for (std::size_t run = 0; run < laid.uncoded.size();) {
      std::size_t last = run;
      while (last + 1 < laid.uncoded.size() &&
             laid.uncoded[last + 1].first == laid.uncoded[last].first + laid.uncoded[last].second &&
             laid.uncoded[last + 1].first != laid.preeditAt) {
        ++last;
      }
      const int first = toShown(laid, laid.uncoded[run].first);
      const int end = toShown(laid, laid.uncoded[last].first) + laid.uncoded[last].second;
      run = last + 1;
      for (int row = laid.layout.lineForTextPosition(first).lineNumber(); row >= 0 && row < laid.layout.lineCount();
           ++row) {
        const QTextLine at = laid.layout.lineAt(row);
        if (at.textStart() >= end) break;
        if (y + at.y() > asked.bottom() || y + at.y() + at.height() < asked.top()) continue;
        const qreal left = origin.x() + at.cursorToX(std::max(first, at.textStart()));
        const qreal right = origin.x() + at.cursorToX(std::min(end, at.textStart() + at.textLength()));
        const qreal under = y + at.y() + at.ascent() + std::max<qreal>(2, at.descent() / 2);
        painter.drawLine(QPointF(std::min(left, right), under), QPointF(std::max(left, right), under));
      }
    }
    painter.restore();
    for (const auto& [textUnit, byte] : laid.keptBytes) {
      const int unit = toShown(laid, textUnit);
      const QTextLine at = laid.layout.lineForTextPosition(unit);
      const qreal x = at.cursorToX(unit);
      const QRectF box(origin.x() + x + 1, y + at.y() + 2, at.cursorToX(unit + 1) - x - 2, at.height() - 4);
      painter.save();
      painter.fillRect(box, QColor(0xFF, 0xD8, 0xA8));
      painter.setPen(QColor(0xA0, 0x30, 0x00));
      painter.setFont(small);
      if (byte == '\r' || byte == '\n') {
        const QString letters = byte == '\r' ? QStringLiteral("CR") : QStringLiteral("LF");
        const qreal w = box.width() * 0.75;
        painter.drawText(QRectF(box.left(), box.top(), w, box.height() / 2), Qt::AlignCenter, letters.left(1));
        painter.drawText(QRectF(box.right() - w, box.center().y(), w, box.height() / 2), Qt::AlignCenter,
                         letters.right(1));
      } else {
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
      }
      painter.restore();
    }
    const bool lastPiece = isLastPiece(row.line, row.piece);
    if (hasFocus() && caretShown_ && caret_ >= start && (caret_ < end || (caret_ == end && lastPiece))) {
      if (laid.preeditAt < 0) {
        laid.layout.drawCursor(&painter, origin, unitOf(laid, caret_), 2);
      } else if (preeditCursorShown_) {
        laid.layout.drawCursor(&painter, origin, laid.preeditAt + preeditCursor_, 2);
      }
    }
    y += laid.height;
    row.row = laid.layout.lineCount() - 1;
    more = nextRow(row);
  }
  paintDropCaret(painter);
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  cache_.forgetLaidOut();
  updateScrollBar();
  tellInputMethod(Qt::ImCursorRectangle);
}

TextPoint TextView::posAt(QPointF point) {
  if (onScreen_.empty()) return top_;
  for (const auto& [line, piece, y] : onScreen_) {
    const Laid& laid = laidOut(line, piece);
    if (point.y() >= y + laid.height) continue;
    for (int i = 0; i < laid.layout.lineCount(); ++i) {
      const QTextLine row = laid.layout.lineAt(i);
      if (point.y() < y + row.y() + row.height() || i + 1 == laid.layout.lineCount()) {
        return posOf(laid, fromShown(laid, row.xToCursor(point.x() - kMargin)));
      }
    }
  }
  const auto& [line, piece, y] = onScreen_.back();
  return laidOut(line, piece).places.back();
}

void TextView::keyPressEvent(QKeyEvent* event) {
  // A key the input method let through ends composing where it was, before
  // it moves the caret or edits; a modifier alone is no such key.
  const int pressed = event->key();
  if (pressed != Qt::Key_Shift && pressed != Qt::Key_Control && pressed != Qt::Key_Alt && pressed != Qt::Key_Meta &&
      pressed != Qt::Key_AltGr && pressed != Qt::Key_unknown) {
    commitPreedit();
  }
  if (clipboardKey(event)) return;
  if (wordKey(event)) return;
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const TextPoint from = std::min(caret_, anchor_);
  const TextPoint to = std::max(caret_, anchor_);
  if (control && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo, as both are in use.
    undoOrRedo(event->key() == Qt::Key_Z && !select);
    return;
  }
  const auto vertical = [&](int rows) {
    Row row = rowOf(caret_);
    const Laid& laid = laidOut(row.line, row.piece);
    const int shown = toShown(laid, unitOf(laid, caret_));
    if (goalX_ < 0) goalX_ = laid.layout.lineForTextPosition(shown).cursorToX(shown);
    for (int i = 0; i < std::abs(rows); ++i) {
      if (!(rows < 0 ? previousRow(row) : nextRow(row))) break;
    }
    const Laid& target = laidOut(row.line, row.piece);
    const qreal goal = goalX_;
    moveCaret(posOf(target, fromShown(target, target.layout.lineAt(row.row).xToCursor(goal))), select);
    goalX_ = goal;
  };
  switch (event->key()) {
    case Qt::Key_Left:
      moveCaret(from != to && !select ? from : itemBefore(caret_), select);
      return;
    case Qt::Key_Right:
      moveCaret(from != to && !select ? to : itemAfter(caret_), select);
      return;
    case Qt::Key_Up:
      vertical(-1);
      return;
    case Qt::Key_Down:
      vertical(1);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int rows = static_cast<int>(rowsVisible()) - 1;
      Row top = rowOf(top_);
      for (int i = 0; i < rows; ++i) {
        if (!(event->key() == Qt::Key_PageUp ? previousRow(top) : nextRow(top))) break;
      }
      top_ = rowStart(top);
      vertical(event->key() == Qt::Key_PageUp ? -rows : rows);
      return;
    }
    case Qt::Key_Home:
      moveCaret(control ? TextPoint{} : rowStart(rowOf(caret_)), select);
      return;
    case Qt::Key_End: {
      if (control) {
        moveCaret(textEnd(), select);
        return;
      }
      const Row row = rowOf(caret_);
      const Laid& laid = laidOut(row.line, row.piece);
      const QTextLine at = laid.layout.lineAt(row.row);
      const bool lastRow = row.row + 1 == laid.layout.lineCount() && isLastPiece(row.line, row.piece);
      const TextPoint end = posOf(laid, fromShown(laid, at.textStart() + at.textLength()));
      moveCaret(lastRow ? end : itemBefore(end), select);
      return;
    }
    case Qt::Key_Backspace:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ > TextPoint{}) {
        replace(itemBefore(caret_), caret_, {}, EditHistory::Kind::Backspaced);
      }
      return;
    case Qt::Key_Delete:
      if (from != to) {
        replace(from, to, {});
      } else if (caret_ < textEnd()) {
        replace(caret_, itemAfter(caret_), {}, EditHistory::Kind::Deleted);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      replace(from, to, TextSpan{"\r\n", {}, {}});
      return;
    default:
      break;
  }
  if (control && event->key() == Qt::Key_A) {
    anchor_ = {};
    moveCaret(textEnd(), true);
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && !control && (typed.front() >= u' ' || typed.front() == u'\t')) {
    typeText(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TextView::wheelEvent(QWheelEvent* event) {
  const int rows = -event->angleDelta().y() / 40;
  Row top = rowOf(top_);
  for (int i = 0; i < std::abs(rows); ++i) {
    if (!(rows < 0 ? previousRow(top) : nextRow(top))) break;
  }
  setTop(rowStart(top));
}

void TextView::scrollContentsBy(int, int) {
  if (settingScrollBar_) return;
  top_ = scrolling().placeAt(verticalScrollBar()->value());
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

void TextView::commitPreedit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (preedit_.isEmpty()) return;
  // The input method kept it: it becomes text here, and the input method
  // forgets it, so that it is not committed again elsewhere.
  QInputMethodEvent commit;
  commit.setCommitString(preedit_);
  inputMethodEvent(&commit);
  QGuiApplication::inputMethod()->reset();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  // The piece laid out with the old preedit goes; the commit is an edit of
  // the text without it.
  layouts().setPreedit({});
  const bool composingStarts = preedit_.isEmpty() && !event->preeditString().isEmpty();
  preedit_.clear();
  if (composingStarts && event->commitString().isEmpty() && event->replacementLength() == 0 && hasSelection()) {
    // Composing over a selection replaces it, as typing does: it goes now,
    // and the commit to come is the same step.
    replace(std::min(caret_, anchor_), std::max(caret_, anchor_), {});
    erasedForComposing_ = changes_;
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    TextPoint from = std::min(caret_, anchor_);
    TextPoint to = std::max(caret_, anchor_);
    if (event->replacementStart() != 0 || event->replacementLength() > 0) {
      // Relative to the caret, in units of the surrounding text it was told.
      const Surrounding around = surrounding();
      const auto units = static_cast<qint64>(around.places.size()) - 1;
      const auto caretUnit = static_cast<qint64>(
          std::upper_bound(around.places.begin(), around.places.end(), caret_) - around.places.begin() - 1);
      const auto unitAt = [&](qint64 unit) {
        // Not inside a surrogate pair: its two units share one place.
        if (lowSurrogateAt(around.text, static_cast<int>(unit))) --unit;
        return around.places[static_cast<std::size_t>(unit)];
      };
      const qint64 first = std::clamp<qint64>(caretUnit + event->replacementStart(), 0, units);
      const qint64 last =
          std::clamp<qint64>(caretUnit + event->replacementStart() + event->replacementLength(), first, units);
      from = unitAt(first);
      to = std::max(from, unitAt(last));
    }
    const bool continues = erasedForComposing_ == changes_;
    replace(from, to, encodeInput(event->commitString()),
            continues ? EditHistory::Kind::Continued : EditHistory::Kind::Other);
  }
  if (event->preeditString().isEmpty()) erasedForComposing_.reset();
  preedit_ = event->preeditString();
  preeditPos_ = caret_;
  preeditCursor_ = static_cast<int>(preedit_.size());
  preeditCursorShown_ = true;
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid()) preeditFormats_.append({attribute.start, attribute.length, format});
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
      preeditCursorShown_ = attribute.length != 0;
    }
  }
  if (preeditFormats_.isEmpty() && !preedit_.isEmpty()) {
    // An input method that gives no format still shows what is not yet text.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    preeditFormats_.append({0, static_cast<int>(preedit_.size()), underlined});
  }
  layouts().setPreedit({preedit_, preeditPos_, preeditFormats_});
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
  event->accept();
}

TextView::Surrounding TextView::surrounding() {
  const auto [line, piece] = pieceOf(caret_);
  const std::vector<TextPoint> starts = layouts().pieceStarts(line, piece + 1);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  Surrounding around;
  const TextPoint first = starts[piece > 0 ? piece - 1 : 0];
  around.start = lineStart + first.byte;
  const bool toLineEnd = piece + 2 >= starts.size();
  around.end = toLineEnd ? text_.bytes().lineEnd(line) : lineStart + starts[piece + 2].byte;
  const std::size_t endUncoded = toLineEnd ? text_.uncodedAt(around.end) : starts[piece + 2].uncoded;
  // A kept byte or a lone CR or LF is no character the input method could
  // read; it still takes its one unit.
  decodeUnits(text_, {around.start, first.uncoded}, {around.end, endUncoded}, u'\uFFFD', around.text,
              around.places, nullptr, nullptr);
  return around;
}

std::optional<qreal> TextView::pieceTop(std::size_t line, std::size_t piece) {
  Row row = rowOf(std::min(top_, textEnd()));
  qreal y = -laidOut(row.line, row.piece).layout.lineAt(row.row).y();
  while (y < viewport()->height()) {
    if (row.line == line && row.piece == piece) return y;
    const Laid& laid = laidOut(row.line, row.piece);
    y += laid.height;
    row.row = laid.layout.lineCount() - 1;
    if (!nextRow(row)) break;
  }
  return std::nullopt;
}

void TextView::tellInputMethod(Qt::InputMethodQueries queries) {
  if (hasFocus()) QGuiApplication::inputMethod()->update(queries);
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  auto& self = const_cast<TextView&>(*this);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImFont:
      return font();
    case Qt::ImHints:
      return QVariant::fromValue(inputMethodHints() | Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
      return QVariant();  // no bound of the view's own
    case Qt::ImCursorRectangle: {
      // The caret inside the preedit while composing, so the candidates
      // open by what is being converted.
      const auto [line, piece] = self.pieceOf(caret_);
      const Laid& laid = self.laidOut(line, piece);
      const int shown = laid.preeditAt >= 0 ? laid.preeditAt + preeditCursor_ : toShown(laid, unitOf(laid, caret_));
      const std::optional<qreal> top = self.pieceTop(line, piece);
      if (!top) return QRect();
      const QTextLine at = laid.layout.lineForTextPosition(shown);
      const QRectF caret(kMargin + at.cursorToX(shown), *top + at.y(), 1, at.height());
      return caret.translated(viewport()->pos()).toAlignedRect();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: {
      const Surrounding around = self.surrounding();
      const auto unitAt = [&around](TextPoint pos) {
        pos = std::clamp(pos, around.places.front(), around.places.back());
        int unit = static_cast<int>(std::upper_bound(around.places.begin(), around.places.end(), pos) -
                                    around.places.begin() - 1);
        if (lowSurrogateAt(around.text, unit)) --unit;
        return unit;
      };
      const int caret = unitAt(caret_);
      const int anchor = unitAt(anchor_);
      switch (query) {
        case Qt::ImSurroundingText:
          return around.text;
        case Qt::ImCursorPosition:
          return caret;
        case Qt::ImAnchorPosition:
          return anchor;
        case Qt::ImCurrentSelection:
          return around.text.mid(std::min(caret, anchor), std::abs(caret - anchor));
        case Qt::ImTextBeforeCursor:
          return around.text.left(caret);
        default:
          return around.text.mid(caret);
      }
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

namespace {

bool isLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u'\u2028' || unit == u'\u2029'; }

// One line of input, without line breaks, onto `span`: what code page 932
// has a code for as its bytes, anything else kept beside them.
void encodeLine(std::u16string_view line, TextSpan& span) {
  while (!line.empty()) {
    try {
      span.bytes += encodeCp932(line, RawBytes::Refuse);
      return;
    } catch (const UnencodableCharacter& refused) {
      // Everything before it was encoded, so holds no surrogate: its column
      // counts units.
      const std::size_t at = std::min(refused.column() - 1, line.size() - 1);
      span.bytes += encodeCp932(line.substr(0, at), RawBytes::Refuse);
      char32_t character = line[at];
      std::size_t units = 1;
      if (QChar::isHighSurrogate(line[at]) && at + 1 < line.size() && QChar::isLowSurrogate(line[at + 1])) {
        character = QChar::surrogateToUcs4(line[at], line[at + 1]);
        units = 2;
      } else if (isRawByteStandIn(line[at])) {
        // A byte's stand-in from another program is no byte of ours.
        character = U'\uFFFD';
      }
      span.uncoded.push_back({span.bytes.size(), character});
      line.remove_prefix(at + units);
    }
  }
}

}  // namespace

TextSpan TextView::encodeInput(const QString& text) {
  TextSpan span;
  const std::u16string units = text.toStdU16String();
  std::size_t from = 0;
  for (;;) {
    std::size_t brk = from;
    while (brk < units.size() && !isLineBreak(units[brk])) ++brk;
    encodeLine(std::u16string_view(units).substr(from, brk - from), span);
    if (brk == units.size()) break;
    span.bytes += "\r\n";
    from = brk + (units[brk] == u'\r' && brk + 1 < units.size() && units[brk + 1] == u'\n' ? 2 : 1);
  }
  return span;
}

void TextView::typeText(const QString& typed) {
  replace(std::min(caret_, anchor_), std::max(caret_, anchor_), encodeInput(typed), EditHistory::Kind::Typed);
}

void TextView::replace(TextPoint from, TextPoint to, TextSpan inserted, EditHistory::Kind kind) {
  if (from == to && inserted.empty()) return;
  // The document decides the seams and the byte held kept at the edit's ends.
  const TextPoint insertedEnd = pointAfter(from, inserted.bytes.size(), inserted.uncoded);
  const bool breaks = inserted.bytes.find("\r\n") != std::string::npos;
  const TextPoint caretBefore = caret_;
  changeText(from, to, insertedEnd, breaks,
             [&] { return document_.write(from, to, std::move(inserted), kind, caretBefore); });
}

template <typename Apply>
void TextView::changeText(TextPoint fromPoint, TextPoint toPoint, TextPoint insertedEnd, bool breaks, Apply&& apply) {
  const LayoutCache::Edit edit = layouts().beforeEdit(fromPoint, toPoint, breaks);
  const TextPoint topBefore = top_;

  const TextPoint caret = apply();
  ++changes_;

  const bool sameRows = layouts().afterEdit(edit, insertedEnd);
  if (top_.byte > fromPoint.byte) top_ = {fromPoint.byte, 0};
  caret_ = anchor_ = caret;
  goalX_ = -1;
  updateScrollBar();
  ensureCaretVisible();
  // A change that moved no row repaints the edited piece alone.
  QRect changed = viewport()->rect();
  if (sameRows && top_ == topBefore) {
    for (const OnScreen& piece : onScreen_) {
      if (piece.line != edit.line || piece.piece != edit.edited) continue;
      changed = QRectF(0, piece.y, viewport()->width(), edit.heightBefore).toAlignedRect() & viewport()->rect();
    }
  }
  viewport()->update(changed);
  tellInputMethod();
  emit replaced(told_.from, told_.erasedTo, told_.insertedTo);
  emit caretMoved();
  emit contentsChanged();
}

void TextView::moveCaret(TextPoint pos, bool select) {
  caret_ = std::min(pos, textEnd());
  if (!select) anchor_ = caret_;
  goalX_ = -1;
  ensureCaretVisible();
  viewport()->update();
  tellInputMethod();
  emit caretMoved();
}

void TextView::ensureCaretVisible() {
  top_ = rowStart(rowOf(std::min(top_, textEnd())));
  const Row caret = rowOf(caret_);
  if (caret_ < top_) {
    setTop(rowStart(caret));
    return;
  }
  const std::size_t rows = rowsVisible();
  Row row = rowOf(top_);
  for (std::size_t i = 0; i < rows; ++i) {
    if (row.line == caret.line && row.piece == caret.piece && row.row == caret.row) {
      setTop(top_);
      return;
    }
    if (!nextRow(row)) break;
  }
  Row top = caret;
  for (std::size_t i = 1; i < rows; ++i) {
    if (!previousRow(top)) break;
  }
  setTop(rowStart(top));
}

void TextView::setTop(TextPoint pos) {
  // No scrolling past the page that ends on the last row.
  pos = scrolling().clampTop(pos);
  const int value = scroll_.valueOf(pos);
  if (pos == top_ && verticalScrollBar()->value() == value) return;
  top_ = pos;
  settingScrollBar_ = true;
  verticalScrollBar()->setValue(value);
  settingScrollBar_ = false;
  viewport()->update();
  tellInputMethod(Qt::ImCursorRectangle);
}

std::size_t TextView::bytesPerRow() const {
  // A half-width character is one byte and a full-width one two, so a row
  // holds about as many bytes as half-width characters fit across it.
  const qreal width = std::max<qreal>(16, viewport()->width() - 2 * kMargin);
  const qreal halfWidth = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
  return std::max<std::size_t>(1, static_cast<std::size_t>(width / halfWidth));
}

ScrollModel& TextView::scrolling() {
  layouts();
  scroll_.setViewport(rowsVisible(), bytesPerRow());
  return scroll_;
}

void TextView::updateScrollBar() {
  // In rows: an arrow moves one, the trough a page.
  scrolling().update();
  top_ = scroll_.clampTop(top_);
  settingScrollBar_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, 0);
  bar->setRange(0, scroll_.maximum());
  bar->setSingleStep(1);
  bar->setPageStep(static_cast<int>(rowsVisible()));
  bar->setValue(scroll_.valueOf(top_));
  settingScrollBar_ = false;
}

void TextView::scrollBarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      scrollRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      scrollRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      scrollRows(scrolling().pageRows());
      break;
    case QAbstractSlider::SliderPageStepSub:
      scrollRows(-scrolling().pageRows());
      break;
    default:
      return;  // a drag, or to the start or end: by the value
  }
  // The bar moves to where the rows went, not by its own step.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

}  // namespace sorv
