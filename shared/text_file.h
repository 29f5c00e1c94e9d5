// Plain text files: lines of code page 932 bytes, each ended by CR LF when written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorv {

class TextFileReader {
 public:
  // The lines of the file at `path`, without their CR or CR LF. The bytes are
  // kept as they are: showing them is the window's business. Throws FileError.
  static std::vector<std::string> readLines(const std::string& path);

  // joinLines(readLines(path)), built without the list of lines. Throws FileError.
  static std::string read(const std::string& path);
};

class TextFileWriter {
 public:
  // Replaces the file at `path` with every line of splitLines(text), each
  // followed by CR LF; an empty text gives an empty file. The old file stays
  // whole if anything fails. Throws FileError.
  static void write(const std::string& path, std::string_view text);
};

}  // namespace sorv
