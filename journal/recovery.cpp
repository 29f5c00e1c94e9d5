/*
 * Rebuilds the text left in a journal. recoverWork checks that the base file still has the
 * identity the journal recorded, reads it with the reader its kind calls for, and checks the
 * identity that read saw. replayOnto then applies the edits in order. Failed checks and edits that
 * do not fit become JournalNotReplayable.
 */
#include "journal/recovery.h"

#include "shared/cipher_file.h"
#include "shared/text_file.h"

namespace sorv {

JournalNotReplayable::JournalNotReplayable(std::string path, Reason reason)
    : std::runtime_error(reason == Reason::BaseChanged ? "journal base changed: " + path
                                                        : "journal edits do not fit: " + path),
      path_(std::move(path)),
      reason_(reason) {}

EditedText replayOnto(const JournalContents& contents, std::string_view text) {
  EditedText edited;
  edited.append(text);
  // An out_of_range from any edit is reported as edits that do not fit, naming the base path.
  try {
    for (const JournalEdit& edit : contents.edits) replayEdit(edited, edit);
  } catch (const std::out_of_range&) {
    throw JournalNotReplayable(contents.header.base.path, JournalNotReplayable::Reason::EditsDoNotFit);
  }
  return edited;
}

RecoveredWork recoverWork(const JournalContents& contents, const CipherKey& key) {
  const JournalBase& base = contents.header.base;
  // A new text has no file: the edits are replayed on empty text, and no KnownFile is returned.
  if (base.kind == JournalBase::Kind::NewText) return {replayOnto(contents, {}), std::nullopt};
  // Checked before the read and by what the read itself saw: replayed on
  // any other version, the edits would land in the wrong places.
  const std::optional<FileIdentity> now = currentIdentity(base.path);
  if (!now || *now != base.identity) throw JournalNotReplayable(base.path, JournalNotReplayable::Reason::BaseChanged);
  std::string text;
  FileIdentity read;
  if (base.kind == JournalBase::Kind::CipherFile) {
    CipherFileReader::Loaded loaded = CipherFileReader::load(base.path, key);
    text = std::move(loaded.text);
    read = loaded.identity;
  } else {
    TextFileReader::Loaded loaded = TextFileReader::load(base.path);
    text = std::move(loaded.text);
    read = loaded.identity;
  }
  // The file may be replaced between the check and the read, so the identity the read saw is
  // compared too; that identity is the one KnownFile keeps.
  if (read != base.identity) throw JournalNotReplayable(base.path, JournalNotReplayable::Reason::BaseChanged);
  return {replayOnto(contents, text), KnownFile{base.path, read, base.kind == JournalBase::Kind::CipherFile}};
}

}  // namespace sorv
