// What a save asks before it replaces a file.
#pragma once

#include <optional>
#include <string>

#include "shared/file_identity.h"
#include "shared/window_ops.h"

namespace sorv {

// Asks, in turn, whatever must be asked before a save replaces the file
// `chosen` leads to, and returns false as soon as an answer is Cancel:
// - when that file is the one this window last loaded or saved (`known`),
//   under the same name or through any link, and another program changed it
//   since (its device, inode, size or modification time differ);
// - when the saver is root and the file has no write permission for anyone,
//   which root could otherwise replace without a word.
// A file that does not exist asks nothing.
bool confirmSave(WindowOps& window, const std::string& chosen, const std::optional<KnownFile>& known);

}  // namespace sorv
