// A QString written as u"…"_qt. Qt 6.4 offers only operator""_qs, which Qt 6.8
// deprecates for _s, which 6.4 lacks; this one literal builds on both.
#pragma once

#include <QString>
#include <cstddef>

namespace sorv {

// The UTF-16 literal as a QString; never fails.
inline QString operator""_qt(const char16_t* text, std::size_t length) {
  return QString::fromUtf16(text, static_cast<qsizetype>(length));
}

}  // namespace sorv
