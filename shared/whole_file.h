// Reading a whole file: into memory at once, or piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sorv {

// The bytes of the file at `path`. Throws FileError (Open or Read) with the
// system's reason; a folder is refused with EISDIR.
std::string readWholeFile(const std::string& path);

// Calls onPiece(bytes) with the bytes of the file at `path` from the first to
// the last, at most `pieceSize` of them at a time, so that a long file is
// never held whole and the one buffer stays in the processor's cache. Throws
// FileError (Open or Read) as readWholeFile does.
void readFileInPieces(const std::string& path, std::size_t pieceSize,
                      const std::function<void(std::string_view)>& onPiece);

// The size in bytes of the file at `path`, links followed. Throws FileError (Open).
std::uint64_t fileSizeOf(const std::string& path);

}  // namespace sorv
