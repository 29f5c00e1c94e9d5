// The state of the reader's window.
#pragma once

#include <string>

#include "cipher_key.h"

namespace sorv::reader {

struct DocumentState {
  // Empty at start-up; afterwards the name the last file command took from
  // the file dialog, possibly empty.
  std::string path;
  // The text holds edits made since the last load or save of the whole text
  // that went through: replacing or dropping it asks first.
  bool unsaved = false;
  // The key in force.
  CipherKey key;
};

}  // namespace sorv::reader
