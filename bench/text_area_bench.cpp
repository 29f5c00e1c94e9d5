// The editor's text area on Qt's offscreen platform, with a long document: a
// plain text load and save through the window against Qt's own calls on the
// same text in the same run, and the time of one typed character at the
// start, the middle and the end of the document. A plain program timed by the
// steady clock, since every step needs the window's events handled in
// between; see README.md.
//
//   text_area_bench [--size-mib=N] [--repetitions=N] [--keystrokes=N]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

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
#include "codec/text_area_text.h"
#include "shared/text_file.h"

namespace {

using sorv::QtWindow;
using sorv::bench::Clock;
using sorv::bench::median;
using sorv::bench::PaintCounter;
using sorv::bench::secondsSince;
using sorv::TextAreaEdit;

struct Settings {
  std::size_t size = sorv::bench::kSampleTextSize;
  int repetitions = 5;
  int keystrokes = 50;
};

// Reads the options after Qt has taken its own. Throws std::invalid_argument.
Settings settingsOf(const QStringList& arguments) {
  Settings settings;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const QString value = argument.section(u'=', 1);
    bool ok = false;
    const long number = value.toLong(&ok);
    if (!ok || number <= 0) throw std::invalid_argument("bad option " + argument.toStdString());
    if (argument.startsWith(QStringLiteral("--size-mib="))) {
      settings.size = static_cast<std::size_t>(number) << 20;
    } else if (argument.startsWith(QStringLiteral("--repetitions="))) {
      settings.repetitions = static_cast<int>(number);
    } else if (argument.startsWith(QStringLiteral("--keystrokes="))) {
      settings.keystrokes = static_cast<int>(number);
    } else {
      throw std::invalid_argument("unknown option " + argument.toStdString());
    }
  }
  return settings;
}

// The peak resident set of this process so far, in MiB.
double peakResidentMib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The resident set of this process now, in MiB.
double residentMib() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Everything a load or a save posts (layout, scroll bar, repaint) is handled
// before the clock stops, as it is before the user sees the result; both the
// measured operation and its reference end with this call.
void settle() { QCoreApplication::processEvents(); }

// The starting point of every load: an empty text area with nothing pending.
void empty(TextAreaEdit& area) {
  area.setPlainText(QString());
  settle();
}

// The times of one operation, in seconds, split into its two steps.
struct StepTimes {
  std::vector<double> first;
  std::vector<double> second;
  std::vector<double> total;

  void add(double firstStep, double secondStep) {
    first.push_back(firstStep);
    second.push_back(secondStep);
    total.push_back(firstStep + secondStep);
  }
};

void printSteps(const char* label, const char* firstName, const char* secondName, const StepTimes& times) {
  std::printf("  %-10s %9.1f ms   (%s %.1f ms + %s %.1f ms)\n", label, median(times.total) * 1e3,
              firstName, median(times.first) * 1e3, secondName, median(times.second) * 1e3);
}

void printStep(const char* label, const char* name, const StepTimes& times) {
  std::printf("  %-10s %9.1f ms   (%s)\n", label, median(times.total) * 1e3, name);
}

void printRatio(const char* label, const StepTimes& measured, const StepTimes& reference) {
  std::printf("  %-10s %9.3f   (goal <= 1.2)\n", label, median(measured.total) / median(reference.total));
}

class Bench {
 public:
  Bench(const Settings& settings, const std::string& text, const sorv::testkit::ScratchFolder& folder)
      : settings_(settings),
        text_(text),
        path_(folder.file("sample.txt")),
        savePath_(folder.file("saved.txt")),
        form_(sorv::editor::kEditorForm, QString::fromUtf8(sorv::kFallbackKey.data(),
                                                           static_cast<qsizetype>(sorv::kFallbackKey.size()))) {
    using namespace sorv::editor;
    // The editor's own handlers, as its main connects them, so a keystroke
    // and a load run Text1_Change just as they do in the program.
    form_.on(&QtWindow::resized, Form_Resize);
    form_.on(&QtWindow::textChanged, Text1_Change);
    form_.load(Form_Load);
    form_.window().show();
    settle();
    std::printf("Window shown at %dx%d, text area %dx%d\n", window().width(), window().height(),
                area().width(), area().height());
    sorv::TextFileWriter::write(path_, text_);
  }

  // The load and its reference in turn, each from an empty text area; the
  // order alternates so that neither always runs on the other's leftovers.
  void measureLoads() {
    // The first load runs before the reference's text exists, so that the
    // peak after it is the sample text's and the load's alone.
    const double base = residentMib();
    std::printf("Peak resident set before the first load: %.1f MiB (resident %.1f MiB)\n", peakResidentMib(), base);
    loadThroughWindow();
    const double peak = peakResidentMib();
    const double loaded = residentMib();
    std::printf("Peak resident set after the first load:  %.1f MiB (resident once loaded %.1f MiB)\n", peak, loaded);
    std::printf("  peak / resident once loaded: %.2f; less what was resident before: %.2f\n", peak / loaded,
                (peak - base) / (loaded - base));
    std::fflush(stdout);
    const QString ready = readyText();
    loadReference(ready);
    for (int round = 1; round < settings_.repetitions; ++round) {
      if (round % 2 == 0) {
        loadThroughWindow();
        loadReference(ready);
      } else {
        loadReference(ready);
        loadThroughWindow();
      }
    }
    // The window's load must give the document Qt's own call gives.
    empty(area());
    window().setText(sorv::TextFileReader::read(path_));
    settle();
    if (area().toPlainText() != ready) throw std::runtime_error("the window's load differs from the reference");
  }

