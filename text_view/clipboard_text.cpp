#include "text_view/clipboard_text.h"

#include <algorithm>
#include <cstddef>

#include "text_model/item_reader.h"

namespace sorv {
namespace {

// What an item reads as for another program.
char32_t codePointOf(const TextItem& item) {
  switch (item.kind) {
    case TextItem::Kind::Character:
    case TextItem::Kind::Uncoded:
      return item.codePoint;
    case TextItem::Kind::LineBreak:
      return U'\n';
    case TextItem::Kind::KeptByte:
    case TextItem::Kind::LoneBreak:
      break;
  }
  return U'\uFFFD';
}

// Calls `put` with the code point of each item from `from` to `to`.
template <typename Put>
void forEachCodePoint(const EditedText& text, TextPoint from, TextPoint to, Put put) {
  for (ItemReader reader(text, from); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    if (!item) break;
    if (item->start < from) continue;
    put(codePointOf(*item));
  }
}

// Characters without a code in the stretch, each of which may take four
// bytes of UTF-8 or two units of UTF-16 where it took no byte.
std::size_t uncodedIn(const EditedText& text, TextPoint from, TextPoint to) {
  const auto& entries = text.uncoded().entries();
  const auto first = std::lower_bound(entries.begin(), entries.end(), from.byte,
                                      [](const UncodedCharacter& e, std::size_t byte) { return e.offset < byte; });
  const auto last = std::upper_bound(first, entries.end(), to.byte,
                                     [](std::size_t byte, const UncodedCharacter& e) { return byte < e.offset; });
  return static_cast<std::size_t>(last - first);
}

}  // namespace

QByteArray utf8Between(const EditedText& text, TextPoint from, TextPoint to) {
  if (to <= from) return {};
  // The most it can take: three bytes for each byte (a half-width katakana
  // or a kept byte), four for each character without a code. Pages of it
  // never written are never touched, so the memory used follows the text.
  const std::size_t most = (to.byte - from.byte) * 3 + uncodedIn(text, from, to) * 4;
  QByteArray out(static_cast<qsizetype>(most), Qt::Uninitialized);
  char* at = out.data();
  forEachCodePoint(text, from, to, [&at](char32_t c) {
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  });
  out.truncate(static_cast<qsizetype>(at - out.constData()));
  return out;
}

QString utf16Between(const EditedText& text, TextPoint from, TextPoint to) {
  if (to <= from) return {};
  // A unit for each byte at most, two for each character without a code.
  const std::size_t most = (to.byte - from.byte) + uncodedIn(text, from, to) * 2;
  QString out(static_cast<qsizetype>(most), Qt::Uninitialized);
  QChar* at = out.data();
  forEachCodePoint(text, from, to, [&at](char32_t c) {
    if (QChar::requiresSurrogates(c)) {
      *at++ = QChar(QChar::highSurrogate(c));
      *at++ = QChar(QChar::lowSurrogate(c));
    } else {
      *at++ = QChar(static_cast<char16_t>(c));
    }
  });
  out.truncate(static_cast<qsizetype>(at - out.constData()));
  return out;
}

}  // namespace sorv
