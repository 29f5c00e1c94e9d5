// The window's side of the journal: every edit of the text area goes into
// the window's journal, which is written out at most about two seconds after
// it, started afresh whenever nothing is unsaved, and offered back after a
// crash. The handlers know nothing of it: the form tells it when a handler
// starts and ends, and what the window's state is then.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "journal/journal_writer.h"
#include "journal/state_folder.h"
#include "shared/cipher_key.h"
#include "shared/file_identity.h"
#include "shared/window_ops.h"
#include "text_view/text_view.h"

namespace sorv {

// What the keeper says and how the programs name things, given by each program.
struct JournalTexts {
  std::string program;        // the journals' owner: "sorvane" or "sorvread"
  std::string untitled;       // the name of a new text
  std::string captionSuffix;  // after the name in the caption
  // The question offering back work kept for a name.
  std::function<std::string(const std::string& name)> question;
  // Runs a recovery; the message for why it failed, naming the journal kept.
  std::function<std::optional<std::string>(const std::function<void()>&, const std::string& journal)> failureOf;
};

class JournalKeeper : public QObject {
 public:
  // Journals the edits of `view`. Without a state folder (one that cannot
  // be made, or is another user's), says why on standard error and keeps no
  // journal.
  JournalKeeper(TextView* view, JournalTexts texts);
  // Writes out what is held and leaves the journal: an end that asked
  // nothing (TERM, HUP, a logout without a question) keeps the work.
  ~JournalKeeper() override;

  // Around every handler: the text a handler replaces whole (a load, New) is
  // no edit to journal, and once the outermost handler ends with nothing
  // unsaved the journal is removed and starts afresh on what the window now
  // holds: the file `known` when it is the one named `path`, else a new text.
  void handlerStarting() { ++depth_; }
  void handlerEnded(bool unsaved, const std::optional<KnownFile>& known, const std::string& path, const CipherKey& key);

  // Whether the last outermost handler loaded a file: the window should
  // offer the journal it may have left.
  bool loadedFile() const { return loadedFile_; }

  // Offers back work a journal left behind: one for the file at `*path`
  // (just loaded), or without one, the newest of the program's. On OK the
  // text area takes the work, the journal is taken over, and the base file
  // (none for a new text) is returned; otherwise, or when the base changed
  // (said in a message), the journal stays as it is.
  struct Recovered {
    std::optional<KnownFile> base;
  };
  std::optional<Recovered> offer(WindowOps& window, const CipherKey& key, const std::string* path);

  // Writes out the edits held now, as before a logout or an end.
  void flush();

 private:
  void edited(TextPoint from, TextPoint erasedTo, TextPoint insertedTo);
  void restart(const std::optional<KnownFile>& known, const std::string& path, const CipherKey& key);
  void complain(const std::string& what, const std::exception& error) const;

  TextView* view_;
  JournalTexts texts_;
  std::unique_ptr<StateFolder> folder_;
  std::unique_ptr<JournalWriter> writer_;
  std::optional<KnownFile> lastKnown_;
  QTimer flushTimer_;
  int depth_ = 0;
  bool changedInHandler_ = false;
  bool loadedFile_ = false;
};

}  // namespace sorv
