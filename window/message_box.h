// The programs' message box.
#pragma once

#include <string_view>

#include "shared/window_ops.h"

class QWidget;

namespace sorv {

inline constexpr std::string_view kMessageTitle{"Sorvane"};

// Shows `text` (UTF-8, each CR starting a new line, never read as markup)
// modally over `parent`, titled kMessageTitle, in `style`; returns the button
// that closed it. Closing the box without a button counts as Cancel where
// there is one.
MessageButton showMessageBox(QWidget* parent, std::string_view text, MessageStyle style);

}  // namespace sorv
