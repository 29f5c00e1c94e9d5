#include "edit_model.h"

#include <algorithm>
#include <cstdio>

#include "reference_cp932.h"

namespace sorv::model {
namespace {

// Code page 932 as the model reads and writes it, apart from the codec.
test::ReferenceCp932& cp932() {
  static test::ReferenceCp932 table;
  return table;
}

// A byte the text holds as a byte, and not as a character, is carried
// through other programs' text as U+F700 plus the byte.
constexpr bool isByteStandIn(char16_t unit) { return unit >= 0xF700 && unit <= 0xF7FF; }

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf16(char32_t codePoint, std::u16string& out) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  const char32_t bits = codePoint - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (bits >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (bits & 0x3FF)));
}

// The bytes of one character, or nothing when code page 932 has no code for it.
std::optional<std::string> bytesOf(char32_t codePoint) { return cp932().encode(codePoint); }

Refusal refusalAt(const Items& items, std::size_t index, UnencodableCharacter::Reason reason) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (items[i].kind == Item::Kind::LineBreak) {
      ++line;
      lineStart = i + 1;
    }
  }
  return {reason, line, index - lineStart + 1, index};
}

// Whether `cut` (one character as a reading cuts it) reads as kept bytes
// rather than as a character: the code page leaves it unassigned.
bool readsAsKeptBytes(std::string_view cut) { return !cp932().decode(cut).has_value(); }

// The index of the first item that `bytes` (whose byte i was written for
// item owner[i]) would not be read back as, if any. A reading cuts the bytes
// as the core does: CR LF is a line break, any other byte below 0x40 a
// character of its own or (CR, LF) a kept byte, and a lead byte takes the
// trail byte after it; a cut the code page leaves unassigned is kept bytes, each
// its own. In a cut read otherwise than the items that wrote it, a character
// that wrote part of it is named (it joined a kept byte, or reads as kept
// bytes); else its first kept byte, taken into a character or line break.
std::optional<std::size_t> firstMisread(const Items& items, std::string_view bytes,
                                        const std::vector<std::size_t>& owner) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') {
      if (owner[pos] != owner[pos + 1] || items[owner[pos]].kind != Item::Kind::LineBreak) return owner[pos];
      pos += 2;
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      if (items[owner[pos]].kind != Item::Kind::KeptByte) return owner[pos];
      ++pos;
      continue;
    }
    const std::size_t length = test::ReferenceCp932::cut(bytes, pos);
    const auto named = [&] {
      for (std::size_t i = pos; i < pos + length; ++i) {
        if (items[owner[i]].kind == Item::Kind::Character) return owner[i];
      }
      return owner[pos];
    };
    if (readsAsKeptBytes(bytes.substr(pos, length))) {
      for (std::size_t i = pos; i < pos + length; ++i) {
        if (items[owner[i]].kind != Item::Kind::KeptByte) return named();
      }
    } else {
      // One character, written whole by one character item and by nothing else.
      const std::size_t first = owner[pos];
      const bool whole = owner[pos + length - 1] == first && items[first].kind == Item::Kind::Character &&
                         (pos == 0 || owner[pos - 1] != first) &&
                         (pos + length == bytes.size() || owner[pos + length] != first);
      if (!whole) return named();
    }
    pos += length;
  }
  return std::nullopt;
}

}  // namespace

Items itemsOfFile(std::string_view bytes) {
  Items items;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') {
      items.push_back(Item::lineBreak());
      pos += 2;
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      items.push_back(Item::kept(byte));
      ++pos;
      continue;
    }
    const std::size_t length = test::ReferenceCp932::cut(bytes, pos);
    if (const auto character = cp932().decode(bytes.substr(pos, length))) {
      items.push_back(Item::character(*character));
    } else {
      for (std::size_t i = pos; i < pos + length; ++i) items.push_back(Item::kept(static_cast<unsigned char>(bytes[i])));
    }
    pos += length;
  }
  return items;
}

Items itemsOfInput(std::u16string_view text) {
  Items items;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      items.push_back(Item::lineBreak());
      ++i;
    } else if (unit == u'\r' || unit == u'\n' || unit == u'\u2028' || unit == u'\u2029') {
      items.push_back(Item::lineBreak());
    } else if (isByteStandIn(unit)) {
      items.push_back(Item::character(U'\uFFFD'));
    } else if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      items.push_back(Item::character(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00)));
      ++i;
    } else {
      items.push_back(Item::character(unit));
    }
  }
  return items;
}

Items readBackFromBytes(Items items) {
  for (Item& item : items) {
    if (item.kind != Item::Kind::Character) continue;
    const std::optional<std::string> bytes = bytesOf(item.value);
    if (!bytes) continue;
    if (const auto read = cp932().decode(*bytes)) item.value = *read;
  }
  return items;
}

