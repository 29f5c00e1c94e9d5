#include "window/file_name_text.h"

#include <functional>

#include "codec/cp932_codec.h"
#include "window/qt_strings.h"

namespace sorv {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the UTF-8 character at the start of `bytes`, 0 when none
// starts there: overlong forms, surrogates and codes past U+10FFFF are none.
std::size_t utf8Length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Decodes `bytes` as UTF-8, handing each byte that is no part of it to `other`.
QString decodeUtf8(std::string_view bytes, const std::function<void(QString&, unsigned char)>& other) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  while (!bytes.empty()) {
    const std::size_t length = utf8Length(bytes);
    if (length == 0) {
      other(text, static_cast<unsigned char>(bytes.front()));
      bytes.remove_prefix(1);
    } else {
      text += fromUtf8(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8Length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

void appendEscaped(QString& text, unsigned char byte) {
  switch (byte) {
    case '\t': text += QStringLiteral("\\t"); return;
    case '\n': text += QStringLiteral("\\n"); return;
    case '\r': text += QStringLiteral("\\r"); return;
    default: text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
  }
}

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

// `part` as UTF-8, each byte that is no part of it and each control
// character written as the escapes of its bytes: a C1 control such as U+0085
// (NEL) breaks a line in some fonts and layouts, and the others draw nothing.
QString readableUtf8(std::string_view part) {
  QString text;
  while (!part.empty()) {
    const std::size_t length = utf8Length(part);
    const std::string_view character = part.substr(0, length == 0 ? 1 : length);
    const auto lead = static_cast<unsigned char>(character[0]);
    const bool control = length == 1 ? isControl(lead)
                                     : length == 2 && lead == 0xC2 &&
                                           static_cast<unsigned char>(character[1]) < 0xA0;
    if (length == 0 || control) {
      for (const char byte : character) appendEscaped(text, static_cast<unsigned char>(byte));
    } else {
      text += fromUtf8(character);
    }
    part.remove_prefix(character.size());
  }
  return text;
}

QString readablePart(std::string_view part) {
  if (isUtf8(part)) return readableUtf8(part);
  const DecodedText cp932 = decodeCp932(part);
  if (cp932.undecodable.count > 0) return readableUtf8(part);
  // A control character of code page 932 is one byte of its own code.
  QString text;
  for (const QChar unit : fromUtf16(cp932.text)) {
    if (isControl(unit.unicode())) {
      appendEscaped(text, static_cast<unsigned char>(unit.unicode()));
    } else {
      text += unit;
    }
  }
  return text;
}

}  // namespace

QString fileNameString(std::string_view bytes) {
  return decodeUtf8(bytes, [](QString& text, unsigned char byte) { text += QChar(kEscapeBase + byte); });
}

std::string fileNameBytes(const QString& name) {
  std::string bytes;
  const std::u16string_view units = utf16Of(name);
  std::size_t start = 0;
  const auto flush = [&](std::size_t end) {
    bytes += QString(reinterpret_cast<const QChar*>(units.data() + start), static_cast<qsizetype>(end - start))
                 .toUtf8()
                 .toStdString();
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
    // A low surrogate after a high one is half of a character, not a byte.
    const bool paired = i > 0 && QChar::isHighSurrogate(units[i - 1]);
    if (!escaped || paired) continue;
    flush(i);
    bytes += static_cast<char>(unit - kEscapeBase);
    start = i + 1;
  }
  flush(units.size());
  return bytes;
}

QString readableText(std::string_view bytes) {
  QString text;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("/\r\n");
    text += readablePart(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    text += QChar(static_cast<char16_t>(bytes[end]));
    bytes.remove_prefix(end + 1);
  }
  return text;
}

}  // namespace sorv
