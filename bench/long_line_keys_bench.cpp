// Keys in one long line of characters without a code (Korean, emoji) beside
// the same line of あ, which code page 932 holds: Left, End (with Home
// between, so each press moves) and typing (a letter, then Backspace), each
// pressed through the X server's XTEST extension in a real window and timed
// to the end of the repaint it causes and an X round trip, as
// keystroke_latency_bench times its keys. See README.md.
//
//   long_line_keys_bench [--characters=N] [--keystrokes=N]
#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "text_view/text_view.h"
#include "x_keys.h"
#include "x_server_round_trip.h"

namespace {

using sorv::TextView;
using sorv::bench::Clock;
using sorv::bench::percentile;
using sorv::bench::secondsSince;
using sorv::bench::waitForTheServer;
using sorv::bench::xConnection;
using sorv::bench::pressThroughTheServer;
using sorv::bench::kKeycodeA;
using sorv::bench::kKeycodeBackspace;
using sorv::bench::kKeycodeLeft;
using sorv::bench::kKeycodeHome;
using sorv::bench::kKeycodeEnd;

void settle() {
  QCoreApplication::processEvents();
  waitForTheServer();
}

// Presses `keycode` and waits until the view has taken it (its caret or its
// text changed) and repainted; gives the seconds from the press.
double press(TextView& view, std::uint8_t keycode) {
  const sorv::TextPoint caretBefore = view.caret();
  const int charactersBefore = view.characterCount();
  const sorv::bench::PaintCounter paints(*view.viewport());
  const Clock::time_point start = Clock::now();
  pressThroughTheServer(keycode);
  while ((view.caret() == caretBefore && view.characterCount() == charactersBefore) || paints.count() == 0) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (secondsSince(start) > 60) throw std::runtime_error("a key pressed through the X server never arrived");
  }
  settle();
  return secondsSince(start);
}

void printRow(const char* line, const char* keys, const std::vector<double>& times) {
  std::printf("  %-22s %-8s %4zu keys  median %8.2f  p99 %8.2f  max %8.2f ms\n", line, keys, times.size(),
              percentile(times, 0.5) * 1e3, percentile(times, 0.99) * 1e3, percentile(times, 1.0) * 1e3);
  std::fflush(stdout);
}

long long number(const QString& text) {
  bool ok = false;
  const long long value = text.toLongLong(&ok);
  if (!ok || value <= 0) throw std::invalid_argument("not a positive number: " + text.toStdString());
  return value;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  try {
    if (xConnection() == nullptr) throw std::runtime_error("needs an X server (the xcb platform)");
    int characters = 50'000;
    int keystrokes = 20;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
      const QString value = argument.section(u'=', 1);
      if (argument.startsWith(QStringLiteral("--characters="))) {
        characters = static_cast<int>(number(value));
      } else if (argument.startsWith(QStringLiteral("--keystrokes="))) {
        keystrokes = static_cast<int>(number(value));
      } else {
        throw std::invalid_argument("unknown argument: " + argument.toStdString());
      }
    }
    std::printf("One line of %d characters in a real X window; keys through XTEST, timed to their repaint\n",
                characters);
    // The middle of each line: あ takes two bytes, a character without a
    // code none (all of them stand at the line's one place).
    const struct {
      const char* name;
      QString character;
      sorv::TextPoint middle;
    } lines[] = {
        {"あ (code page 932)", QStringLiteral("あ"), {static_cast<std::size_t>(characters), 0}},
        {"한 (no code)", QStringLiteral("한"), {0, static_cast<std::size_t>(characters / 2)}},
        {"😀 (no code)", QStringLiteral("😀"), {0, static_cast<std::size_t>(characters / 2)}},
    };
    std::vector<double> medians;
    // One window for all, as the keyboard's focus stays with it.
    TextView view;
    view.resize(649, 483);
    view.show();
    view.activateWindow();
    view.setFocus();
    settle();
    for (const auto& line : lines) {
      view.setCp932Text({});
      view.writeText({}, {}, line.character.repeated(characters));
      settle();
      const auto timed = [&](const char* keys, const std::function<double()>& once) {
        std::vector<double> times;
        for (int i = 0; i < keystrokes; ++i) times.push_back(once());
        printRow(line.name, keys, times);
        medians.push_back(percentile(times, 0.5));
      };
      // In the middle of the line, where a key lays out what is around it.
      view.setSelection(line.middle, line.middle);
      settle();
      timed("Left", [&] { return press(view, kKeycodeLeft); });
      int step = 0;
      timed("End/Home", [&] { return press(view, step++ % 2 == 0 ? kKeycodeEnd : kKeycodeHome); });
      step = 0;
      timed("typing", [&] { return press(view, step++ % 2 == 0 ? kKeycodeA : kKeycodeBackspace); });
    }
    // Each key's median without a code against the same key in the line of あ.
    const char* keys[] = {"Left", "End/Home", "typing"};
    for (std::size_t line = 1; line < std::size(lines); ++line) {
      for (std::size_t key = 0; key < std::size(keys); ++key) {
        std::printf("  %-22s %-8s median / あ's: %.2f\n", lines[line].name, keys[key],
                    medians[line * std::size(keys) + key] / medians[key]);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "long_line_keys_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
