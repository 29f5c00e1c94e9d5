#include "shared/text_file.h"

#include "shared/atomic_file_writer.h"
#include "shared/line_end_scan.h"
#include "shared/text_lines.h"
#include "shared/whole_file.h"

namespace sorv {

std::vector<std::string> TextFileReader::readLines(const std::string& path, std::uint64_t largest) {
  const std::string bytes = readWholeFile(path, largest);
  std::vector<std::string> lines;
  forEachFileLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string TextFileReader::read(const std::string& path, std::uint64_t largest) {
  return load(path, largest).text;
}

TextFileReader::Loaded TextFileReader::load(const std::string& path, std::uint64_t largest) {
  RegularFileReader file(path, largest);
  const FileIdentity identity = file.identity();
  std::string bytes = file.readAll();
  // Files written with CR LF, nearly all of them, are their own text: no
  // second buffer of the file's size is filled for them.
  if (everyCrBeforeLf(bytes)) {
    if (!bytes.empty() && !bytes.ends_with(kLineBreak)) bytes += kLineBreak;
    return {std::move(bytes), identity};
  }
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
  return {std::move(text), identity};
}

FileIdentity TextFileWriter::write(const std::string& path, std::string_view text) {
  AtomicFileWriter file(path);
  forEachLineOf(text, [&](std::string_view line) {
    file.write(line);
    file.write(kLineBreak);
  });
  return file.commit();
}

}  // namespace sorv
