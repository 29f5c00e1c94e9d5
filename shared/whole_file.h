// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <string>

namespace sorv {

// The bytes of the file at `path`. Throws FileError (Open or Read) with the
// system's reason; a folder is refused with EISDIR.
std::string readWholeFile(const std::string& path);

// The size in bytes of the file at `path`, links followed. Throws FileError (Open).
std::uint64_t fileSizeOf(const std::string& path);

}  // namespace sorv
