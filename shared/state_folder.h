// The folder where the programs keep what must outlive a run: $XDG_STATE_HOME/sorvane.
#pragma once

#include <string>

#include "shared/unique_fd.h"

namespace sorv {

// $XDG_STATE_HOME/sorvane when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/sorvane; empty when neither variable gives a place.
std::string stateFolderPath();

// Opens the state folder at `path`, making it and any missing parent (mode
// 0700) first, and returns an O_DIRECTORY descriptor of it. Its contents may
// be copies of the user's files, so it is set to 0700 and must belong to the
// user. Throws FileError (Open) naming `path` when it cannot be made or
// opened, is a link, or belongs to someone else (EPERM).
UniqueFd openStateFolder(const std::string& path);

}  // namespace sorv
