// A plain text file read into a LoadBuffer: the text load() gives, with the
// room before it that the text area needs to keep the buffer.
#include <gtest/gtest.h>

#include <string>

#include "shared/file_error.h"
#include "shared/text_file.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

using testkit::ScratchFolder;
using testkit::writeBytes;

// One row of the table below: `file` is the bytes written to disk, `text` is what loadBuffer must
// hand back for them.
struct Case {
  const char* description;
  std::string file;
  std::string text;
};

// Each lone CR becomes CR LF and a missing last terminator is added. For example, "a\rb\r" gives
// "a\r\nb\r\n", while "a\nb\n" gets a CR LF appended because LF alone ends no line. The identity
// must match the one that load() gives for the same path.
TEST(LoadBufferRead, GivesTheTextOfTheFileWithRoomBeforeIt) {
  const Case cases[] = {
      {"empty file", "", ""},
      {"no final terminator", "a\r\nb", "a\r\nb\r\n"},
      {"every line ended", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lines ended by CR alone", "a\rb\r", "a\r\nb\r\n"},
      {"CR alone among CR LF", "a\r\nb\rc", "a\r\nb\r\nc\r\n"},
      {"lines ended by LF alone are one line", "a\nb\n", "a\nb\n\r\n"},
      {"truncated character at the end", "a\r\n\x82", "a\r\n\x82\r\n"},
      {"more than a page", std::string(10000, 'x') + "\r" + std::string(5000, 'y'),
       std::string(10000, 'x') + "\r\n" + std::string(5000, 'y') + "\r\n"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so no file is left over from the case before.
    ScratchFolder folder;
    const std::string path = folder.file("in.txt");
    writeBytes(path, c.file);
    const TextFileReader::LoadedBuffer loaded = TextFileReader::loadBuffer(path);
    EXPECT_EQ(loaded.text.bytes(), c.text) << c.description;
    EXPECT_GE(loaded.text.headroom(), loadHeadroomFor(loaded.text.size())) << c.description;
    EXPECT_EQ(loaded.identity, TextFileReader::load(path).identity) << c.description;
  }
}

TEST(LoadBufferRead, RefusesAFileBeyondTheLimitAndTakesOneAtIt) {
  ScratchFolder folder;
  const std::string path = folder.file("in.txt");
  writeBytes(path, std::string(100, 'a'));
  // A 100-byte file at a limit of 100 is taken: 100 bytes plus the added CR LF give 102. At a
  // limit of 99 the same file throws FileTooLarge.
  EXPECT_EQ(TextFileReader::loadBuffer(path, 100).text.size(), 102u);
  EXPECT_THROW(TextFileReader::loadBuffer(path, 99), FileTooLarge);
}

}  // namespace
}  // namespace sorv
