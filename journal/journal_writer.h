// The journal of one window: its edits since the base was loaded, saved or
// made new, kept in memory until flush() appends them to its file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_edit.h"
#include "journal/journal_format.h"
#include "journal/state_folder.h"
#include "shared/cipher_key.h"
#include "shared/unique_fd.h"

namespace sorv {

class JournalWriter {
 public:
  // A journal of `program` over `base`, written in `folder`. No file exists
  // until the first flush() that has something to write. `key` enciphers
  // the text when the base is a cipher file.
  JournalWriter(const StateFolder& folder, std::string program, JournalBase base, const CipherKey& key);
  // Takes over a journal found left behind, already held (holdJournal): its
  // edits stay and new ones are appended.
  JournalWriter(const StateFolder& folder, std::string name, UniqueFd held, JournalHeader header, const CipherKey& key);
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  // Leaves the file as it is: an orderly end that was not asked whether to
  // keep the edits (TERM, HUP) keeps them, flushed by the caller.
  ~JournalWriter() = default;

  // One more edit, held until flush(). An insertion that continues the one
  // before, or an erasure of its end, is merged into it (typing and
  // Backspace make one record, not one a key).
  void add(JournalEdit edit);
  bool hasPending() const { return !pending_.empty(); }
  // Appends the edits held; creates the file (0600, never over anything
  // there) on the first. Throws FileError; the edits stay held then.
  void flush();
  // Whether the file has grown enough past the text it describes that a
  // rewrite pays: more than twice the text, and more than a megabyte.
  bool wantsCompaction(std::uint64_t textBytes) const;
  // Rewrites the journal as one record, `text` in place of the whole base,
  // with what is held. Throws FileError; the old journal stays then.
  void compact(const EditedText& text);
  // Removes the file, if any, and forgets the edits held: nothing is
  // unsaved any more.
  void discard();

  const JournalHeader& header() const { return header_; }
  // The file's name in the state folder; empty before the first flush.
  const std::string& name() const { return name_; }
  std::uint64_t fileBytes() const { return fileBytes_; }

 private:
  void create();
  void writeAll(int fd, const std::string& path, const std::string& bytes);
  const CipherKey* cipher() const;

  const StateFolder& folder_;
  JournalHeader header_;
  CipherKey key_;
  std::string name_;
  UniqueFd fd_;
  std::uint64_t fileBytes_ = 0;
  std::vector<JournalEdit> pending_;
};

}  // namespace sorv
