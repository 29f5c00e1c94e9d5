// What the cipher file reader must give, worked out from the format's rules
// alone: one plain walk over lines and characters, with no pieces, no fast
// paths and no state beyond the line under way.
#pragma once

#include <string>
#include <string_view>

#include "shared/cipher_key.h"

namespace sorv::fuzz {

// The text deciphered from a cipher file's `bytes` with `key`. Lines are cut
// as forEachFileLine cuts them and characters as characterLength cuts them;
// every character but the one-byte "q" goes into the token under way, and a
// "q" deciphers it. Each line ends with CR LF and drops an unfinished token.
std::string referenceDecipher(std::string_view bytes, const CipherKey& key);

}  // namespace sorv::fuzz
