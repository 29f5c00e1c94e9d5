// The text's distance from the viewport's left edge: the paint draws there, so
// the mouse and the caret's rectangle must read places from there too.
#pragma once

#include <QtGlobal>

namespace sorv {

inline constexpr qreal kMargin = 4;

}  // namespace sorv
