// The clipboard, the X11 primary selection and the context menu of the text
// view, through its places and writeText.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <new>

#include "text_view/clipboard_promise.h"
#include "text_view/clipboard_text.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

std::pair<TextPoint, TextPoint> selectionOf(const TextView& view) {
  const TextPoint caret = view.caret();
  const TextPoint anchor = view.anchor();
  // By place, not by byte: a selection of characters without a code alone
  // has both ends at one byte.
  return caret < anchor ? std::pair(caret, anchor) : std::pair(anchor, caret);
}

// The primary selection as X11 means it: whatever the view has selected when
// another program asks, read then, so that selecting a whole long text by
// keys costs nothing until someone pastes it.
class PrimarySelection : public QMimeData {
 public:
  explicit PrimarySelection(TextView* view) : view_(view) {}

  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }
  QStringList formats() const override {
    if (view_ == nullptr || !view_->hasSelection()) return {};
    return {QStringLiteral("text/plain")};
  }

 protected:
  // Made straight into the form asked for: UTF-8 for another program, the
  // toolkit's string for QMimeData::text().
  // Nothing when it does not fit in memory: the request comes from the event
  // loop, where nothing could report it.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != u"text/plain" || view_ == nullptr || !view_->hasSelection()) return {};
    const auto [from, to] = selectionOf(*view_);
    try {
      if (type.id() == QMetaType::QString) return utf16Between(view_->editedText(), from, to);
      return utf8Between(view_->editedText(), from, to);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }

 private:
  QPointer<TextView> view_;
};

// An item of the edit control's menu, as Qt names and translates it.
QAction* addItem(QMenu* menu, const char* text, const char* name, QKeySequence::StandardKey key, bool enabled) {
  QString caption = QCoreApplication::translate("QWidgetTextControl", text);
  if (key != QKeySequence::UnknownKey) {
    caption += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
  }
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setEnabled(enabled);
  return action;
}

}  // namespace

TextView::~TextView() {
  // The clipboard may outlive the view (a clipboard manager asks for it as
  // the program ends): a promise of this text takes its own copy first.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (auto* promise = dynamic_cast<const ClipboardPromise*>(data)) {
    const_cast<ClipboardPromise*>(promise)->letGoOf(document_);
  }
}

// A promise of the selection, not its text: a copy of a long text costs
// nothing until it is pasted, and then only the form asked for.
void TextView::copy() {
  if (!hasSelection()) return;
  const auto [from, to] = selectionOf(*this);
  QGuiApplication::clipboard()->setMimeData(new ClipboardPromise(document_, from, to));
}

void TextView::cut() {
  if (!hasSelection()) return;
  const auto [from, to] = selectionOf(*this);
  // Made before the erase, which makes it take its own copy of the text.
  auto promise = std::make_unique<ClipboardPromise>(document_, from, to);
  writeText(from, to, {});
  // An erase the view refused (it would join the items either side) leaves
  // the selection, and the clipboard as it was.
  if (!hasSelection()) QGuiApplication::clipboard()->setMimeData(promise.release());
}

void TextView::paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!takesText(data)) return;
  // Our own promise is asked directly, so that a text too large for memory
  // is reported (the view's events catch it) rather than pasted as nothing.
  const auto* promise = dynamic_cast<const ClipboardPromise*>(data);
  const QString text = promise != nullptr ? promise->wholeText() : data->text();
  if (text.isEmpty()) return;
  const auto [from, to] = selectionOf(*this);
  writeText(from, to, text);
}

void TextView::deleteSelection() {
  if (!hasSelection()) return;
  const auto [from, to] = selectionOf(*this);
  writeText(from, to, {});
}

void TextView::selectAll() {
  setSelection({}, textEnd());
  claimPrimarySelection();
}

void TextView::claimPrimarySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !hasSelection()) return;
  // Once offered it reads the selection of the moment; offered again only
  // when another program has taken it since.
  if (clipboard->ownsSelection() && dynamic_cast<const PrimarySelection*>(clipboard->mimeData(QClipboard::Selection))) {
    return;
  }
  clipboard->setMimeData(new PrimarySelection(this), QClipboard::Selection);
}

bool TextView::takesText(const QMimeData* data) {
  if (data == nullptr || !data->hasText()) return false;
  // A promise of a selection holds at least one item: not made into text
  // only to be asked whether it is empty (the menu asks on every opening).
  if (dynamic_cast<const ClipboardPromise*>(data) != nullptr) return true;
  return !data->text().isEmpty();
}

QMenu* TextView::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  const bool selected = hasSelection();
  connect(addItem(menu, "&Undo", "edit-undo", QKeySequence::Undo, canUndo()), &QAction::triggered, this,
          &TextView::undo);
  connect(addItem(menu, "&Redo", "edit-redo", QKeySequence::Redo, canRedo()), &QAction::triggered, this,
          &TextView::redo);
  menu->addSeparator();
  connect(addItem(menu, "Cu&t", "edit-cut", QKeySequence::Cut, selected), &QAction::triggered, this, &TextView::cut);
  connect(addItem(menu, "&Copy", "edit-copy", QKeySequence::Copy, selected), &QAction::triggered, this,
          &TextView::copy);
  connect(addItem(menu, "&Paste", "edit-paste", QKeySequence::Paste,
                  takesText(QGuiApplication::clipboard()->mimeData())),
          &QAction::triggered, this, &TextView::paste);
  connect(addItem(menu, "Delete", "edit-delete", QKeySequence::UnknownKey, selected), &QAction::triggered, this,
          &TextView::deleteSelection);
  menu->addSeparator();
  connect(addItem(menu, "Select All", "select-all", QKeySequence::SelectAll, textEnd() > TextPoint{}),
          &QAction::triggered, this, &TextView::selectAll);
  return menu;
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the keyboard, at the caret rather than wherever the pointer is.
    const QRect caret = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (caret.isValid()) at = mapToGlobal(caret.bottomLeft());
  }
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(at);
  event->accept();
}

bool TextView::clipboardKey(QKeyEvent* event) {
  restartBlinking();
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    // The Menu key comes as a context menu event of its own on X11.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()), event->modifiers());
    contextMenuEvent(&menu);
  } else {
    // A selection made by keys becomes the primary selection once the key
    // has made it.
    if (event->modifiers() & Qt::ShiftModifier || event->matches(QKeySequence::SelectAll)) {
      QMetaObject::invokeMethod(this, &TextView::claimPrimarySelection, Qt::QueuedConnection);
    }
    return false;
  }
  event->accept();
  return true;
}

}  // namespace sorv
