#include "window/menu_builder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "window/qt_strings.h"

namespace sorv {
namespace {

bool holdsOthers(std::span<const MenuEntry> entries, std::string_view name) {
  return std::any_of(entries.begin(), entries.end(),
                     [name](const MenuEntry& entry) { return entry.parent == name; });
}

// The captions carry no mnemonics, so F10 is the one key that opens a menu:
// the bar's first, with its first command marked as Alt then Down would mark
// it. Escape then leads back to the bar, and again to where the keyboard was.
void openFirstMenuOnF10(QMenuBar& bar, QMenu* first) {
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &bar);
  QObject::connect(f10, &QShortcut::activated, &bar, [&bar, first] {
    bar.setActiveAction(first->menuAction());
    for (QAction* action : first->actions()) {
      if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
        first->setActiveAction(action);
        break;
      }
    }
  });
}

}  // namespace

void buildMenuBar(QMenuBar& bar, std::span<const MenuEntry> entries) {
  std::map<std::string_view, QMenu*> menus;
  QMenu* first = nullptr;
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
      if (first == nullptr && parent == nullptr) first = menu;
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
  if (first != nullptr) openFirstMenuOnF10(bar, first);
}

}  // namespace sorv
