// How long a typed character takes to reach the screen in the editor's window,
// on the platform it runs on. In a real X window (under Xvfb, the xcb
// platform) each key is pressed through the X server's XTEST extension, so it
// comes back as a real key event through Qt's whole input path, and the clock
// stops once the repaint it caused was flushed and a round trip has seen the
// server draw it. The offscreen platform pays none of that (its keys are sent
// straight to the widget), which is why its figures alone can mislead. See
// README.md.
//
//   keystroke_latency_bench [--size-mib=N] [--keystrokes=N] [--long-line-kib=N,...]
//                           [--long-line-keystrokes=N]
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextLayout>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "text_view/text_view.h"
#include "x_keys.h"
#include "x_server_round_trip.h"

namespace {

using sorv::bench::waitForTheServer;
using sorv::bench::xConnection;
using sorv::bench::pressThroughTheServer;
using sorv::bench::kKeycodeA;
using sorv::bench::kKeycodeBackspace;

using sorv::QtWindow;
using sorv::TextView;
using sorv::bench::Clock;
using sorv::bench::percentile;
using sorv::bench::secondsSince;

struct Settings {
  std::size_t size = sorv::bench::kSampleTextSize;
  int keystrokes = 60;                         // a place: half typed, half erased
  std::vector<std::size_t> longLines{1024};   // KiB of each single-line document
  int longLineKeystrokes = 10;
};

Settings settingsOf(const QStringList& arguments) {
  Settings settings;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const QString value = argument.section(u'=', 1);
    const auto number = [&](const QString& text) {
      bool ok = false;
      const long n = text.toLong(&ok);
      if (!ok || n <= 0) throw std::invalid_argument("bad option " + argument.toStdString());
      return n;
    };
    if (argument.startsWith(QStringLiteral("--size-mib="))) {
      settings.size = static_cast<std::size_t>(number(value)) << 20;
    } else if (argument.startsWith(QStringLiteral("--keystrokes="))) {
      settings.keystrokes = static_cast<int>(number(value));
    } else if (argument.startsWith(QStringLiteral("--long-line-kib="))) {
      settings.longLines.clear();
      for (const QString& size : value.split(u',')) settings.longLines.push_back(static_cast<std::size_t>(number(size)));
    } else if (argument.startsWith(QStringLiteral("--long-line-keystrokes="))) {
      settings.longLineKeystrokes = static_cast<int>(number(value));
    } else {
      throw std::invalid_argument("unknown option " + argument.toStdString());
    }
  }
  return settings;
}

// The keystrokes of one place, in seconds: all of them, and those that
// changed how many screen lines their line takes (a wrap or an unwrap).
struct Latencies {
  std::vector<double> all;
  std::vector<double> wrapping;
};

void printRow(const char* document, const char* place, const Latencies& times) {
  std::printf("  %-14s %-7s %4zu keys  median %7.2f  p99 %8.2f  max %8.2f ms   wrapping keys %3zu: max %8.2f ms\n",
              document, place, times.all.size(), percentile(times.all, 0.5) * 1e3,
              percentile(times.all, 0.99) * 1e3, percentile(times.all, 1.0) * 1e3, times.wrapping.size(),
              times.wrapping.empty() ? 0.0 : percentile(times.wrapping, 1.0) * 1e3);
  std::fflush(stdout);
}

class Bench {
 public:
  Bench()
      : form_(sorv::editor::kEditorForm, QString::fromUtf8(sorv::kFallbackKey.data(),
                                                           static_cast<qsizetype>(sorv::kFallbackKey.size()))) {
    using namespace sorv::editor;
    form_.on(&QtWindow::resized, Form_Resize);
    form_.on(&QtWindow::textChanged, Text1_Change);
    form_.load(Form_Load);
    form_.window().show();
    settle();
  }

  // Loads `bytes` as a text load does and reports how long it took.
  double load(const char* document, const std::string& bytes) {
    const Clock::time_point start = Clock::now();
    form_.window().setText(bytes);
    settle();
    const double taken = secondsSince(start);
    std::printf("  %-14s loaded in %.2f s (%zu bytes, %d lines)\n", document, taken, bytes.size(),
                area().lineCount());
    return taken;
  }

  // At the end of line `line`: `keystrokes` / 2 letters typed, then as many
  // erased, each timed from its key press to the end of the repaint it
  // causes. Enough letters make the line wrap, and erasing them unwraps it.
  Latencies typeAt(int line, int keystrokes) {
    area().placeCaretAtLineEnd(line);
    return typeAtCaret(keystrokes);
  }

  // The same before character `index` of the text.
  Latencies typeAtCharacter(int index, int keystrokes) {
    area().placeCaretBefore(index);
    return typeAtCaret(keystrokes);
  }

