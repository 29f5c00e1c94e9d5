// What the key panel's button does in both programs: the key rule, and a word
// on why a key was refused.
#pragma once

#include <string>

#include "shared/cipher_key.h"
#include "shared/window_ops.h"

namespace sorv {

// Why the key panel refused a key and that the old key stays in force.
std::string keyRefusalMessage(KeyRefusal refusal);

// applyKey, then, for a refused key, a warning saying why. The key box is
// empty, the panel open and `key` unchanged after a refusal, as applyKey
// leaves them.
void applyTypedKey(WindowOps& window, CipherKey& key);

}  // namespace sorv
