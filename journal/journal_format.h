// The bytes of a journal file: a header naming the program and the base the
// edits were made on, then one framed record per edit, appended as they come.
// A record cut short by a crash, or damaged, ends the journal there: every
// record before it still counts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_edit.h"
#include "shared/cipher_key.h"
#include "shared/file_identity.h"

namespace sorv {

// What the edits were made on: a new, empty text, or the text of a file as
// last loaded or saved (its path bytes and its identity then), plain or
// cipher.
struct JournalBase {
  enum class Kind : std::uint8_t { NewText = 0, PlainFile = 1, CipherFile = 2 };
  Kind kind = Kind::NewText;
  std::string path;
  FileIdentity identity{};
  // Bytes of the base text as the window held it, where the first record of
  // a compacted journal ends its replacement.
  std::uint64_t textBytes = 0;
  friend bool operator==(const JournalBase&, const JournalBase&) = default;
};

struct JournalHeader {
  std::string program;  // "sorvane" or "sorvread": each offers back only its own
  JournalBase base;
  friend bool operator==(const JournalHeader&, const JournalHeader&) = default;
};

// A file that is no journal of ours (wrong magic, a damaged header).
class NotAJournal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string encodeHeader(const JournalHeader& header);

// One record. The text of a cipher file's base (`key` not null) is
// enciphered as a cipher file enciphers it, a key code added to every byte
// and to every character without a code, so that the journal shows no more
// of it than the file does.
std::string encodeEdit(const JournalEdit& edit, const CipherKey* key);

struct JournalContents {
  JournalHeader header;
  std::vector<JournalEdit> edits;
  // Bytes after the last whole record (a record cut short by a crash).
  bool tornTail = false;
};

// Reads only the header; throws NotAJournal.
JournalHeader decodeHeader(std::string_view bytes);
// Reads the header and every whole record, deciphering with `key` when the
// base is a cipher file; throws NotAJournal for a bad header.
JournalContents decodeJournal(std::string_view bytes, const CipherKey& key);

}  // namespace sorv
