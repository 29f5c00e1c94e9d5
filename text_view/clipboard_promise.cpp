#include "text_view/clipboard_promise.h"

#include <algorithm>
#include <new>
#include <utility>

#include "text_view/clipboard_text.h"

namespace sorv {
namespace {

const QString& textPlain() {
  static const QString name = QStringLiteral("text/plain");
  return name;
}


}  // namespace

ClipboardPromise::ClipboardPromise(TextDocument& document, TextPoint from, TextPoint to)
    : document_(&document), from_(from), to_(to) {
  document.addWatcher(this);
}

ClipboardPromise::~ClipboardPromise() {
  if (document_ != nullptr) document_->removeWatcher(this);
}

void ClipboardPromise::letGoOf(const TextDocument& document) {
  if (document_ == &document) keepOwnCopy();
}

const EditedText* ClipboardPromise::source() const {
  return document_ != nullptr ? &document_->text() : nullptr;
}

bool ClipboardPromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QStringList ClipboardPromise::formats() const {
  if (source() == nullptr && own_ == nullptr) return {};
  return {textPlain()};
}

QString ClipboardPromise::wholeText() const {
  if (own_ != nullptr) return *own_;
  const EditedText* text = source();
  return text == nullptr ? QString() : utf16Between(*text, from_, to_);
}

QVariant ClipboardPromise::retrieveData(const QString& mimeType, QMetaType type) const {
  const EditedText* text = source();
  if (mimeType != textPlain() || (text == nullptr && own_ == nullptr)) return {};
  try {
    if (own_ != nullptr) {
      if (type.id() == QMetaType::QString) return *own_;
      return own_->toUtf8();
    }
    if (type.id() == QMetaType::QString) return utf16Between(*text, from_, to_);
    return utf8Between(*text, from_, to_);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void ClipboardPromise::aboutToChange(TextPoint, TextPoint) {
  // Any change, wherever it is: a change beside the stretch may change how
  // the items at its ends read, and one before it where it stands.
  keepOwnCopy();
}

void ClipboardPromise::changed(TextPoint, TextPoint, TextPoint) {}

void ClipboardPromise::keepOwnCopy() {
  if (document_ == nullptr) return;
  const EditedText& text = document_->text();
  document_->removeWatcher(this);
  document_ = nullptr;
  try {
    // The text as it reads in the document now: its bytes alone would read
    // otherwise where the items at the stretch's ends lean on their
    // neighbours.
    own_ = std::make_unique<QString>(utf16Between(text, from_, to_));
  } catch (const std::bad_alloc&) {
    own_.reset();
  }
}

}  // namespace sorv
