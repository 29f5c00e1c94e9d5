// Fuzzes the plain text reader and writer and the two line rules: the input is
// the whole contents of a file, read back, and also a text to write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/char_code.h"
#include "fuzz_check.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "shared/text_file.h"
#include "shared/text_lines.h"

namespace sorv::fuzz {
namespace {

using Lines = std::vector<std::string>;

std::string show(const Lines& lines) {
  std::string out = std::to_string(lines.size()) + " lines:";
  for (const auto& line : lines) out += " [" + hexBytes(line) + "]";
  return out;
}

void expectLines(std::string_view property, const Lines& expected, const Lines& got) {
  if (expected != got) fail(property, show(expected), show(got));
}

// The lines of a file's bytes, worked out byte by byte from the format: a line
// ends at CR or CR LF, a lone LF is part of its line, and the bytes after the
// last line end form one more line only when there are any.
Lines fileLinesByBytes(std::string_view bytes) {
  Lines lines;
  std::string line;
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    if (bytes[pos] == '\r') {
      lines.push_back(line);
      line.clear();
      if (pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
    } else {
      line.push_back(bytes[pos]);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines a writer emits, by a character walk: a CR ends the line and the
// one character after it, whatever it is, is passed over.
Lines textLinesByCharacters(std::string_view text) {
  Lines lines;
  std::string line;
  bool skipNext = false;
  forEachCharacter(text, [&](std::string_view character) {
    if (skipNext) {
      skipNext = false;
    } else if (character == "\r") {
      lines.push_back(line);
      line.clear();
      skipNext = true;
    } else {
      line += character;
    }
  });
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void checkLineRules(std::string_view bytes) {
  const Lines fileLines = fileLinesByBytes(bytes);
  Lines viaFileRule;
  forEachFileLine(bytes, [&](std::string_view line) { viaFileRule.emplace_back(line); });
  expectLines("forEachFileLine cuts lines at CR and CR LF only", fileLines, viaFileRule);

  const Lines textLines = textLinesByCharacters(bytes);
  expectLines("splitLines cuts the text at CR and passes over one character", textLines,
              splitLines(bytes));

  // Lines without CR survive joining and cutting again, empty ones included.
  for (const Lines* lines : {&fileLines, &textLines}) {
    for (const auto& line : *lines) {
      expectTrue("no line holds a CR", line.find('\r') == std::string::npos, [&] { return hexBytes(line); });
    }
    expectLines("splitLines(joinLines(lines)) gives the lines back", *lines,
                splitLines(joinLines(*lines)));
  }
}

void checkFiles(std::string_view bytes, const testkit::ScratchFolder& folder) {
  const std::string given = folder.file("given.txt");
  testkit::writeBytes(given, bytes);
  const Lines lines = TextFileReader::readLines(given);
  Lines expected;
  forEachFileLine(bytes, [&](std::string_view line) { expected.emplace_back(line); });
  expectLines("readLines gives the file's lines", expected, lines);
  const std::string text = TextFileReader::read(given);
  expectBytes("read gives joinLines(readLines)", joinLines(lines), text);

  // A text that has been read is in the writer's own form: writing it gives
  // its bytes unchanged, and reading that gives it again.
  const std::string saved = folder.file("saved.txt");
  TextFileWriter::write(saved, text);
  expectBytes("writing a read text writes it unchanged", text, testkit::readBytes(saved));
  expectBytes("a read text survives writing and reading", text, TextFileReader::read(saved));

  // Any text is written as its lines, each followed by CR LF.
  const std::string typed = folder.file("typed.txt");
  TextFileWriter::write(typed, bytes);
  const std::string normalised = joinLines(splitLines(bytes));
  expectBytes("writing a text writes joinLines(splitLines(text))", normalised, testkit::readBytes(typed));
  expectLines("a written text reads back as its lines", splitLines(bytes),
              TextFileReader::readLines(typed));
}

}  // namespace
}  // namespace sorv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorv;
  static const testkit::ScratchFolder folder(testkit::ScratchFolder::On::Memory);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::checkLineRules(bytes);
  fuzz::checkFiles(bytes, folder);
  return 0;
}
