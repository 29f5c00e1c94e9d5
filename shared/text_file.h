// Plain text files: lines of code page 932 bytes, each ended by CR LF when written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/text_source.h"
#include "shared/whole_file.h"
#include "shared/file_identity.h"

namespace sorv {

class TextFileReader {
 public:
  // The lines of the file at `path`, without their CR or CR LF. The bytes are
  // kept as they are: showing them is the window's business. Reads only a
  // regular file of at most `largest` bytes: throws FileError, NotRegularFile
  // or FileTooLarge, as RegularFileReader does.
  static std::vector<std::string> readLines(const std::string& path,
                                            std::uint64_t largest = kLargestLoad);

  // joinLines(readLines(path)), built without the list of lines. Throws as readLines.
  static std::string read(const std::string& path, std::uint64_t largest = kLargestLoad);

  // What read() gives, with the version of the file it was read from.
  struct Loaded {
    std::string text;
    FileIdentity identity;
  };
  static Loaded load(const std::string& path, std::uint64_t largest = kLargestLoad);

  // What load() gives, in a LoadBuffer with loadHeadroomFor its capacity
  // before the bytes, for a text area that keeps the buffer as its own.
  struct LoadedBuffer {
    LoadBuffer text;
    FileIdentity identity;
  };
  static LoadedBuffer loadBuffer(const std::string& path, std::uint64_t largest = kLargestLoad);
};

class TextFileWriter {
 public:
  // Replaces the file at `path` with every line of splitLines(text), each
  // followed by CR LF; an empty text gives an empty file. The old file stays
  // whole if anything fails. Returns the identity of the file written.
  // Throws FileError.
  static FileIdentity write(const std::string& path, std::string_view text);
  // The same with the text read from `text` a piece at a time, never joined:
  // the file is the same however the pieces cut the text.
  static FileIdentity write(const std::string& path, const TextSource& text);
};

}  // namespace sorv
