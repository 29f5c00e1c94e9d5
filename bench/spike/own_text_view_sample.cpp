/*
 * Writes a benchmark sample file of one of three kinds, sized by `count`, and throws on an unknown
 * kind or a failed open or flush.
 */
#include "own_text_view_sample.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "sample_text.h"

namespace sorv::bench {

void writeSpikeSample(const std::string& kind, std::size_t count, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  if (kind == "japanese-mib") {
    // Made a piece at a time so 256 MB are never held twice.
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    // `count << 20` turns MiB into bytes; for example, 256 MiB is written as four 64 MiB pieces.
    for (std::size_t left = count << 20; left > 0;) {
      // The seed is offset by the bytes still left, so each piece gets a different seed.
      const std::string text = makeSampleText(std::min(left, kPiece), kSampleTextSeed + left);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      if (text.empty()) break;
      left -= std::min(left, kPiece);
    }
  } else if (kind == "empty-lines") {
    std::string block;
    for (std::size_t i = 0; i < (std::size_t{1} << 20); ++i) block += "\r\n";
    for (std::size_t left = count; left > 0;) {
      const std::size_t now = std::min(left, std::size_t{1} << 20);
      // Writes the first `now` CR LFs (2 bytes each) of the one prebuilt 1 Mi-pair block.
      out.write(block.data(), static_cast<std::streamsize>(2 * now));
      left -= now;
    }
  } else if (kind == "ascii-line-mib") {
    std::string line;
    for (std::size_t i = 0; line.size() < (count << 20); ++i) line += "word" + std::to_string(i % 1000) + ' ';
    // Words are appended until there are at least `count` MiB, then cut to exactly that, possibly
    // mid-word.
    line.resize(count << 20);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  } else {
    throw std::invalid_argument("unknown kind of sample: " + kind);
  }
  // Checking the flush turns any earlier failed write into the exception.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace sorv::bench