  TextView& area() { return *form_.window().textArea(); }

  // How long the view goes on cutting its long lines in idle time once the
  // load is in, the event loop running meanwhile as it does for a user.
  double idleCutting() {
    const Clock::time_point start = Clock::now();
    if (area().idleCutter().running()) {
      QEventLoop loop;
      QObject::connect(&area().idleCutter(), &sorv::IdleCutter::finished, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return secondsSince(start);
  }

 private:
  Latencies typeAtCaret(int keystrokes) {
    form_.window().activateWindow();
    area().setFocus();
    settle();
    Latencies times;
    const int typed = std::max(1, keystrokes / 2);
    for (int i = 0; i < typed; ++i) press(Qt::Key_A, QStringLiteral("a"), kKeycodeA, times);
    for (int i = 0; i < typed; ++i) press(Qt::Key_Backspace, QString(), kKeycodeBackspace, times);
    return times;
  }

  static void settle() {
    QCoreApplication::processEvents();
    waitForTheServer();
  }

  void press(int key, const QString& text, std::uint8_t keycode, Latencies& times) {
    const int rowsBefore = area().caretLineRows();
    const int charactersBefore = area().characterCount();
    const sorv::bench::PaintCounter paints(*area().viewport());
    const Clock::time_point start = Clock::now();
    if (xConnection() != nullptr) {
      pressThroughTheServer(keycode);
      // The key comes back from the server as events of its own; wait for
      // the edit and the repaint it schedules.
      while (area().characterCount() == charactersBefore || paints.count() == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (secondsSince(start) > 30) throw std::runtime_error("a key pressed through the X server never arrived");
      }
    } else {
      QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
      QCoreApplication::sendEvent(&area(), &down);
      QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
      QCoreApplication::sendEvent(&area(), &up);
    }
    settle();
    const double taken = secondsSince(start);
    times.all.push_back(taken);
    if (area().caretLineRows() != rowsBefore) times.wrapping.push_back(taken);
  }

  sorv::Form<sorv::editor::DocumentState> form_;
};

// One line of `size` bytes cut from the sample text, its line breaks made spaces.
std::string singleLine(const std::string& sample, std::size_t size) {
  std::string line = sample.substr(0, std::min(size, sample.size()));
  for (char& byte : line) {
    if (byte == '\r' || byte == '\n') byte = ' ';
  }
  // Whole characters only: a lead byte cut from its trail byte would be no character.
  std::size_t pos = 0;
  while (pos < line.size()) pos += sorv::characterLength(line, pos);
  return line.substr(0, pos > line.size() ? line.size() - 1 : pos);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    const Settings settings = settingsOf(QCoreApplication::arguments());
    sorv::prepareApplication(app, QStringLiteral("sorvane"));
    std::printf("Platform %s; keystrokes timed to the end of their repaint%s\n",
                QGuiApplication::platformName().toUtf8().constData(),
                QGuiApplication::platformName() == QStringLiteral("xcb") ? " and an X server round trip" : "");
    const std::string sample = sorv::bench::makeSampleText(settings.size, sorv::bench::kSampleTextSeed);

    Bench bench;
    const std::string documentName = std::to_string(settings.size >> 20) + " MiB";
    bench.load(documentName.c_str(), sample);
    const int lines = bench.area().lineCount();
    const struct {
      const char* name;
      int line;
    } places[] = {{"start", 0}, {"middle", lines / 2}, {"end", lines - 2}};
    for (const auto& place : places) {
      printRow(documentName.c_str(), place.name, bench.typeAt(place.line, settings.keystrokes));
    }

    for (const std::size_t kib : settings.longLines) {
      // The same bytes in the sample's ordinary lines first, for the load.
      const std::string line = singleLine(sample, kib << 10);
      std::string lines = sample.substr(0, line.size());
      const std::string linesName = std::to_string(kib) + " KiB lines";
      const double inLines = bench.load(linesName.c_str(), lines);
      lines.clear();
      lines.shrink_to_fit();
      const std::string name = "line " + std::to_string(kib) + " KiB";
      const double inOneLine = bench.load(name.c_str(), line + "\r\n");
      std::printf("  %-14s one line / lines: %.2f\n", name.c_str(), inOneLine / inLines);
      std::printf("  %-14s cut in idle time until %.2f s after loaded\n", name.c_str(), bench.idleCutting());
      TextView& area = bench.area();
      printRow(name.c_str(), "middle", bench.typeAtCharacter(area.characterCount() / 2, settings.longLineKeystrokes));
      printRow(name.c_str(), "end", bench.typeAt(area.lineCount() - 2, settings.longLineKeystrokes));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "keystroke_latency_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
