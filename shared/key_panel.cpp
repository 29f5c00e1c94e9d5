/*
 * Turns the key box's text into the key in force. typedKey reads and vets the text, applyKey
 * stores an accepted key and hides the panel or empties the box on refusal, and initKey runs this
 * once at start-up.
 */
#include "shared/key_panel.h"

#include <optional>
#include <string>
#include <variant>

namespace sorv {
namespace {

std::variant<CipherKey, KeyRefusal> typedKey(const WindowOps& window) {
  std::string typed;
  try {
    typed = window.keyBoxText();
  } catch (const UnencodableCharacter&) {
    return KeyRefusal::Unencodable;  // no such key can be written in a cipher file
  }
  return acceptKey(typed);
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

std::optional<KeyRefusal> applyKey(WindowOps& window, CipherKey& key) {
  const auto accepted = typedKey(window);
  if (const auto* refusal = std::get_if<KeyRefusal>(&accepted)) {
    window.setKeyBoxText("");
    return *refusal;
  }
  key = std::get<CipherKey>(accepted);
  hideKeyPanel(window);
  return std::nullopt;
}

void initKey(WindowOps& window, CipherKey& key) {
  hideKeyPanel(window);
  // Its refusal is dropped: the key stays as it was, and the panel, hidden just before, stays
  // hidden.
  applyKey(window, key);
}

}  // namespace sorv
