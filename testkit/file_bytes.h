// A whole file's bytes, read and written around the readers and writers
// under test, with nothing of theirs in the way.
#pragma once

#include <string>
#include <string_view>

namespace sorv::testkit {

// Replaces the file at `path` with exactly `bytes`. Throws std::system_error.
void writeBytes(const std::string& path, std::string_view bytes);

// The exact bytes of the file at `path`. Throws std::system_error.
std::string readBytes(const std::string& path);

}  // namespace sorv::testkit
