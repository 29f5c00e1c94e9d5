// Conversions between QString and the standard strings that cross WindowOps
// (UTF-8) and the codec (UTF-16).
#pragma once

#include <QString>
#include <string_view>

namespace sorv {

inline QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Valid while `text` lives and is not changed.
inline std::u16string_view utf16Of(const QString& text) {
  // QString holds UTF-16 code units; Qt 6.4 hands them out as ushort.
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The units as they are: QString::fromUtf16 would take a leading U+FEFF or
// U+FFFE for a byte order mark, dropping it or swapping every unit after it.
inline QString fromUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace sorv
