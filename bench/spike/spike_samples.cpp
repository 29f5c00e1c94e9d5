// Writes the files the text-area spikes are measured on into a folder:
//   ja64.txt      64 MiB of the benchmarks' Japanese sample text (CR LF lines)
//   empty20m.txt  20 million empty lines (CR LF)
//   line20m.txt   one line of 20 MiB of ASCII words, no line break
//   ja256.txt     256 MB of the sample text, with --large
//
//   spike_samples FOLDER [--large]
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "sample_text.h"

namespace {

bool write(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "spike_samples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

std::string asciiLine(std::size_t size) {
  static constexpr std::string_view kWords[] = {"text ", "area ", "spike ", "measures ", "one ", "long ", "line ",
                                                "of ",   "ASCII ", "words ", "wrapped ", "at ", "the ", "width "};
  std::string line;
  line.reserve(size);
  for (std::size_t i = 0; line.size() < size; ++i) line += kWords[(i * 7 + i / 13) % std::size(kWords)];
  line.resize(size);
  return line;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: spike_samples FOLDER [--large]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool large = argc > 2 && std::string_view(argv[2]) == "--large";
  using sorv::bench::kSampleTextSeed;
  using sorv::bench::makeSampleText;
  bool ok = write(folder + "/ja64.txt", makeSampleText(std::size_t{64} << 20, kSampleTextSeed));
  std::string empty;
  empty.reserve(std::size_t{40'000'000});
  for (int i = 0; i < 20'000'000; ++i) empty += "\r\n";
  ok = write(folder + "/empty20m.txt", empty) && ok;
  empty = std::string();
  ok = write(folder + "/line20m.txt", asciiLine(std::size_t{20} << 20)) && ok;
  if (large) ok = write(folder + "/ja256.txt", makeSampleText(std::size_t{256'000'000}, kSampleTextSeed)) && ok;
  return ok ? 0 : 1;
}
