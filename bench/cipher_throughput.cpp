// Throughput of the cipher file's reader and writer in gigabytes of cipher
// file a second: the whole trip through a file in memory (the page cache of
// a tmpfs, so that no disk shows in it) and, per kernel, the enciphering and
// deciphering alone over bytes already in memory. The sample text is
// enciphered with the start-up key.
//   cipher_throughput [rounds [kernel]]
// Each row runs `rounds` times (default 7) and reports the shortest; a
// kernel's name ("scalar", "sse2", "avx2") keeps to that kernel's rows.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <stdexcept>
#include <vector>

#include "sample_text.h"
#include "shared/cipher_file.h"
#include "shared/cipher_key.h"
#include "shared/cipher_decipherer.h"
#include "shared/cipher_encipher.h"
#include "shared/scan_path.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

double processorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The shortest of `rounds` runs of `work`, in wall time and in the processor
// time of this process: on a busy machine other work only ever adds to a
// run, so the shortest is the one it touched least.
struct Timing {
  double wall;
  double processor;
};

Timing medianSeconds(int rounds, const std::function<void()>& work) {
  std::vector<double> wall;
  std::vector<double> processor;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    const double startProcessor = processorSeconds();
    work();
    processor.push_back(processorSeconds() - startProcessor);
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return {*std::min_element(wall.begin(), wall.end()), *std::min_element(processor.begin(), processor.end())};
}

void report(const std::string& row, Timing timing, std::size_t cipherBytes) {
  const auto rate = [&](double seconds) { return static_cast<double>(cipherBytes) / seconds / 1e9; };
  std::printf("%-36s %8.1f ms %6.2f GB/s   processor %8.1f ms %6.2f GB/s\n", row.c_str(), timing.wall * 1e3,
              rate(timing.wall), timing.processor * 1e3, rate(timing.processor));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string text =
        sorv::bench::makeSampleText(sorv::bench::kSampleTextSize, sorv::bench::kSampleTextSeed);
    const auto key = std::get<sorv::CipherKey>(sorv::acceptKey(sorv::kFallbackKey));
    const sorv::testkit::ScratchFolder folder(sorv::testkit::ScratchFolder::On::Memory);
    const std::string path = folder.file("throughput.mqd");
    sorv::CipherFileWriter::write(path, text, key);
    const std::string cipher = sorv::testkit::readBytes(path);
    if (sorv::CipherFileReader::read(path, key) != text) throw std::runtime_error("the file does not read back");
    std::printf("Text %zu bytes, cipher file %zu bytes, key \"%s\", shortest of %d\n", text.size(),
                cipher.size(), std::string(sorv::kFallbackKey).c_str(), rounds);

    report("CipherFileWriter::write (tmpfs)",
           medianSeconds(rounds, [&] { sorv::CipherFileWriter::write(path, text, key); }), cipher.size());
    report("CipherFileReader::read (tmpfs)", medianSeconds(rounds, [&] {
             if (sorv::CipherFileReader::read(path, key).size() != text.size()) std::abort();
           }),
           cipher.size());

    report("CipherFileReader::decipher (memory)", medianSeconds(rounds, [&] {
             if (sorv::CipherFileReader::decipher(cipher, key).size() != text.size()) std::abort();
           }),
           cipher.size());

    for (const sorv::ScanPath kernel : sorv::kScanPaths) {
      const std::string name(sorv::scanPathName(kernel));
      if (!sorv::scanPathRuns(kernel) || (argc > 2 && name != argv[2])) continue;
      // Timed with chunks only counted, as the kernel hands them on; checked once.
      std::size_t handedOn = 0;
      const Timing encipher = medianSeconds(rounds, [&] {
        handedOn = 0;
        sorv::encipherText(text, key, [&](std::string_view chunk) { handedOn += chunk.size(); }, kernel);
      });
      std::string written;
      sorv::encipherText(text, key, [&](std::string_view chunk) { written += chunk; }, kernel);
      if (written != cipher || handedOn != cipher.size()) {
        throw std::runtime_error(name + " enciphers otherwise than the writer");
      }
      report("encipher in memory, " + name, encipher, cipher.size());

      std::string deciphered;
      const Timing decipher = medianSeconds(rounds, [&] {
        deciphered.clear();
        sorv::CipherDecipherer decipherer(key, deciphered, kernel);
        decipherer.feed(cipher);
        decipherer.finish();
      });
      if (deciphered != text) throw std::runtime_error(name + " deciphers otherwise than the reader");
      report("decipher in memory, " + name, decipher, cipher.size());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cipher_throughput: %s\n", error.what());
    return 1;
  }
  return 0;
}
