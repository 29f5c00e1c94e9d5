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

// Bytes read at a time into a copy of a stretch with nothing but bytes.
constexpr std::size_t kCopyPiece = 1 << 20;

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
  if (document_ != nullptr) return &document_->text();
  return own_.get();
}

bool ClipboardPromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QStringList ClipboardPromise::formats() const {
  if (source() == nullptr) return {};
  return {textPlain()};
}

QString ClipboardPromise::wholeText() const {
  const EditedText* text = source();
  return text == nullptr ? QString() : utf16Between(*text, from_, to_);
}

QVariant ClipboardPromise::retrieveData(const QString& mimeType, QMetaType type) const {
  const EditedText* text = source();
  if (mimeType != textPlain() || text == nullptr) return {};
  try {
    if (type.id() == QMetaType::QString) return utf16Between(*text, from_, to_);
    return utf8Between(*text, from_, to_);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void ClipboardPromise::aboutToChange(TextPoint from, TextPoint to) {
  // Past the stretch's last byte: what it holds and where it is stay.
  if (from.byte > to_.byte) return;
  // Wholly before its first byte: it only moves, told by changed().
  if (to.byte < from_.byte) {
    moving_ = true;
    return;
  }
  keepOwnCopy();
}

void ClipboardPromise::changed(TextPoint, TextPoint erasedTo, TextPoint insertedTo) {
  if (!moving_) return;
  moving_ = false;
  // The characters without a code at the stretch's ends stand at bytes the
  // change did not reach, so only the bytes move.
  from_.byte = from_.byte - erasedTo.byte + insertedTo.byte;
  to_.byte = to_.byte - erasedTo.byte + insertedTo.byte;
}

void ClipboardPromise::keepOwnCopy() {
  if (document_ == nullptr) return;
  const EditedText& text = document_->text();
  document_->removeWatcher(this);
  document_ = nullptr;
  try {
    // A stretch of bytes alone (most of a loaded file) is copied a piece at
    // a time, so that only its copy is held; one with characters without a
    // code, seams or bytes held kept goes through a span, which the text
    // takes with them.
    const bool bytesAlone = from_.byte < to_.byte && from_.uncoded == 0 && to_.uncoded == 0 &&
                            text.uncodedAt(from_.byte) == 0 && !text.keptByteAt(from_.byte) &&
                            text.restartsBetween(from_.byte, to_.byte).empty();
    if (bytesAlone) {
      ChunkedText bytes;
      for (std::size_t at = from_.byte; at < to_.byte; at += kCopyPiece) {
        bytes.append(text.bytes().bytes(at, std::min(to_.byte, at + kCopyPiece)));
      }
      own_ = std::make_unique<EditedText>(std::move(bytes));
    } else {
      auto own = std::make_unique<EditedText>();
      own->replace({}, {}, text.span(from_, to_));
      own_ = std::move(own);
    }
    to_ = {own_->bytes().size(), own_->uncodedAt(own_->bytes().size())};
    from_ = {};
  } catch (const std::bad_alloc&) {
    own_.reset();
  }
}

}  // namespace sorv
