// The state of the reader's window.
#pragma once

#include <string>

#include "shared/cipher_key.h"

namespace sorv::reader {

struct DocumentState {
  // Empty at start-up; afterwards the name the last file command took from
  // the file dialog, possibly empty.
  std::string path;
  // The key in force.
  CipherKey key;
};

}  // namespace sorv::reader
