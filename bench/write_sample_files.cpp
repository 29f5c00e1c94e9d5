// Writes the files the on-screen comparison of editors opens, each made once
// so that every program reads the same bytes:
//
//   write_sample_files FOLDER [NAME...]
//
// Names (all by default): japanese_64m, japanese_256m (the sample text in code
// page 932, lines of about 40 characters ended by CR LF), empty_lines_20m
// (twenty million CR LF), ascii_line_20m (one line of 20 MiB of letters).
// Each file is FOLDER/NAME.txt.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "sample_text.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    throw std::system_error(written ? errno : error, std::generic_category(), path.string());
  }
}

std::string emptyLines(std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) text += "\r\n";
  return text;
}

// Letters without a space: nothing to break a line at but its width.
std::string asciiLine(std::size_t characters) {
  std::string text;
  text.reserve(characters + 2);
  for (std::size_t i = 0; i < characters; ++i) text += static_cast<char>('a' + i % 26);
  return text + "\r\n";
}

const std::map<std::string, std::function<std::string()>>& makers() {
  using sorv::bench::kSampleTextSeed;
  using sorv::bench::makeSampleText;
  static const std::map<std::string, std::function<std::string()>> kMakers{
      {"japanese_64m", [] { return makeSampleText(std::size_t{64} << 20, kSampleTextSeed); }},
      {"japanese_256m", [] { return makeSampleText(std::size_t{256} << 20, kSampleTextSeed); }},
      {"empty_lines_20m", [] { return emptyLines(20'000'000); }},
      {"ascii_line_20m", [] { return asciiLine(std::size_t{20} << 20); }},
  };
  return kMakers;
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    if (argc < 2) throw std::invalid_argument("usage: write_sample_files FOLDER [NAME...]");
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) {
      for (const auto& [name, make] : makers()) names.push_back(name);
    }
    for (const std::string& name : names) {
      const auto maker = makers().find(name);
      if (maker == makers().end()) throw std::invalid_argument("unknown file " + name);
      const std::filesystem::path path = folder / (name + ".txt");
      writeFile(path, maker->second());
      std::printf("%s\n", path.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_sample_files: %s\n", error.what());
    return 1;
  }
  return 0;
}