std::optional<std::string> bytesOfCharacter(char32_t character) { return bytesOf(character); }

std::size_t unitsOf(const Item& item) {
  return item.kind == Item::Kind::Character && item.value >= 0x10000 ? 2 : 1;
}

Save expectedSave(const Items& items) {
  Save save;
  std::vector<std::size_t> owner;
  std::size_t encoded = 0;
  std::optional<Refusal> notInCodePage;
  for (; encoded < items.size(); ++encoded) {
    const Item& item = items[encoded];
    std::string bytes;
    if (item.kind == Item::Kind::LineBreak) {
      bytes = "\r\n";
    } else if (item.kind == Item::Kind::KeptByte) {
      bytes = std::string(1, static_cast<char>(item.value));
    } else if (const auto code = bytesOf(item.value)) {
      bytes = *code;
    } else {
      notInCodePage = refusalAt(items, encoded, UnencodableCharacter::Reason::NotInCodePage);
      break;
    }
    save.bytes += bytes;
    owner.insert(owner.end(), bytes.size(), encoded);
  }
  // A misreading before the first character without a code is met first.
  if (const auto misread = firstMisread(items, save.bytes, owner)) {
    save.refusal = refusalAt(items, *misread, UnencodableCharacter::Reason::JoinsRawByte);
  } else {
    save.refusal = notInCodePage;
  }
  if (save.refusal) save.bytes.clear();
  return save;
}

std::string heldBytesOf(const Items& items) {
  std::string held;
  for (const Item& item : items) {
    if (item.kind == Item::Kind::LineBreak) {
      held += "\r\n";
    } else if (item.kind == Item::Kind::KeptByte) {
      held += static_cast<char>(item.value);
    } else if (const auto code = bytesOf(item.value)) {
      held += *code;
    }
  }
  return held;
}

void TextModel::load(std::string_view bytes) {
  items_ = itemsOfFile(bytes);
  anchor_ = caret_ = 0;
}

void TextModel::select(std::size_t anchor, std::size_t caret) {
  anchor_ = std::min(anchor, items_.size());
  caret_ = std::min(caret, items_.size());
}

void TextModel::moveCaret(std::size_t caret, bool keepAnchor) {
  caret_ = std::min(caret, items_.size());
  if (!keepAnchor) anchor_ = caret_;
}

void TextModel::replaceSelection(const Items& items) {
  const std::size_t start = selectionStart();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(start),
               items_.begin() + static_cast<std::ptrdiff_t>(selectionEnd()));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(start), items.begin(), items.end());
  anchor_ = caret_ = start + items.size();
}

void TextModel::remove(std::size_t from, std::size_t to) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from), items_.begin() + static_cast<std::ptrdiff_t>(to));
  anchor_ = caret_ = from;
}

void TextModel::restore(const Items& items) {
  items_ = items;
  anchor_ = caret_ = std::min(caret_, items_.size());
}

std::size_t TextModel::lineStart(std::size_t index) const {
  while (index > 0 && items_[index - 1].kind != Item::Kind::LineBreak) --index;
  return index;
}

std::size_t TextModel::lineEnd(std::size_t index) const {
  while (index < items_.size() && items_[index].kind != Item::Kind::LineBreak) ++index;
  return index;
}

std::u16string TextModel::selectedCopy() const {
  std::u16string text;
  for (std::size_t i = selectionStart(); i < selectionEnd(); ++i) {
    const Item& item = items_[i];
    if (item.kind == Item::Kind::LineBreak) {
      text.push_back(u'\n');
    } else if (item.kind == Item::Kind::KeptByte) {
      text.push_back(u'\uFFFD');
    } else {
      appendUtf16(item.value, text);
    }
  }
  return text;
}

std::string describe(const Items& items, std::size_t near) {
  constexpr std::size_t kShown = 40;
  const std::size_t from = near > kShown ? near - kShown : 0;
  const std::size_t to = std::min(items.size(), near + kShown);
  std::string text = from > 0 ? "…" : "";
  for (std::size_t i = from; i < to; ++i) {
    if (i == near && near > 0) text += "▶";
    const Item& item = items[i];
    char buffer[16];
    if (item.kind == Item::Kind::LineBreak) {
      text += "⏎";
    } else if (item.kind == Item::Kind::KeptByte) {
      std::snprintf(buffer, sizeof buffer, "<%02X>", static_cast<unsigned>(item.value));
      text += buffer;
    } else if (item.value >= 0x20 && item.value < 0x7F) {
      text += static_cast<char>(item.value);
    } else {
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(item.value));
      text += buffer;
    }
  }
  if (to < items.size()) text += "…";
  return text + " (" + std::to_string(items.size()) + " items)";
}

}  // namespace sorv::model
