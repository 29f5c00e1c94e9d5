// The byte scans a load makes, on each path, beside the floor a scan of the
// same bytes cannot go below: memchr over all of them, and a plain loop that
// counts line feeds and lead bytes. Three texts: the Japanese sample, twenty
// million empty lines and one line of 20 MiB of ASCII.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "codec/cp932_scan.h"
#include "ratio_reporter.h"
#include "sample_text.h"
#include "shared/line_end_scan.h"

namespace {

using benchmark::State;

// The chunks a text is indexed in, as the editor's model loads it.
constexpr std::size_t kChunkBytes = 32768;

// The name becomes the prefix of every benchmark and ratio registered for these bytes.
struct Text {
  std::string name;
  std::string bytes;
};

std::vector<Text> makeTexts() {
  std::vector<Text> texts;
  texts.push_back({"japanese_64m", sorv::bench::makeSampleText(sorv::bench::kSampleTextSize, sorv::bench::kSampleTextSeed)});
  std::string empty;
  // 20,000,000 lines of CR LF are exactly 40,000,000 bytes, so one allocation holds them.
  empty.reserve(40'000'000);
  for (int line = 0; line < 20'000'000; ++line) empty += "\r\n";
  texts.push_back({"empty_lines_20m", std::move(empty)});
  std::string ascii;
  // 20 MiB of letters plus the two bytes of the final CR LF.
  ascii.reserve((std::size_t{20} << 20) + 2);
  for (std::size_t i = 0; i < (std::size_t{20} << 20); ++i) ascii += static_cast<char>('a' + i % 26);
  texts.push_back({"ascii_line_20m", ascii + "\r\n"});
  return texts;
}

void setBytes(State& state, const Text& text) {
  // Bytes processed is iterations times the text's size, so the console table shows throughput for
  // each benchmark.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.bytes.size()));
}

void memchrFloor(State& state, const Text& text) {
  // No text holds a zero byte: memchr reads every byte.
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(text.bytes.data(), 0, text.bytes.size()));
  setBytes(state, text);
}

void countingLoop(State& state, const Text& text) {
  for (auto _ : state) {
    std::uint64_t lineFeeds = 0;
    std::uint64_t leads = 0;
    for (const char c : text.bytes) {
      const auto byte = static_cast<unsigned char>(c);
      lineFeeds += byte == '\n';
      // The comparisons add 0 or 1, so the count needs no branch per byte; the two ranges are code
      // page 932's lead bytes.
      leads += (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }
    // Without DoNotOptimize, the unused counts would let the compiler drop the whole loop.
    benchmark::DoNotOptimize(lineFeeds);
    benchmark::DoNotOptimize(leads);
  }
  setBytes(state, text);
}

void scanCp932(State& state, const Text& text, sorv::ScanPath path) {
  for (auto _ : state) benchmark::DoNotOptimize(sorv::scanCp932(text.bytes, path));
  setBytes(state, text);
}

void crLfOffsets(State& state, const Text& text, sorv::ScanPath path) {
  // The buffer is reserved once and cleared per chunk, so the timed loop does not measure
  // allocation.
  std::vector<std::uint16_t> offsets;
  offsets.reserve(kChunkBytes);
  const std::string_view bytes = text.bytes;
  for (auto _ : state) {
    for (std::size_t from = 0; from < bytes.size(); from += kChunkBytes) {
      offsets.clear();
      // The last chunk may be short: 40,000,000 bytes are 1220 full chunks of 32768 bytes and one
      // chunk of 23,040 bytes.
      sorv::appendCrLfOffsets(bytes.substr(from, kChunkBytes), offsets, path);
      benchmark::DoNotOptimize(offsets.data());
    }
  }
  setBytes(state, text);
}

void everyCrBeforeLf(State& state, const Text& text, sorv::ScanPath path) {
  for (auto _ : state) benchmark::DoNotOptimize(sorv::everyCrBeforeLf(text.bytes, path));
  setBytes(state, text);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the library's own flags; any argument left over makes the program exit with
  // 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const std::vector<Text> texts = makeTexts();
    std::vector<sorv::bench::RatioReporter::Ratio> ratios;
    const auto add = [](const std::string& name, auto function) {
      // Every benchmark is timed in real time and reported in milliseconds, so the reporter's
      // ratios compare wall-clock times.
      benchmark::RegisterBenchmark(name.c_str(), function)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const Text& text : texts) {
      const std::string floor = text.name + "/memchr";
      add(floor, [&text](State& state) { memchrFloor(state, text); });
      add(text.name + "/counting_loop", [&text](State& state) { countingLoop(state, text); });
      // Each ratio divides a benchmark's time by memchr over the same text.
      ratios.push_back({text.name + "/counting_loop / memchr", text.name + "/counting_loop", floor});
      for (const sorv::ScanPath path : {sorv::ScanPath::Scalar, sorv::ScanPath::Sse2, sorv::ScanPath::Avx2}) {
        // A path that scanPathRuns rejects is never registered, so it gets neither a row nor a
        // ratio.
        if (!sorv::scanPathRuns(path)) continue;
        const std::string suffix = std::string("/") + sorv::scanPathName(path);
        const std::pair<const char*, void (*)(State&, const Text&, sorv::ScanPath)> kernels[] = {
            {"/scan_cp932", scanCp932}, {"/crlf_offsets", crLfOffsets}, {"/every_cr_before_lf", everyCrBeforeLf}};
        for (const auto& kernel : kernels) {
          const std::string name = text.name + kernel.first + suffix;
          const auto function = kernel.second;
          // The lambda keeps a reference to the text, which is safe to use because texts outlives
          // RunSpecifiedBenchmarks in this try block.
          add(name, [&text, function, path](State& state) { function(state, text, path); });
          ratios.push_back({name + " / memchr", name, floor});
        }
      }
    }
    sorv::bench::RatioReporter reporter(ratios);
    // The reporter collects times while it prints, then prints the ratios when the run finishes.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  } catch (const std::exception& error) {
    std::cerr << "scan_benchmarks: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
