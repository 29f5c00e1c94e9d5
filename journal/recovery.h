// Work left in a journal, made again on the base it names: read only when
// that base is exactly what the edits were made on.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "journal/journal_format.h"
#include "shared/cipher_key.h"
#include "shared/file_identity.h"
#include "text_model/edited_text.h"

namespace sorv {

// A journal that cannot be replayed: its file was changed or removed since
// the journal began (`path` names it), or its edits do not fit the text.
class JournalNotReplayable : public std::runtime_error {
 public:
  enum class Reason { BaseChanged, EditsDoNotFit };
  JournalNotReplayable(std::string path, Reason reason);
  const std::string& path() const noexcept { return path_; }
  Reason reason() const noexcept { return reason_; }

 private:
  std::string path_;
  Reason reason_;
};

struct RecoveredWork {
  EditedText text;
  // The file the base was read from, as a load would know it; none for a
  // new text.
  std::optional<KnownFile> base;
};

// Reads the base that `contents` names (a plain file, or a cipher file with
// `key`) and replays the edits on it. Throws JournalNotReplayable when the
// file's identity differs from the journal's, or an edit does not fit; and
// what the file's reader throws (FileError, NotRegularFile, FileTooLarge)
// when it cannot be read.
RecoveredWork recoverWork(const JournalContents& contents, const CipherKey& key);

// The same on a base already read: `text`, the bytes a load gave.
EditedText replayOnto(const JournalContents& contents, std::string_view text);

}  // namespace sorv
