// journal_bench [--size-mib=N]: what the journal of unsaved edits costs a
// keystroke at the end of a large text, and how large it grows. No window:
// the edits go through the text model and the journal as the text area's
// keys send them, and the journal is written to a private temporary folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_edit.h"
#include "journal/journal_writer.h"
#include "journal/state_folder.h"
#include "sample_text.h"
#include "testkit/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

constexpr int kEdits = 10000;
// The window writes the journal out about two seconds after an edit; a
// typist at 10 keys a second makes some 20 edits in that time.
constexpr int kEditsAFlush = 20;

struct Figures {
  std::vector<double> keystroke;  // capture and add, microseconds
  std::vector<double> flush;      // one write of the journal, microseconds
  std::uint64_t bytes = 0;
};

// `place` gives where the next edit goes in a text of `size` bytes.
template <class Place>
Figures run(const sorv::StateFolder& folder, const std::string& sample, bool erase, Place place) {
  sorv::EditedText text;
  text.append(sample);
  sorv::JournalWriter writer(folder, "bench", {sorv::JournalBase::Kind::PlainFile, "/bench", {}, sample.size()},
                             sorv::CipherKey{});
  Figures figures;
  for (int i = 0; i < kEdits; ++i) {
    const std::size_t at = place(text.bytes().size());
    const bool backspace = erase && i % 5 == 4 && at >= 2;
    const sorv::TextPoint from{backspace ? at - 2 : at, 0};
    const sorv::TextPoint to{at, 0};
    // あ in code page 932.
    const sorv::TextSpan inserted{backspace ? std::string() : std::string("\x82\xA0"), {}, {}};
    const sorv::TextPoint end{from.byte + inserted.bytes.size(), 0};
    text.replace(from, to, inserted);
    const auto start = Clock::now();
    writer.add(sorv::captureEdit(text, from, to, end));
    figures.keystroke.push_back(microsecondsSince(start));
    if (i % kEditsAFlush == kEditsAFlush - 1) {
      const auto flushStart = Clock::now();
      writer.flush();
      if (writer.wantsCompaction(text.bytes().size())) writer.compact(text);
      figures.flush.push_back(microsecondsSince(flushStart));
    }
  }
  writer.flush();
  figures.bytes = writer.fileBytes();
  writer.discard();
  return figures;
}

void report(const char* what, const Figures& figures) {
  std::printf("%-40s keystroke p50 %6.2f us  p99 %6.2f us  max %8.2f us | flush p50 %7.1f us  p99 %7.1f us | "
              "journal after %d edits: %llu bytes\n",
              what, percentile(figures.keystroke, 0.5), percentile(figures.keystroke, 0.99),
              percentile(figures.keystroke, 1.0), percentile(figures.flush, 0.5), percentile(figures.flush, 0.99),
              kEdits, static_cast<unsigned long long>(figures.bytes));
}

}  // namespace

int main(int argc, char* argv[]) {
  std::size_t mib = 250;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size-mib=", 11) == 0) mib = std::strtoul(argv[i] + 11, nullptr, 10);
  }
  const std::string sample = sorv::bench::makeSampleText(mib << 20, sorv::bench::kSampleTextSeed);
  sorv::testkit::ScratchFolder scratch;
  const sorv::StateFolder folder = sorv::StateFolder::open(scratch.file("state"));
  std::printf("text: %zu bytes\n", sample.size());
  report("typing at the end (every 5th a Backspace)", run(folder, sample, true, [](std::size_t size) { return size; }));
  std::mt19937_64 random(932);
  report("10,000 edits at random places", run(folder, sample, false, [&](std::size_t size) {
           // An even offset: the sample's characters mostly take two bytes.
           return static_cast<std::size_t>(random() % (size / 2)) * 2;
         }));
  return 0;
}
