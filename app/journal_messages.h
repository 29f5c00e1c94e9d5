// The Japanese texts of the recovery of unsaved work.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sorv {

// The question offering back the edits a journal kept for `name` (a file's
// path, or the caption of a new text). OK brings them back.
std::string recoveryQuestion(const std::string& name);

// Runs `recovery` and returns the message for why the work it brings back
// could not be: its file changed or gone since (JournalNotReplayable), or a
// failure to read it, each saying that the journal at `journalPath` is kept.
// Nothing when it went through.
std::optional<std::string> recoveryFailureOf(const std::function<void()>& recovery, const std::string& journalPath);

}  // namespace sorv
