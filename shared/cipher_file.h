// Cipher files: every character's code plus a key code, in hexadecimal
// tokens ended by "q", one file line per line of text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/cipher_key.h"
#include "shared/text_source.h"
#include "shared/whole_file.h"
#include "shared/file_identity.h"

namespace sorv {

class CipherFileWriter {
 public:
  // Replaces the file at `path` with `text` (code page 932) enciphered with
  // `key`: the key position starts at 0 and steps on after every character,
  // across line ends; each line of splitLines(text) becomes one file line of
  // upper-case tokens followed by CR LF. The old file stays whole if anything
  // fails. Returns the identity of the file written. Throws FileError.
  static FileIdentity write(const std::string& path, std::string_view text, const CipherKey& key);
  // The same with the text read from `text` a piece at a time, never joined:
  // the file is the same however the pieces cut the text.
  static FileIdentity write(const std::string& path, const TextSource& text, const CipherKey& key);
};

class CipherFileReader {
 public:
  // The text deciphered from the file at `path` with `key`, every line followed
  // by CR LF. A line of the file ends at CR LF, CR or LF (a lone LF is never
  // part of a token); the key position runs on across line ends. A wrong key
  // gives other characters, never an error. Malformed
  // tokens still use up one key position each: a token of more than four
  // digits is read as a plain number (and so, like any value that is no
  // character, deciphers to kNoCharacter); digits stop at the first other
  // character; an empty token counts as 0; bytes after the last "q" of a line
  // are dropped. Characters are cut as characterLength cuts them, so a "q"
  // that is the trail byte of a two-byte character ends no token. Reads only
  // a regular file of at most `largest` bytes: throws FileError,
  // NotRegularFile or FileTooLarge, as RegularFileReader does.
  static std::string read(const std::string& path, const CipherKey& key,
                          std::uint64_t largest = kLargestLoad);

  // What read() gives, with the version of the file it was read from, how
  // many tokens it held and whether it held anything but line breaks: one
  // that does without a single token is no cipher file at all, while a
  // cipher file of empty lines is line breaks alone.
  struct Loaded {
    std::string text;
    FileIdentity identity;
    std::uint64_t tokens = 0;
    bool onlyLineBreaks = true;
  };
  static Loaded load(const std::string& path, const CipherKey& key, std::uint64_t largest = kLargestLoad);

  // The same over a file's bytes already in memory.
  static std::string decipher(std::string_view bytes, const CipherKey& key);
};

}  // namespace sorv
