/*
 * Checks that TextFileReader cuts files into lines at CR or CR LF and that it keeps a lone LF
 * inside its line. It also checks that TextFileReader::read joins those lines with CR LF after
 * each one, and that TextFileWriter ends every line with CR LF. Further cases cover a
 * read-then-write round trip and read failures, which surface as FileError carrying the path,
 * errno and a reason. Each case writes and reads real files in its own ScratchFolder.
 */
#include "shared/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/file_error.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

using testkit::readBytes;
using testkit::ScratchFolder;
using testkit::writeBytes;

// One read case: file is the raw bytes put on disk, lines is what readLines must return, and text
// is what read must return.
struct ReadCase {
  const char* description;
  std::string file;
  std::vector<std::string> lines;
  std::string text;
};

// Worked case: "a\rb\r" cuts at each CR into a and b, and read joins them as "a\r\nb\r\n".
// "a\nb\n" has no CR, so it stays one line and still gets CR LF appended after its final LF.
TEST(TextFileReader, ReadsLinesAndJoinsThemWithCrLf) {
  const ReadCase cases[] = {
      {"empty file", "", {}, ""},
      {"no final terminator", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"lines ended by CR alone", "a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
      {"lines ended by LF alone are one line", "a\nb\n", {"a\nb\n"}, "a\nb\n\r\n"},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}, "\r\n\r\nx\r\n"},
      {"Japanese bytes are kept", "\x82\xA0\r\n\x93\xFA", {"\x82\xA0", "\x93\xFA"},
       "\x82\xA0\r\n\x93\xFA\r\n"},  // あ / 日
      {"truncated character before CR LF", "\x82\r\nb", {"\x82", "b"}, "\x82\r\nb\r\n"},
      {"truncated character at the end", "a\r\n\x82", {"a", "\x82"}, "a\r\n\x82\r\n"},
      {"NUL bytes", std::string("a\0b", 3), {std::string("a\0b", 3)}, std::string("a\0b\r\n", 5)},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so no case's in.txt is left over for the next.
    ScratchFolder folder;
    const std::string path = folder.file("in.txt");
    writeBytes(path, c.file);
    EXPECT_EQ(TextFileReader::readLines(path), c.lines) << c.description;
    EXPECT_EQ(TextFileReader::read(path), c.text) << c.description;
  }
}

struct WriteCase {
  const char* description;
  std::string text;
  std::string file;
};

// In "a\rXb" the CR passes over the character after it, so X is dropped and the file holds a and
// b, each ended by CR LF.
TEST(TextFileWriter, WritesEveryLineWithCrLf) {
  const WriteCase cases[] = {
      {"empty text", "", ""},
      {"hiragana a", "\x82\xA0", "\x82\xA0\r\n"},  // あ
      {"last line without break", "a\r\nb", "a\r\nb\r\n"},
      {"text ending with CR LF", "a\r\n", "a\r\n"},
      {"lone LF stays", "a\nb", "a\nb\r\n"},
      {"CR followed by a letter drops it", "a\rXb", "a\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string path = folder.file("out.txt");
    TextFileWriter::write(path, c.text);
    EXPECT_EQ(readBytes(path), c.file) << c.description;
  }
}

// "a\rb\r\nc" reads as lines a, b and c, and writing that text back ends all three with CR LF,
// whatever break each had on disk.
TEST(TextFile, ReadingAndWritingBackGivesCrLfAfterEveryLine) {
  ScratchFolder folder;
  writeBytes(folder.file("in.txt"), "a\rb\r\nc");
  TextFileWriter::write(folder.file("out.txt"), TextFileReader::read(folder.file("in.txt")));
  EXPECT_EQ(readBytes(folder.file("out.txt")), "a\r\nb\r\nc\r\n");
}

// Each case must throw FileError carrying the exact path given and the errno; the folder's own
// path stands for a directory opened as a file.
TEST(TextFileReader, FilesThatCannotBeReadRaiseTheirPathAndReason) {
  ScratchFolder folder;
  struct Case {
    const char* description;
    std::string path;
    int errorNumber;
  };
  const Case cases[] = {
      {"missing file", folder.file("missing.txt"), ENOENT},
      {"a folder", folder.path().string(), EISDIR},
      {"missing folder", folder.file("nowhere/in.txt"), ENOENT},
  };
  for (const auto& c : cases) {
    try {
      TextFileReader::read(c.path);
      // Reached only when read returned instead of throwing; ADD_FAILURE records the failure and
      // lets the loop go on to the next case.
      ADD_FAILURE() << c.description << ": no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), c.path) << c.description;
      EXPECT_EQ(error.errorNumber(), c.errorNumber) << c.description;
      // The reason text is checked only for being non-empty.
      EXPECT_FALSE(error.reason().empty()) << c.description;
    }
  }
}

}  // namespace
}  // namespace sorv
