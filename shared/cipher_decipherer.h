// Deciphering a cipher file's bytes, fed in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/cipher_key.h"
#include "shared/scan_path.h"

namespace sorv {

// Appends to `text` what the cipher file's bytes decipher to with `key`, as
// if the file's lines were cut at CR LF, CR or LF and each read character by
// character, cut as characterLength cuts them: a token, a two-byte character,
// or a CR and the LF after it may be split between two pieces. The rules are
// CipherFileReader's; every kernel that runs here gives the same bytes, and
// Scalar is the one that reads them as they are written.
class CipherDecipherer {
 public:
  // `kernel` must run here (scanPathRuns).
  CipherDecipherer(const CipherKey& key, std::string& text,
                   ScanPath kernel = fastestScanPath()) noexcept;

  void feed(std::string_view bytes);

  // Ends a last line that has no CR.
  void finish();

  // Tokens deciphered so far, each into one character.
  std::uint64_t tokens() const noexcept { return tokens_; }

 private:
  // The value of one token's text, its digits fed one at a time.
  class TokenValue {
   public:
    void add(unsigned char byte) noexcept;
    std::int32_t value() const noexcept;

   private:
    std::uint32_t value_ = 0;
    int significantDigits_ = 0;
    bool stopped_ = false;
  };

  void feedByByte(const char*& next, const char* end, const char* until);
  const char* takeBlocks(const char* at, const char* end, const char*& scanned);
  const char* takeWrittenToken(const char* at);
  void takeByte(unsigned char byte);
  void appendCharacter(std::int32_t value);
  void endLine();

  // Between tokens, with nothing of a line end or a character left over.
  bool atCleanStart() const noexcept { return atTokenStart_ && !afterCr_ && !afterLead_; }

  const CipherKey& key_;
  std::string& text_;
  ScanPath kernel_;
  TokenValue token_;
  std::size_t position_ = 0;
  std::uint64_t tokens_ = 0;
  bool atTokenStart_ = true;  // no byte of the token under way was taken yet
  bool afterCr_ = false;      // the byte before was a CR
  bool afterLead_ = false;    // the byte before was a lead byte inside a token
  bool lineOpen_ = false;     // bytes of a line that has not ended yet were taken
};

}  // namespace sorv
