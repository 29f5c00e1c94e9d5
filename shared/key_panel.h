// The key panel: how the key box's text becomes the key in force.
#pragma once

#include <optional>

#include "shared/cipher_key.h"
#include "shared/window_ops.h"

namespace sorv {

// Disables and hides the panel.
void hideKeyPanel(WindowOps& window);

// Enables and shows the panel; the key box and the key in force stay as they are.
void showKeyPanel(WindowOps& window);

// Sets `key` from the key box and closes the panel. A refused key (see
// acceptKey, and one holding a character that code page 932 cannot hold)
// empties the key box, leaves the panel open and `key` unchanged, and is
// returned so that the caller can say why.
std::optional<KeyRefusal> applyKey(WindowOps& window, CipherKey& key);

// Start-up: hideKeyPanel, then applyKey with the key box's initial text.
void initKey(WindowOps& window, CipherKey& key);

}  // namespace sorv
