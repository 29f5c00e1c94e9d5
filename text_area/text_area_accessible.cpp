/*
 * Gives the text area an accessibility interface through which assistive tools read, select and
 * edit its text. accessibleTextArea is a factory that answers only for TextAreaEdit widgets, and
 * installTextAreaAccessibility registers it with Qt. Offsets are document positions clamped to
 * 0..characterCount. Reading, selecting and locating go through QTextCursors made at those
 * offsets. Every edit, including setting the whole Value, goes through the area's writeOver, and
 * only when the area is not read-only.
 */
#include "text_area/text_area_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "text_area/text_area_edit.h"

namespace sorv {
namespace {

// One object serves as widget, text and editable-text interface; interface_cast hands out the base
// that matches the type asked for.
class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextAreaAccessible(TextAreaEdit* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Read-only and editable are exclusive, chosen by the area's read-only flag at each call.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (area()->isReadOnly()) {
      state.readOnly = true;
    } else {
      state.editable = true;
    }
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return area()->toPlainText();
    return QAccessibleWidget::text(kind);
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) {
      QAccessibleWidget::setText(kind, text);
      return;
    }
    // Setting the Value replaces the whole text, 0 to characterCount, in one writeOver; on a
    // read-only area it does nothing.
    if (!area()->isReadOnly()) area()->writeOver(0, characterCount(), text);
  }

  // Reading.
  QString text(int startOffset, int endOffset) const override {
    QTextCursor cursor = cursorAt(startOffset);
    cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
    // An end before the start simply selects backwards. selectedText separates blocks with U+2029,
    // so each block break becomes one LF.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
  }
  // The document's count includes one more character than the text holds, so one is taken off.
  int characterCount() const override { return area()->document()->characterCount() - 1; }

  int cursorPosition() const override { return area()->textCursor().position(); }
  void setCursorPosition(int position) override { area()->setTextCursor(cursorAt(position)); }

  int selectionCount() const override { return area()->textCursor().hasSelection() ? 1 : 0; }
  // Outputs are zeroed first, so an index other than 0, or no selection, reports 0..0.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
    const QTextCursor cursor = area()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
  }
  // Only one selection exists, so adding one replaces the current one.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex != 0) return;
    QTextCursor cursor = area()->textCursor();
    cursor.clearSelection();
    area()->setTextCursor(cursor);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0) return;
    QTextCursor cursor = cursorAt(startOffset);
    cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
    area()->setTextCursor(cursor);
  }

  QRect characterRect(int offset) const override {
    const QTextCursor at = cursorAt(offset);
    QRect box = area()->cursorRect(at);
    // As wide as the character, when it and the next position share a row.
    if (offset < characterCount()) {
      const QRect next = area()->cursorRect(cursorAt(offset + 1));
      // Widened only when the next position is on the same row to the right; at a wrapped row's
      // end or the last offset, the caret's own width stays.
      if (next.top() == box.top() && next.left() > box.left()) box.setRight(next.left());
    }
    // The box is mapped from viewport to screen coordinates.
    return QRect(area()->viewport()->mapToGlobal(box.topLeft()), box.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint inside = area()->viewport()->mapFromGlobal(point);
    // A point outside the viewport gives -1.
    if (!area()->viewport()->rect().contains(inside)) return -1;
    return area()->cursorForPosition(inside).position();
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    // The edit control scrolls only to its caret: the caret visits the end,
    // then the start, and goes back where it was, the view staying.
    TextAreaEdit& edit = *area();
    const QTextCursor caret = edit.textCursor();
    edit.setTextCursor(cursorAt(endIndex));
    edit.ensureCursorVisible();
    edit.setTextCursor(cursorAt(startIndex));
    edit.ensureCursorVisible();
    // The scroll values are read after the start is made visible, then restored after the caret
    // returns, since moving the caret may scroll again.
    const int vertical = edit.verticalScrollBar()->value();
    const int horizontal = edit.horizontalScrollBar()->value();
    edit.setTextCursor(caret);
    edit.verticalScrollBar()->setValue(vertical);
    edit.horizontalScrollBar()->setValue(horizontal);
  }
  // The text is all of one font and colour.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    // Any offset within 0..characterCount gets one attribute-free run over the whole text; an
    // offset outside it gets -1 for both ends.
    if (offset < 0 || offset > characterCount()) *startOffset = *endOffset = -1;
    return {};
  }

  // Editing.
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
  // Inserting and deleting are replacements, of an empty range or with empty text.
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    if (!area()->isReadOnly()) area()->writeOver(startOffset, endOffset, text);
  }

 private:
  TextAreaEdit* area() const { return static_cast<TextAreaEdit*>(widget()); }
  // Keeps every offset a valid position: with 10 characters, 15 becomes 10 and -3 becomes 0.
  int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
  QTextCursor cursorAt(int offset) const {
    QTextCursor cursor(area()->document());
    cursor.setPosition(clamped(offset));
    return cursor;
  }
};

QAccessibleInterface* accessibleTextArea(const QString& className, QObject* object) {
  // The match is on the exact class name; any other widget gets nullptr, leaving it to Qt's other
  // factories.
  if (className != QLatin1String(TextAreaEdit::staticMetaObject.className())) return nullptr;
  return new TextAreaAccessible(static_cast<TextAreaEdit*>(object));
}

}  // namespace

void installTextAreaAccessibility() {
  // Qt keeps one entry per factory, however many text areas install it.
  QAccessible::installFactory(accessibleTextArea);
}

}  // namespace sorv
