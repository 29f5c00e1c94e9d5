// The state of the reader's window.
#pragma once

#include <string>

#include <optional>

#include "shared/cipher_key.h"
#include "shared/file_identity.h"

namespace sorv::reader {

struct DocumentState {
  // Empty at start-up; afterwards the name the last file command took from
  // the file dialog, possibly empty.
  std::string path;
  // The text holds edits made since the last load or save of the whole text
  // that went through: replacing or dropping it asks first.
  bool unsaved = false;
  // The desktop session is ending and its question was answered, or could
  // not be asked: the close that follows asks nothing again. The next edit
  // clears it, as the logout may still be cancelled elsewhere.
  bool endingWithSession = false;
  // The file the last load or save read or wrote, to tell whether another
  // program changed it before the next save replaces it.
  std::optional<KnownFile> knownFile;
  // The key in force.
  CipherKey key;
};

}  // namespace sorv::reader
