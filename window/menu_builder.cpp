#include "window/menu_builder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "text_area/qt_strings.h"

namespace sorv {
namespace {

bool holdsOthers(std::span<const MenuEntry> entries, std::string_view name) {
  return std::any_of(entries.begin(), entries.end(),
                     [name](const MenuEntry& entry) { return entry.parent == name; });
}

}  // namespace

void buildMenuBar(QMenuBar& bar, std::span<const MenuEntry> entries) {
  std::map<std::string_view, QMenu*> menus;
  for (const MenuEntry& entry : entries) {
    QMenu* parent = nullptr;
    if (!entry.parent.empty()) {
      auto found = menus.find(entry.parent);
      if (found == menus.end()) {
        throw std::invalid_argument("menu entry " + std::string(entry.name) +
                                    " comes before its menu " + std::string(entry.parent));
      }
      parent = found->second;
    }

    if (holdsOthers(entries, entry.name)) {
      QMenu* menu =
          parent ? parent->addMenu(fromUtf8(entry.caption)) : bar.addMenu(fromUtf8(entry.caption));
      menu->setObjectName(fromUtf8(entry.name));
      menus[entry.name] = menu;
      continue;
    }

    QAction* action = nullptr;
    if (entry.caption == kSeparatorCaption && parent) {
      action = parent->addSeparator();
    } else {
      action = parent ? parent->addAction(fromUtf8(entry.caption))
                      : bar.addAction(fromUtf8(entry.caption));
    }
    action->setObjectName(fromUtf8(entry.name));
    if (!entry.shortcut.empty()) {
      action->setShortcut(QKeySequence(fromUtf8(entry.shortcut), QKeySequence::PortableText));
    }
  }
}

}  // namespace sorv
