// Loads and saves through the editor's own window and file commands, as the
// menu runs them once the dialog has returned a name: the time of each and
// the peak resident memory it adds to what the process held before it.
//
//   file_commands_bench FOLDER TEXT_FILE [CIPHER_FILE]
//
// Loads TEXT_FILE, saves it as plain text and as a cipher file (with the
// start-up key) into FOLDER, then loads CIPHER_FILE (or the cipher file just
// saved when it is not given). One line a step, "NAME seconds= peak_mib=
// before_mib= bytes=", for scripts. The peak is the process's own: the
// kernel's high-water mark is reset before each step (/proc/self/clear_refs).
#include <QApplication>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "app/file_commands.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "shared/cipher_key.h"
#include "start/application_setup.h"
#include "window/form.h"

namespace {

using Clock = std::chrono::steady_clock;

// A figure of /proc/self/status, in KiB.
long statusKib(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == name) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  throw std::runtime_error(std::string("no ") + name + " in /proc/self/status");
}

void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  if (!clear.flush()) throw std::runtime_error("cannot reset the peak through /proc/self/clear_refs");
}

long long sizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

class Bench {
 public:
  Bench()
      : form_(sorv::editor::kEditorForm, QString::fromUtf8(sorv::kFallbackKey.data(),
                                                           static_cast<qsizetype>(sorv::kFallbackKey.size()))),
        key_(std::get<sorv::CipherKey>(sorv::acceptKey(sorv::kFallbackKey))) {
    using namespace sorv::editor;
    form_.on(&sorv::QtWindow::resized, Form_Resize);
    form_.on(&sorv::QtWindow::textChanged, Text1_Change);
    form_.load(Form_Load);
    form_.window().show();
    QCoreApplication::processEvents();
  }

  // Runs `command` on `file` and prints its figures; throws when the command
  // did not report success.
  void step(const char* name, sorv::FileCommand command, const std::string& file) {
    QCoreApplication::processEvents();
    const long before = statusKib("VmRSS:");
    resetPeak();
    const Clock::time_point start = Clock::now();
    const sorv::CommandOutcome outcome = sorv::runFileCommandOn(command, form_.window(), path_, key_, known_, file);
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    const long peak = statusKib("VmHWM:");
    if (outcome != sorv::CommandOutcome::Done) throw std::runtime_error(std::string(name) + " of " + file + " failed");
    std::printf("%s seconds=%.3f peak_mib=%.0f before_mib=%.0f bytes=%lld\n", name, taken, peak / 1024.0,
                before / 1024.0, sizeOf(file));
    std::fflush(stdout);
  }

 private:
  sorv::Form<sorv::editor::DocumentState> form_;
  sorv::CipherKey key_;
  std::string path_;
  std::optional<sorv::KnownFile> known_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    if (argc < 3) throw std::invalid_argument("usage: file_commands_bench FOLDER TEXT_FILE [CIPHER_FILE]");
    sorv::prepareApplication(app, QStringLiteral("sorvane"));
    const std::string folder = argv[1];
    const std::string cipherSaved = folder + "/saved.mqd";
    Bench bench;
    bench.step("text_load", sorv::FileCommand::TLOAD, argv[2]);
    bench.step("text_save", sorv::FileCommand::TSAVE, folder + "/saved.txt");
    bench.step("cipher_save", sorv::FileCommand::MSAVE, cipherSaved);
    bench.step("cipher_load", sorv::FileCommand::MLOAD, argc > 3 ? argv[3] : cipherSaved);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "file_commands_bench: %s\n", error.what());
    return 1;
  }
}
