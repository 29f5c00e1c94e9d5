// The menu bar built from a program's table of entries.
#pragma once

#include <span>

#include "window/form_layout.h"

class QMenuBar;

namespace sorv {

// Adds `entries` to `bar`: a QMenu for each entry that holds others, a QAction
// for every command (directly on the bar when its parent is empty) and a
// separator for kSeparatorCaption, each named by objectName after the entry;
// F10 opens the first menu on the bar.
// Throws std::invalid_argument for an entry whose parent is not an earlier menu.
void buildMenuBar(QMenuBar& bar, std::span<const MenuEntry> entries);

}  // namespace sorv
