// Peak resident memory of one cipher save and one cipher load of the sample
// text, against the size of the cipher file. Each operation runs in a child
// process of its own, so its peak is its own; a baseline child that holds only
// what the operation is given (the text for a save, nothing for a load) is
// measured alike, and its peak is subtracted: what remains is what the
// operation itself needs on top of its input.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <variant>

#include "shared/cipher_file.h"
#include "shared/cipher_key.h"
#include "sample_text.h"
#include "testkit/scratch_folder.h"

namespace {

using sorv::bench::kSampleTextSeed;
using sorv::bench::kSampleTextSize;

// The peak resident set of a child running `work`, in bytes. wait4 gives the
// child's own usage; getrusage(RUSAGE_CHILDREN) would give the largest of all
// children waited for so far. Throws std::system_error, or std::runtime_error
// when the child failed.
long long peakOfChild(const char* what, const std::function<void()>& work) {
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    int status = 0;
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "cipher_memory: %s: %s\n", what, error.what());
      status = 1;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "wait4");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(std::string(what) + " failed");
  }
  return static_cast<long long>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void report(const char* operation, const char* baselineHolds, long long peak, long long baseline,
            long long fileSize) {
  const long long own = peak - baseline;
  std::printf("%s:\n", operation);
  std::printf("  peak resident            %12lld bytes  %8.1f MiB\n", peak, mib(peak));
  const std::string baselineLabel = std::string("baseline (") + baselineHolds + ")";
  std::printf("  %-24s %12lld bytes  %8.1f MiB\n", baselineLabel.c_str(), baseline, mib(baseline));
  std::printf("  peak - baseline          %12lld bytes  %8.1f MiB\n", own, mib(own));
  std::printf("  (peak - baseline) / file size   %.3f\n", static_cast<double>(own) / static_cast<double>(fileSize));
  std::printf("  peak / file size                %.3f\n", static_cast<double>(peak) / static_cast<double>(fileSize));
}

}  // namespace

int main() {
  try {
    const sorv::testkit::ScratchFolder folder;
    const std::string path = folder.file("memory.mqd");
    const auto key = std::get<sorv::CipherKey>(sorv::acceptKey(sorv::kFallbackKey));

    // The parent holds no text: a forked child starts out with the parent's
    // resident pages, and they would count in every figure.
    const long long saveBaseline = peakOfChild("baseline of the save", [] {
      const std::string text = sorv::bench::makeSampleText(kSampleTextSize, kSampleTextSeed);
      if (text.empty()) throw std::runtime_error("no sample text");
    });
    const long long savePeak = peakOfChild("save", [&] {
      const std::string text = sorv::bench::makeSampleText(kSampleTextSize, kSampleTextSeed);
      sorv::CipherFileWriter::write(path, text, key);
    });
    const long long loadBaseline = peakOfChild("baseline of the load", [] {});
    const long long loadPeak = peakOfChild("load", [&] {
      const std::string text = sorv::CipherFileReader::read(path, key);
      if (text.empty()) throw std::runtime_error("nothing read");
    });

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), path);
    const long long fileSize = info.st_size;
    std::printf("Cipher file: %lld bytes (%.1f MiB), from a text of at most %zu bytes\n\n", fileSize,
                mib(fileSize), kSampleTextSize);
    report("One cipher save", "text only", savePeak, saveBaseline, fileSize);
    report("One cipher load", "nothing", loadPeak, loadBaseline, fileSize);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cipher_memory: %s\n", error.what());
    return 1;
  }
  return 0;
}
