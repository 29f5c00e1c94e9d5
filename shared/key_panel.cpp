#include "shared/key_panel.h"

#include <optional>
#include <string>

namespace sorv {
namespace {

std::optional<CipherKey> typedKey(const WindowOps& window) {
  std::string typed;
  try {
    typed = window.keyBoxText();
  } catch (const UnencodableCharacter&) {
    return std::nullopt;  // no such key can be written in a cipher file
  }
  auto accepted = acceptKey(typed);
  if (auto* key = std::get_if<CipherKey>(&accepted)) return *key;
  return std::nullopt;
}

}  // namespace

void hideKeyPanel(WindowOps& window) {
  window.setPanelEnabled(false);
  window.setPanelVisible(false);
}

void showKeyPanel(WindowOps& window) {
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
}

void applyKey(WindowOps& window, CipherKey& key) {
  if (auto accepted = typedKey(window)) {
    key = *accepted;
    hideKeyPanel(window);
  } else {
    window.setKeyBoxText("");
  }
}

void initKey(WindowOps& window, CipherKey& key) {
  hideKeyPanel(window);
  applyKey(window, key);
}

}  // namespace sorv
