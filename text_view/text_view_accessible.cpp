#include "text_view/text_view_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "text_view/text_view.h"
#include "text_model/unit_index.h"

namespace sorv {
namespace {

// A line longer than this is read for words and sentences a window around
// the offset at a time, not whole.
constexpr int kMostWindowUnits = 8 * 1024;
// What an event tells of a change's text at most: a load of a large file
// would otherwise send the whole text over the bus. The rest is read from
// the text as for any other question.
constexpr int kMostToldUnits = 1 << 20;

// Qt's own search for characters, words and sentences, over a short text.
class WindowText : public QAccessibleTextInterface {
 public:
  explicit WindowText(const QString& text) : text_(text) {}
  QString text(int startOffset, int endOffset) const override { return text_.mid(startOffset, endOffset - startOffset); }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = -1;
    return {};
  }

 private:
  QString text_;
};

class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextViewAccessible(TextView* view)
      : QAccessibleWidget(view, QAccessible::EditableText), units_(view->editedText()) {
    // The receiver goes with the interface, and its connections with it.
    QObject::connect(view, &TextView::aboutToReplace, &receiver_,
                     [this](TextPoint from, TextPoint to) { aboutToReplace(from, to); });
    QObject::connect(view, &TextView::replaced, &receiver_,
                     [this](TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
                       replaced(from, erasedTo, insertedTo);
                     });
    QObject::connect(view, &TextView::caretMoved, &receiver_, [this] { caretMoved(); });
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    state.editable = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return view()->textBetween({}, self().units_.pointAt(characterCount()));
    return QAccessibleWidget::text(kind);
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) {
      QAccessibleWidget::setText(kind, text);
      return;
    }
    replaceText(0, characterCount(), text);
  }

  // Reading.
  QString text(int startOffset, int endOffset) const override {
    const int from = clamped(startOffset);
    const int to = clamped(endOffset);
    if (to <= from) return {};
    return view()->textBetween(pointAt(from), pointAt(to));
  }
  int characterCount() const override {
    return static_cast<int>(std::min<std::size_t>(self().units_.size(), std::numeric_limits<int>::max()));
  }

  int cursorPosition() const override { return offsetOf(view()->caret()); }
  void setCursorPosition(int position) override {
    const TextPoint at = pointAt(clamped(position));
    view()->setSelection(at, at);
  }

  int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection()) return;
    const int caret = offsetOf(view()->caret());
    const int anchor = offsetOf(view()->anchor());
    *startOffset = std::min(caret, anchor);
    *endOffset = std::max(caret, anchor);
  }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex != 0) return;
    view()->setSelection(view()->caret(), view()->caret());
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0) return;
    view()->setSelection(pointAt(clamped(startOffset)), pointAt(clamped(endOffset)));
  }

  QRect characterRect(int offset) const override {
    if (offset < 0 || offset > characterCount()) return {};
    const QRect box = view()->itemRect(pointAt(offset));
    if (box.isEmpty()) return {};
    return QRect(view()->viewport()->mapToGlobal(box.topLeft()), box.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint inside = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(inside)) return -1;
    return offsetOf(view()->pointAt(inside));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    view()->showPoint(pointAt(clamped(endIndex)));
    view()->showPoint(pointAt(clamped(startIndex)));
  }
  // The text is all of one font and colour.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    if (offset < 0 || offset > characterCount()) *startOffset = *endOffset = -1;
    return {};
  }

  // Lines are the rows on screen, paragraphs the text's lines (a long one
  // whole), words the view's own (a run of one script), characters and
  // sentences as Qt finds them in the line or, in a long line, in a window
  // around the offset; a line break is a word and a character of its own and
  // ends a sentence. What lies before or after an offset is the stretch next
  // to the one holding it, in the line before or after at a line's ends.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    return around(offset, type, Before, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    return around(offset, type, After, startOffset, endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    return around(offset, type, At, startOffset, endOffset);
  }

  // Editing.
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    const int from = clamped(startOffset);
    const int to = std::max(from, clamped(endOffset));
    view()->writeText(pointAt(from), pointAt(to), text, true);
  }

 private:
  enum Where { Before, At, After };

  TextView* view() const { return static_cast<TextView*>(widget()); }
  // The index is a cache: the questions of a const interface fill it.
  TextViewAccessible& self() const { return const_cast<TextViewAccessible&>(*this); }
  int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
  TextPoint pointAt(int offset) const { return self().units_.pointAt(static_cast<std::size_t>(std::max(offset, 0))); }
  int offsetOf(TextPoint at) const { return static_cast<int>(self().units_.offsetOf(at)); }

  // The line holding `offset`, as offsets: from its start to its end, past
  // its line break.
  std::pair<int, int> lineAround(int offset) const {
    const ChunkedText& text = view()->text();
    const std::size_t line = text.lineOf(pointAt(offset).byte);
    const int start = offsetOf({text.lineStart(line), 0});
    const int end = line + 1 < text.lineCount() ? offsetOf({text.lineStart(line + 1), 0}) : characterCount();
    return {start, end};
  }

  using Span = std::pair<int, int>;

  // The row on screen holding `offset`, or the one before or after it.
  std::optional<Span> rowNear(int offset, Where where) const {
    const std::optional<std::pair<TextPoint, TextPoint>> row =
        view()->rowNear(pointAt(offset), where == Before ? -1 : where == After ? 1 : 0);
    if (!row) return std::nullopt;
    return Span{offsetOf(row->first), offsetOf(row->second)};
  }

  // The word, character or sentence holding the unit at `offset` (the last
  // one for the text's end), as offsets; empty only in an empty text. Words
  // are never Qt's: its search for the word at an offset of a line of kanji
  // and kana alone does not return (Qt 6.4).
  Span stretchAt(int offset, QAccessible::TextBoundaryType type) const {
    const int count = characterCount();
    if (count == 0) return {0, 0};
    offset = std::min(offset, count - 1);
    const TextPoint at = pointAt(offset);
    if (type == QAccessible::WordBoundary) {
      // The view's words end at a line's end; its line break stands alone.
      const int next = offsetOf(pointAt(offset + 1));
      if (view()->textBetween(at, pointAt(next)) == QLatin1String("\n")) return {offsetOf(at), next};
      const auto [first, second] = view()->wordAround(at);
      return {offsetOf(first), offsetOf(second)};
    }
    auto [from, to] = lineAround(offset);
    if (to - from > kMostWindowUnits) {
      from = std::max(from, offset - kMostWindowUnits / 2);
      to = std::min(to, from + kMostWindowUnits);
    }
    // Start and end on items, never inside a surrogate pair.
    from = offsetOf(pointAt(from));
    const WindowText window(text(from, to));
    int start = -1;
    int end = -1;
    window.textAtOffset(offset - from, type, &start, &end);
    if (start < 0) return {offset, offsetOf(pointAt(offset + 1))};
    return {from + start, from + end};
  }

  QString around(int offset, QAccessible::TextBoundaryType type, Where where, int* startOffset,
                 int* endOffset) const {
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset == -2) offset = cursorPosition();
    if (offset == -1) offset = count;
    if (offset < 0 || offset > count) return {};
    std::optional<Span> found;
    if (type == QAccessible::NoBoundary) {
      found = Span{0, count};
    } else if (type == QAccessible::LineBoundary) {
      found = rowNear(offset, where);
    } else if (type == QAccessible::ParagraphBoundary) {
      found = lineAround(offset);
      if (where == Before) found = found->first == 0 ? std::nullopt : std::optional(lineAround(found->first - 1));
      if (where == After) found = found->second >= count ? std::nullopt : std::optional(lineAround(found->second));
    } else {
      found = stretchAt(offset, type);
      if (where == Before) found = found->first == 0 ? std::nullopt : std::optional(stretchAt(found->first - 1, type));
      if (where == After) found = found->second >= count ? std::nullopt : std::optional(stretchAt(found->second, type));
    }
    // Nothing after the last line, not even the empty one a line break ends the text with.
    if (!found || (where == After && found->first >= count)) return {};
    *startOffset = found->first;
    *endOffset = found->second;
    return text(found->first, found->second);
  }

  // Events, sent only while assistive technology is active; otherwise the
  // counts are dropped, not kept in step.
  void aboutToReplace(TextPoint from, TextPoint to) {
    pending_.reset();
    if (!QAccessible::isActive()) return;
    const int offset = offsetOf(from);
    pending_ = Pending{offset, told(from, offset, to)};
  }
  void replaced(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
    if (!QAccessible::isActive() || !pending_) {
      units_.clear();
      pending_.reset();
      caret_.reset();
      return;
    }
    const Pending before = *std::exchange(pending_, std::nullopt);
    units_.replaced(from, erasedTo, insertedTo);
    const QString inserted = told(from, before.offset, insertedTo);
    if (before.erased.isEmpty() && inserted.isEmpty()) return;
    if (before.erased.isEmpty()) {
      QAccessibleTextInsertEvent event(view(), before.offset, inserted);
      QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
      QAccessibleTextRemoveEvent event(view(), before.offset, before.erased);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(view(), before.offset, before.erased, inserted);
      QAccessible::updateAccessibility(&event);
    }
  }
  void caretMoved() {
    if (!QAccessible::isActive()) return;
    const Caret now{cursorPosition(), offsetOf(view()->anchor())};
    if (caret_ && *caret_ == now) return;
    const bool selectionMoved = !caret_ || (caret_->anchor != caret_->caret) || (now.anchor != now.caret);
    caret_ = now;
    if (selectionMoved) {
      QAccessibleTextSelectionEvent event(view(), std::min(now.caret, now.anchor), std::max(now.caret, now.anchor));
      event.setCursorPosition(now.caret);
      QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(view(), now.caret);
    QAccessible::updateAccessibility(&event);
  }

  // The text between `from` (at `offset`) and `to`, as far as an event tells it.
  QString told(TextPoint from, int offset, TextPoint to) const {
    const int end = offsetOf(to);
    return view()->textBetween(from, end - offset > kMostToldUnits ? pointAt(offset + kMostToldUnits) : to);
  }

  struct Pending {
    int offset = 0;
    QString erased;
  };
  struct Caret {
    int caret = 0;
    int anchor = 0;
    friend bool operator==(const Caret&, const Caret&) = default;
  };
  QObject receiver_;
  UnitIndex units_;
  std::optional<Pending> pending_;
  std::optional<Caret> caret_;  // as last told
};

QAccessibleInterface* accessibleTextView(const QString& className, QObject* object) {
  if (className != QLatin1String(TextView::staticMetaObject.className())) return nullptr;
  return new TextViewAccessible(static_cast<TextView*>(object));
}

}  // namespace

void installTextViewAccessibility() {
  // Qt keeps one entry per factory, however many views install it.
  QAccessible::installFactory(accessibleTextView);
}

}  // namespace sorv
