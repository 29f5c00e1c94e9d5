#include "text_view/composition.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextLine>
#include <algorithm>
#include <cstdlib>

#include "text_view/shown_units.h"
#include "text_view/text_view.h"
#include "text_view/text_view_margin.h"

namespace sorv {

std::optional<int> Composition::caretIn(int preeditAt) const {
  if (!cursorShown_) return std::nullopt;
  return preeditAt + cursor_;
}

void Composition::take(QInputMethodEvent& event) {
  // The piece laid out with the old preedit goes; the commit is an edit of
  // the text without it.
  view_.layouts().setPreedit({});
  const bool composingStarts = preedit_.isEmpty() && !event.preeditString().isEmpty();
  preedit_.clear();
  const TextPoint caret = view_.caret();
  const TextPoint anchor = view_.anchor();
  if (composingStarts && event.commitString().isEmpty() && event.replacementLength() == 0 && caret != anchor) {
    // Composing over a selection replaces it, as typing does: it goes now,
    // and the commit to come is the same step.
    view_.replace(std::min(caret, anchor), std::max(caret, anchor), {});
    erasedForComposing_ = view_.changes_;
  }
  if (!event.commitString().isEmpty() || event.replacementLength() > 0) {
    TextPoint from = std::min(view_.caret(), view_.anchor());
    TextPoint to = std::max(view_.caret(), view_.anchor());
    if (event.replacementStart() != 0 || event.replacementLength() > 0) {
      // Relative to the caret, in units of the surrounding text it was told.
      const Surrounding around = surrounding();
      const auto units = static_cast<qint64>(around.places.size()) - 1;
      const auto caretUnit = static_cast<qint64>(
          std::upper_bound(around.places.begin(), around.places.end(), view_.caret()) - around.places.begin() - 1);
      const auto unitAt = [&](qint64 unit) {
        // Not inside a surrogate pair: its two units share one place.
        if (lowSurrogateAt(around.text, static_cast<int>(unit))) --unit;
        return around.places[static_cast<std::size_t>(unit)];
      };
      const qint64 first = std::clamp<qint64>(caretUnit + event.replacementStart(), 0, units);
      const qint64 last =
          std::clamp<qint64>(caretUnit + event.replacementStart() + event.replacementLength(), first, units);
      from = unitAt(first);
      to = std::max(from, unitAt(last));
    }
    const bool continues = erasedForComposing_ == view_.changes_;
    EditHistory::Kind kind = continues ? EditHistory::Kind::Continued : EditHistory::Kind::Other;
    if (view_.overwriting() && from == to && !continues && event.replacementLength() == 0 &&
        event.replacementStart() == 0) {
      // As GTK's editors do it: a commit while overwriting writes over the
      // one character after the caret, whatever its length, unless the
      // caret is at a line's end.
      to = view_.overwrittenEnd(from, 1);
      kind = EditHistory::Kind::Overwritten;
    }
    view_.replace(from, to, TextView::encodeInput(event.commitString()), kind);
  }
  if (event.preeditString().isEmpty()) erasedForComposing_.reset();
  preedit_ = event.preeditString();
  at_ = view_.caret();
  cursor_ = static_cast<int>(preedit_.size());
  cursorShown_ = true;
  formats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid()) formats_.append({attribute.start, attribute.length, format});
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      cursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
      cursorShown_ = attribute.length != 0;
    }
  }
  if (formats_.isEmpty() && !preedit_.isEmpty()) {
    // An input method that gives no format still shows what is not yet text.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    formats_.append({0, static_cast<int>(preedit_.size()), underlined});
  }
  // The piece the preedit now stands in is laid out again with it.
  view_.layouts().setPreedit({preedit_, at_, formats_});
  view_.ensureCaretVisible();
  view_.viewport()->update();
  tell(Qt::ImCursorRectangle);
  event.accept();
}

void Composition::commit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (preedit_.isEmpty()) return;
  // The input method kept it: it becomes text here, and the input method
  // forgets it, so that it is not committed again elsewhere.
  QInputMethodEvent commit;
  commit.setCommitString(preedit_);
  take(commit);
  QGuiApplication::inputMethod()->reset();
}

void Composition::tell(Qt::InputMethodQueries queries) const {
  if (view_.hasFocus()) QGuiApplication::inputMethod()->update(queries);
}

Composition::Surrounding Composition::surrounding() const {
  const auto [line, piece] = view_.pieceOf(view_.caret());
  // Cut only as far as the piece after the caret's.
  const std::vector<TextPoint>& starts = view_.layouts().pieceStarts(line, piece + 1);
  const EditedText& text = view_.editedText();
  const std::size_t lineStart = text.bytes().lineStart(line);
  Surrounding around;
  const TextPoint first = starts[piece > 0 ? piece - 1 : 0];
  around.start = {lineStart + first.byte, first.uncoded};
  if (piece + 2 >= starts.size()) {
    const std::size_t lineEnd = text.bytes().lineEnd(line);
    around.end = {lineEnd, text.uncodedAt(lineEnd)};
  } else {
    around.end = {lineStart + starts[piece + 2].byte, starts[piece + 2].uncoded};
  }
  // A kept byte or a lone CR or LF is no character the input method could
  // read; it still takes its one unit.
  decodeUnits(text, around.start, around.end, u'\uFFFD', around.text, around.places, nullptr, nullptr);
  return around;
}

int Composition::unitIn(const Surrounding& around, TextPoint pos) {
  pos = std::clamp(pos, around.places.front(), around.places.back());
  int unit = static_cast<int>(std::upper_bound(around.places.begin(), around.places.end(), pos) -
                              around.places.begin() - 1);
  if (lowSurrogateAt(around.text, unit)) --unit;
  return unit;
}

QVariant Composition::answer(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImFont:
      return view_.font();
    case Qt::ImHints:
      return QVariant::fromValue(view_.inputMethodHints() | Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
      return QVariant();  // no bound of the view's own
    case Qt::ImCursorRectangle: {
      // The caret inside the preedit while composing, so the candidates
      // open by what is being converted.
      const auto [line, piece] = view_.pieceOf(view_.caret());
      const auto& laid = view_.laidOut(line, piece);
      const int shown = laid.preeditAt >= 0 ? laid.preeditAt + cursor_
                                            : TextView::toShown(laid, TextView::unitOf(laid, view_.caret()));
      const std::optional<qreal> top = view_.pieceTop(line, piece);
      if (!top) return QRect();
      const QTextLine at = laid.layout.lineForTextPosition(shown);
      const QRectF caret(kMargin + at.cursorToX(shown), *top + at.y(), 1, at.height());
      return caret.translated(view_.viewport()->pos()).toAlignedRect();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: {
      const Surrounding around = surrounding();
      const int caret = unitIn(around, view_.caret());
      const int anchor = unitIn(around, view_.anchor());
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
      return view_.widgetAnswer(query);
  }
}

}  // namespace sorv
