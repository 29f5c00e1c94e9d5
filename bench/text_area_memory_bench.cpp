// What one load costs the editor's text area in memory and time, for the
// text area's estimate of it: a generated file of short or long lines is read
// and put into the window (offscreen, shown at its normal size), and the peak
// and settled resident set are printed beside the file's counts and the
// estimate. One load a run, so that the peak is that load's; see README.md.
//
//   text_area_memory_bench --empty-lines=N
//   text_area_memory_bench --ascii-lines=N --line-chars=C
//   text_area_memory_bench --japanese-mib=N
// Add --checked=1 to load as the file commands do, through setLoadedText,
// which refuses a text past the budget.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextDocument>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "start/application_setup.h"
#include "bench_timing.h"
#include "shared/cipher_key.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "window/form.h"
#include "sample_text.h"
#include "testkit/scratch_folder.h"
#include "text_area/text_area_edit.h"
#include "text_area/text_area_memory.h"
#include "shared/text_file.h"

namespace {

using sorv::bench::Clock;
using sorv::bench::secondsSince;

struct Settings {
  enum class Kind { EmptyLines, AsciiLines, Japanese } kind = Kind::EmptyLines;
  std::size_t lines = 0;
  std::size_t lineChars = 0;
  std::size_t mib = 0;
  bool checked = false;
};

Settings settingsOf(int argc, char* argv[]) {
  Settings settings;
  bool chosen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw std::invalid_argument("bad option " + argument);
    const std::string name = argument.substr(0, equals);
    const std::size_t value = std::stoull(argument.substr(equals + 1));
    if (name == "--empty-lines") {
      settings.kind = Settings::Kind::EmptyLines;
      settings.lines = value;
      chosen = true;
    } else if (name == "--ascii-lines") {
      settings.kind = Settings::Kind::AsciiLines;
      settings.lines = value;
      chosen = true;
    } else if (name == "--line-chars") {
      settings.lineChars = value;
    } else if (name == "--checked") {
      settings.checked = value != 0;
    } else if (name == "--japanese-mib") {
      settings.kind = Settings::Kind::Japanese;
      settings.mib = value;
      chosen = true;
    } else {
      throw std::invalid_argument("unknown option " + argument);
    }
  }
  if (!chosen) throw std::invalid_argument("name a text: --empty-lines, --ascii-lines or --japanese-mib");
  return settings;
}

// Writes the text to `path` in a child process, so that making it leaves no
// mark on this process's peak.
void writeText(const Settings& settings, const std::string& path) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    std::ofstream out(path, std::ios::binary);
    if (settings.kind == Settings::Kind::Japanese) {
      out << sorv::bench::makeSampleText(settings.mib << 20, sorv::bench::kSampleTextSeed);
    } else {
      std::string line;
      for (std::size_t i = 0; i < settings.lineChars; ++i) line += static_cast<char>('a' + i % 26);
      line += "\r\n";
      std::string chunk;
      for (std::size_t i = 0; i < settings.lines; ++i) {
        chunk += line;
        if (chunk.size() >= (std::size_t{1} << 20)) {
          out << chunk;
          chunk.clear();
        }
      }
      out << chunk;
    }
    out.flush();
    ::_exit(out ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("writing the text failed");
}

double peakMib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double residentMib() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    const Settings settings = settingsOf(argc, argv);
    sorv::prepareApplication(app, QStringLiteral("sorvane"));
    const sorv::testkit::ScratchFolder folder;
    const std::string path = folder.file("sample.txt");
    writeText(settings, path);

    sorv::Form<sorv::editor::DocumentState> form(
        sorv::editor::kEditorForm,
        QString::fromUtf8(sorv::kFallbackKey.data(), static_cast<qsizetype>(sorv::kFallbackKey.size())));
    form.on(&sorv::QtWindow::resized, sorv::editor::Form_Resize);
    form.on(&sorv::QtWindow::textChanged, sorv::editor::Text1_Change);
    form.load(sorv::editor::Form_Load);
    form.window().show();
    QCoreApplication::processEvents();

    const double base = residentMib();
    const double peakBefore = peakMib();
    const Clock::time_point readStart = Clock::now();
    std::string bytes = sorv::TextFileReader::read(path);
    const std::size_t fileBytes = bytes.size();
    const double read = secondsSince(readStart);

    const Clock::time_point countStart = Clock::now();
    const sorv::TextAreaCounts counts = sorv::textAreaCountsOf(bytes);
    const double counted = secondsSince(countStart);
    const std::uint64_t estimate = sorv::textAreaLoadBytes(counts);

    const Clock::time_point loadStart = Clock::now();
    if (settings.checked) {
      try {
        form.window().setLoadedText(bytes, path);
      } catch (const sorv::LoadExceedsMemory& refused) {
        std::printf("refused after %.3f s (read %.3f s before): %llu lines would need %.1f MiB, budget %.1f MiB; "
                    "peak resident %.1f MiB\n",
                    secondsSince(loadStart), read, static_cast<unsigned long long>(refused.lines()),
                    mib(refused.needed()), mib(refused.budget()), peakMib());
        return 0;
      }
    } else {
      form.window().setText(bytes);
    }
    QCoreApplication::processEvents();
    const double loaded = secondsSince(loadStart);
    const double settled = residentMib();
    bytes = std::string();
    const double withoutFile = residentMib();
    const double peak = peakMib();

    const QTextDocument& document = *form.window().textArea()->document();
    std::printf("file %zu bytes: lines %llu, blocks %llu (document %d), units %llu (document %d)\n",
                fileBytes,
                static_cast<unsigned long long>(counts.lines), static_cast<unsigned long long>(counts.blocks),
                document.blockCount(), static_cast<unsigned long long>(counts.units),
                document.characterCount());
    std::printf("time: read %.3f s, count %.3f s, load %.3f s\n", read, counted, loaded);
    std::printf("resident before %.1f MiB (peak %.1f); after the load: peak %.1f MiB, settled %.1f MiB, "
                "without the file's bytes %.1f MiB\n",
                base, peakBefore, peak, settled, withoutFile);
    std::printf("load's peak above before: %.1f MiB; settled above before: %.1f MiB; estimate %.1f MiB\n",
                peak - base, withoutFile - base, mib(estimate));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "text_area_memory_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
