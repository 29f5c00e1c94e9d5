// Enciphering text into a cipher file's bytes.
#pragma once

#include <functional>
#include <string_view>

#include "shared/cipher_key.h"
#include "shared/scan_path.h"
#include "shared/text_source.h"

namespace sorv {

// The bytes a cipher file of `text` (code page 932) enciphered with `key`
// holds, handed on in order to `handOn` in chunks of about a megabyte (the
// last may be shorter or empty): the key position starts at 0 and steps on
// after every character, across line ends; each line that forEachLineOf cuts
// from the text becomes one file line of upper-case tokens (the low 16 bits
// of code plus key code in hexadecimal, without leading zeros, then "q")
// followed by CR LF. Scalar writes each token digit by digit; the other
// kernels take it from a table and give the same bytes. `kernel` must run here.
void encipherText(std::string_view text, const CipherKey& key,
                  const std::function<void(std::string_view)>& handOn,
                  ScanPath kernel = fastestScanPath());

// The same bytes for a text handed over in pieces, which may end inside a
// two-byte character or between a CR and the character it passes over; the
// tokens are written digit by digit, as the scalar kernel writes them.
void encipherPieces(const TextSource& text, const CipherKey& key,
                    const std::function<void(std::string_view)>& handOn);

}  // namespace sorv