  // Expects the document loaded. The window's save must write the bytes it loaded.
  void measureSaves() {
    if (window().text() != text_) throw std::runtime_error("the window's text differs from the file's");
    for (int round = 0; round < settings_.repetitions; ++round) {
      if (round % 2 == 0) {
        saveThroughWindow();
        saveReference();
      } else {
        saveReference();
        saveThroughWindow();
      }
    }
  }

  // Expects the document loaded. One character typed at each place in turn,
  // each keystroke timed until its events have been handled.
  void measureKeystrokes() {
    const int lines = area().lineCount();
    const struct {
      const char* name;
      int line;
    } places[] = {{"start", 0}, {"middle", lines / 2}, {"end", lines - 1}};
    std::printf("\nKeystroke (%d a place; the document has %d lines):\n", settings_.keystrokes, lines);
    for (const auto& place : places) {
      area().placeCaretAtLineEnd(place.line);
      settle();
      const PaintCounter paints(*area().viewport());
      std::vector<double> times;
      for (int i = 0; i < settings_.keystrokes; ++i) times.push_back(typeOneCharacter());
      // Which keystroke was slowest tells a wrapped line (the whole area
      // repainted) from a pause of the machine.
      const auto slowest = std::max_element(times.begin(), times.end());
      std::printf("  %-7s median %6.3f ms   max %6.3f ms (keystroke %d)   first %6.3f ms   paints %d"
                  "   (goal < 5 ms)\n",
                  place.name, median(times) * 1e3, *slowest * 1e3, static_cast<int>(slowest - times.begin()) + 1,
                  times.front() * 1e3, paints.count());
    }
    if (!form_.state().modified) throw std::runtime_error("typing did not reach Text1_Change");
  }

  void report() const {
    std::printf("\nLoad (median of %d):\n", settings_.repetitions);
    printSteps("window", "read", "setText", windowLoads_);
    printStep("reference", "setPlainText", referenceLoads_);
    std::printf("\nSave (median of %d):\n", settings_.repetitions);
    printSteps("window", "text()", "write", windowSaves_);
    printSteps("reference", "toPlainText", "write", referenceSaves_);
    std::printf("\nRatios of the medians:\n");
    printRatio("load", windowLoads_, referenceLoads_);
    printRatio("save", windowSaves_, referenceSaves_);
  }

 private:
  QtWindow& window() { return form_.window(); }
  TextAreaEdit& area() { return *form_.window().textArea(); }

  // What setText hands to setPlainText: the file's lines joined by LF.
  QString readyText() const {
    const sorv::DecodedText decoded = sorv::textAreaFromCp932(text_);
    return QString::fromUtf16(decoded.text.data(), static_cast<qsizetype>(decoded.text.size()));
  }

  void loadThroughWindow() {
    empty(area());
    const Clock::time_point start = Clock::now();
    const std::string bytes = sorv::TextFileReader::read(path_);
    const double read = secondsSince(start);
    const Clock::time_point shown = Clock::now();
    window().setText(bytes);
    settle();
    windowLoads_.add(read, secondsSince(shown));
  }

  void loadReference(const QString& ready) {
    empty(area());
    const Clock::time_point start = Clock::now();
    area().setPlainText(ready);
    settle();
    referenceLoads_.add(secondsSince(start), 0);
  }

  void saveThroughWindow() {
    const Clock::time_point start = Clock::now();
    const std::string bytes = window().text();
    const double taken = secondsSince(start);
    const Clock::time_point writing = Clock::now();
    sorv::TextFileWriter::write(savePath_, bytes);
    windowSaves_.add(taken, secondsSince(writing));
  }

  void saveReference() {
    const Clock::time_point start = Clock::now();
    const QString plain = area().toPlainText();
    const double taken = secondsSince(start);
    const Clock::time_point writing = Clock::now();
    sorv::TextFileWriter::write(savePath_, text_);
    referenceSaves_.add(taken, secondsSince(writing));
    if (plain.isEmpty()) throw std::runtime_error("the text area is empty");
  }

  double typeOneCharacter() {
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&area(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&area(), &release);
    settle();
    return secondsSince(start);
  }

  Settings settings_;
  const std::string& text_;
  std::string path_;
  std::string savePath_;
  sorv::Form<sorv::editor::DocumentState> form_;
  StepTimes windowLoads_;
  StepTimes referenceLoads_;
  StepTimes windowSaves_;
  StepTimes referenceSaves_;
};

}  // namespace

int main(int argc, char* argv[]) {
  // The figures are those of the offscreen platform unless another is asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    const Settings settings = settingsOf(QCoreApplication::arguments());
    sorv::prepareApplication(app, QStringLiteral("sorvane"));
    const std::string text = sorv::bench::makeSampleText(settings.size, sorv::bench::kSampleTextSeed);
    const sorv::testkit::ScratchFolder folder;
    std::printf("Text: %zu bytes of code page 932 with CR LF line breaks; platform %s\n", text.size(),
                QGuiApplication::platformName().toUtf8().constData());

    Bench bench(settings, text, folder);
    bench.measureLoads();
    bench.measureSaves();
    bench.measureKeystrokes();
    bench.report();
    std::printf("\nPeak resident set at the end: %.1f MiB\n", peakResidentMib());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "text_area_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
