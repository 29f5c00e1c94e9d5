// The journals in the state folder: which of them no running window holds,
// what one holds, and their removal. A window holds its own journal with an
// exclusive lock (flock) for as long as it lives, so one that can be locked
// was left behind by a window that is gone.
#pragma once

#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "journal/state_folder.h"
#include "shared/unique_fd.h"

namespace sorv {

struct FoundJournal {
  std::string name;  // in the folder
  JournalHeader header;
  long long modified = 0;  // seconds, to offer the newest first
};

// The journals of `program` in `folder` that no window holds, newest first.
// Files that are no journal, not regular, or not the user's are passed over.
std::vector<FoundJournal> orphanJournals(const StateFolder& folder, const std::string& program);

// Opens journal `name` in `folder` without following a link and holds it
// (exclusive lock); throws FileError, with EWOULDBLOCK when a window holds it.
UniqueFd holdJournal(const StateFolder& folder, const std::string& name);

// The whole of an open journal, read from its start; throws FileError or
// NotAJournal.
JournalContents readJournal(int fd, const std::string& path, const CipherKey& key);

// Removes journal `name`; one already gone is no error. Throws FileError.
void removeJournal(const StateFolder& folder, const std::string& name);

}  // namespace sorv
