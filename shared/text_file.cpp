#include "text_file.h"

#include "atomic_file_writer.h"
#include "text_lines.h"
#include "whole_file.h"

namespace sorv {

std::vector<std::string> TextFileReader::readLines(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  std::vector<std::string> lines;
  forEachFileLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string TextFileReader::read(const std::string& path) {
  std::string bytes = readWholeFile(path);
  // Each line grows by at most one byte (a lone CR becomes CR LF, a missing
  // last terminator is added), so one extra byte per CR and one more suffice.
  std::string text;
  text.reserve(bytes.size() + 2);
  forEachFileLine(bytes, [&](std::string_view line) {
    if (text.capacity() - text.size() < line.size() + kLineBreak.size()) {
      text.reserve(text.capacity() + text.capacity() / 2 + line.size() + kLineBreak.size());
    }
    text += line;
    text += kLineBreak;
  });
  return text;
}

void TextFileWriter::write(const std::string& path, std::string_view text) {
  AtomicFileWriter file(path);
  forEachLineOf(text, [&](std::string_view line) {
    file.write(line);
    file.write(kLineBreak);
  });
  file.commit();
}

}  // namespace sorv
