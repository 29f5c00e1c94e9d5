// What differs between the two programs' main windows: the client area, the
// text area's first size and the menu. Plain data, so each program keeps its
// own table beside its handlers.
#pragma once

#include <span>
#include <string_view>

namespace sorv {

// One item of the menu bar, in the order it appears. Strings are UTF-8.
struct MenuEntry {
  std::string_view name;           // the control's name; becomes the objectName
  std::string_view caption;        // kSeparatorCaption for a separator
  std::string_view parent;         // name of the menu holding it; empty for the menu bar
  std::string_view shortcut = {};  // portable key sequence text such as "Ctrl+E"
};

inline constexpr std::string_view kSeparatorCaption{"-"};

// Sizes in logical pixels (twips / 15).
struct FormLayout {
  int clientWidth;
  int clientHeight;
  int textWidth;  // the text area's size until the first Form_Resize
  int textHeight;
  // A parent comes before its items. An entry that some entry names as its
  // parent is a menu; any other entry is a command, on the menu bar too.
  std::span<const MenuEntry> menu;
};

}  // namespace sorv
