// What the cipher file reader must give, worked out from the format's rules
// alone: one plain walk over lines and characters, with no pieces, no fast
// paths and no state beyond the line under way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/cipher_key.h"

namespace sorv::fuzz {

// The lines of a cipher file's `bytes`, without their ends: a line ends at
// CR LF, at a lone CR, at a lone LF or at the end of the bytes, and bytes that
// end with a line end give no empty last line. Cut byte by byte, since no
// two-byte character of code page 932 holds a CR or an LF.
std::vector<std::string_view> cipherLines(std::string_view bytes);

// The text deciphered from a cipher file's `bytes` with `key`. Lines are cut
// as cipherLines cuts them and characters as code page 932 reads them (a lead
// byte with the trail byte after it); every character but the one-byte "q"
// goes into the token under way, and a "q" deciphers it. Each line ends with
// CR LF and drops an unfinished token. Written apart from the product's
// reader and character code functions, so that it shares none of their faults.
std::string referenceDecipher(std::string_view bytes, const CipherKey& key);

}  // namespace sorv::fuzz
