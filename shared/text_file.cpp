#include "shared/text_file.h"

#include <algorithm>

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

namespace {

// Writes the lines of a text fed in pieces as forEachLineOf cuts the whole
// text, each followed by CR LF. A CR is found byte by byte (no trail byte is
// a CR); only the character a CR passes over unread is cut by characterLength,
// and that character may be split between two pieces.
class LineWriter {
 public:
  explicit LineWriter(AtomicFileWriter& file) noexcept : file_(file) {}

  void feed(std::string_view piece) {
    std::size_t pos = 0;
    if (skipping_ == Skip::TrailAfterLead) {
      if (piece.empty()) return;
      skipping_ = Skip::Nothing;
      if (isTrailByte(static_cast<unsigned char>(piece[0]))) pos = 1;
    }
    if (skipping_ == Skip::Character && !passOver(piece, pos)) return;
    while (pos < piece.size()) {
      const std::size_t cr = piece.find('\r', pos);
      if (cr == std::string_view::npos) {
        file_.write(piece.substr(pos));
        lineOpen_ = true;
        return;
      }
      file_.write(piece.substr(pos, cr - pos));
      file_.write(kLineBreak);
      lineOpen_ = false;
      pos = cr + 1;
      skipping_ = Skip::Character;
      if (!passOver(piece, pos)) return;
    }
  }

  // Ends an unfinished last line; an empty one is no line.
  void finish() {
    if (lineOpen_) file_.write(kLineBreak);
  }

 private:
  enum class Skip {
    Nothing,
    Character,       // the character after a CR, still to come
    TrailAfterLead,  // a lead byte after a CR ended its piece: its trail byte, if one comes
  };

  // Passes over the character at `pos` that a CR leaves unread; false when
  // the piece ends before it is known where that character ends.
  bool passOver(std::string_view piece, std::size_t& pos) {
    if (pos == piece.size()) return false;
    skipping_ = Skip::Nothing;
    if (isLeadByte(static_cast<unsigned char>(piece[pos])) && pos + 1 == piece.size()) {
      skipping_ = Skip::TrailAfterLead;
      pos = piece.size();
      return false;
    }
    pos += characterLength(piece, pos);
    return true;
  }

  AtomicFileWriter& file_;
  Skip skipping_ = Skip::Nothing;
  bool lineOpen_ = false;
};

}  // namespace

TextFileReader::LoadedBuffer TextFileReader::loadBuffer(const std::string& path, std::uint64_t largest) {
  RegularFileReader file(path, largest);
  const FileIdentity identity = file.identity();
  // The file's size, one byte to see that it ended, and a line break.
  const std::size_t capacity = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(file.reportedSize(), 4095) + 1, largest + 1) + kLineBreak.size());
  LoadBuffer bytes(loadHeadroomFor(capacity), capacity);
  file.readInto(bytes, kLineBreak.size());
  // As load(): a file written with CR LF is its own text, but perhaps a last
  // line break, for which room was left.
  if (everyCrBeforeLf(bytes.bytes())) {
    if (bytes.size() > 0 && !bytes.bytes().ends_with(kLineBreak)) {
      std::copy(kLineBreak.begin(), kLineBreak.end(), bytes.data() + bytes.size());
      bytes.setSize(bytes.size() + kLineBreak.size());
    }
    return {std::move(bytes), identity};
  }
  // A lone CR grows by its LF, and the last line by a line break at most.
  const std::string_view read = bytes.bytes();
  const std::size_t size = read.size() + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\r')) +
                           kLineBreak.size();
  LoadBuffer text(loadHeadroomFor(size), size);
  char* out = text.data();
  forEachFileLine(read, [&](std::string_view line) {
    out = std::copy(line.begin(), line.end(), out);
    out = std::copy(kLineBreak.begin(), kLineBreak.end(), out);
  });
  text.setSize(static_cast<std::size_t>(out - text.data()));
  return {std::move(text), identity};
}

FileIdentity TextFileWriter::write(const std::string& path, std::string_view text) {
  return write(path, ViewedText(text));
}

FileIdentity TextFileWriter::write(const std::string& path, const TextSource& text) {
  AtomicFileWriter file(path);
  LineWriter lines(file);
  text.forEachPiece([&](std::string_view piece) { lines.feed(piece); });
  lines.finish();
  return file.commit();
}

}  // namespace sorv
