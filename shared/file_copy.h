// Copying bytes between open files, for a save that writes in place.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace sorv {

// Writes all of `bytes` at `offset` of `fd`, again after EINTR. Throws
// FileError (Write) naming `path`.
void writeAllAt(int fd, std::string_view bytes, off_t offset, const std::string& path);

// Makes `to` hold exactly the bytes of `from`, read from its start, and
// syncs it unless `sync` is false. Throws FileError (Read) naming `fromPath`
// or (Write) naming `toPath`.
void copyContents(int from, int to, const std::string& fromPath, const std::string& toPath, bool sync = true);

}  // namespace sorv
