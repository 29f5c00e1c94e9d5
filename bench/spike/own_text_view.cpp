// A window holding nothing but the editor's own text view (text_view/),
// showing the file named on the command line:
//
//   own_text_view FILE
//   own_text_view --measure [--reference] [--keystrokes=N] [--shot=PREFIX] FILE
//   own_text_view --make japanese-mib|empty-lines|ascii-line-mib COUNT FILE
//
// With --measure it times itself and quits: the time from its start to the
// window shown with the file and the event loop idle after the first paint
// (on xcb after an X round trip too), the peak resident set, a resize
// narrower and back, Ctrl+End, and keystrokes (an "a" typed, then erased, each
// from the key press to the end of its repaint) at the start and the end of
// the text. On xcb the keys are pressed through the X server's XTEST
// extension, so they come back through Qt's whole input path. With
// --reference it then times QPlainTextEdit::setPlainText of the same text, as
// the current text area holds it, in a window of the same size.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "bench_timing.h"
#include "codec/text_area_text.h"
#include "own_text_view_sample.h"
#include "shared/whole_file.h"
#include "text_view/text_view.h"
#include "window/form_font.h"
#include "x_server_round_trip.h"

namespace {

using sorv::bench::waitForTheServer;
using sorv::bench::xConnection;

using sorv::bench::Clock;
using sorv::bench::percentile;
using sorv::bench::secondsSince;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

sorv::ChunkedText readFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  sorv::ChunkedText text;
  std::vector<char> piece(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), path);
    }
    if (got == 0) break;
    text.append(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    if (text.size() > sorv::kLargestLoad) {
      ::close(fd);
      throw std::runtime_error(std::string(path) + ": larger than the read limit");
    }
  }
  ::close(fd);
  return text;
}

double peakMib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void settle() {
  QCoreApplication::processEvents();
  sorv::bench::waitForTheServer();
}

// Handles events until `done` holds and `widget` was painted since `paints`
// was made, then settles.
template <typename Done>
void waitFor(const sorv::bench::PaintCounter& paints, Done done, const char* what, double limit = 120) {
  const Clock::time_point start = Clock::now();
  while (!done() || paints.count() == 0) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (secondsSince(start) > limit) throw std::runtime_error(std::string("gave up waiting for ") + what);
  }
  settle();
}

// X key codes of the server's default map.
constexpr std::uint8_t kKeyA = 38;
constexpr std::uint8_t kKeyBackspace = 22;
constexpr std::uint8_t kKeyControl = 37;
constexpr std::uint8_t kKeyEnd = 115;

void xKey(std::uint8_t keycode, bool down) {
  xcb_connection_t* connection = xConnection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
}

// Presses the key with Control held if asked, through the server on xcb and
// as events sent to the view elsewhere.
void press(sorv::TextView& view, std::uint8_t keycode, int key, const QString& text, bool control = false) {
  if (xConnection() != nullptr) {
    if (control) xKey(kKeyControl, true);
    xKey(keycode, true);
    xKey(keycode, false);
    if (control) xKey(kKeyControl, false);
    xcb_flush(xConnection());
    return;
  }
  const Qt::KeyboardModifiers modifiers = control ? Qt::ControlModifier : Qt::NoModifier;
  QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&view, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(&view, &up);
}

struct Latencies {
  std::vector<double> all;
  std::vector<double> wrapping;  // keys that changed the rows of their line
};

Latencies typeHere(sorv::TextView& view, int keystrokes) {
  Latencies times;
  for (int i = 0; i < keystrokes; ++i) {
    const bool typing = i < keystrokes / 2;
    const std::size_t sizeBefore = view.text().size();
    const int rowsBefore = view.caretLineRows();
    const sorv::bench::PaintCounter paints(*view.viewport());
    const Clock::time_point start = Clock::now();
    press(view, typing ? kKeyA : kKeyBackspace, typing ? Qt::Key_A : Qt::Key_Backspace,
          typing ? QStringLiteral("a") : QString());
    waitFor(paints, [&] { return view.text().size() != sizeBefore; }, "a keystroke");
    const double taken = secondsSince(start);
    times.all.push_back(taken);
    if (view.caretLineRows() != rowsBefore) times.wrapping.push_back(taken);
  }
  return times;
}

void printKeys(const char* place, const Latencies& times) {
  std::printf("keys %-6s %3zu keys  median %6.2f  p99 %6.2f  max %6.2f ms   wrapping keys %2zu: max %6.2f ms\n", place,
              times.all.size(), percentile(times.all, 0.5) * 1e3, percentile(times.all, 0.99) * 1e3,
              percentile(times.all, 1.0) * 1e3, times.wrapping.size(),
              times.wrapping.empty() ? 0.0 : percentile(times.wrapping, 1.0) * 1e3);
  std::fflush(stdout);
}

double resizeTo(QWidget& window, sorv::TextView& view, int width) {
  const sorv::bench::PaintCounter paints(*view.viewport());
  const Clock::time_point start = Clock::now();
  window.resize(width, kHeight);
  waitFor(paints, [&] { return window.width() == width; }, "a resize");
  return secondsSince(start);
}

void reference(const sorv::ChunkedText& text) {
  const Clock::time_point decodeStart = Clock::now();
  const sorv::DecodedText decoded = sorv::textAreaFromCp932(text.all());
  const QString contents = QString::fromStdU16String(decoded.text);
  const double decode = secondsSince(decodeStart);
  QPlainTextEdit edit;
  edit.setFont(sorv::formFont(12));
  edit.resize(kWidth, kHeight);
  edit.show();
  settle();
  const sorv::bench::PaintCounter paints(*edit.viewport());
  const Clock::time_point start = Clock::now();
  edit.setPlainText(contents);
  // The document of 20 M empty lines takes minutes.
  waitFor(paints, [] { return true; }, "the reference's paint", 1800);
  std::printf("reference QPlainTextEdit::setPlainText to idle: %.3f s (decoding beforehand %.3f s), %d blocks, "
              "peak %.1f MiB\n",
              secondsSince(start), decode, edit.document()->blockCount(), peakMib());
}

int measure(QApplication&, Clock::time_point started, const char* path, bool withReference, int keystrokes,
            const std::string& shot) {
  std::printf("platform %s, file %s\n", qPrintable(QGuiApplication::platformName()), path);
  const Clock::time_point readStart = Clock::now();
  sorv::ChunkedText text = readFile(path);
  const double read = secondsSince(readStart);
  const double peakAfterRead = peakMib();
  sorv::TextView view;
  view.setFont(sorv::formFont(12));
  view.resize(kWidth, kHeight);
  const std::size_t size = text.size();
  const std::size_t lines = text.lineCount();
  const std::size_t index = text.indexBytes();
  view.setText(std::move(text));
  const sorv::bench::PaintCounter firstPaint(*view.viewport());
  view.show();
  view.activateWindow();
  view.setFocus();
  waitFor(firstPaint, [] { return true; }, "the first paint");
  const double loaded = secondsSince(started);
  std::printf("loaded %.3f s from the start (read %.3f s); %zu bytes, %zu lines, index %.1f MiB (%.2f bytes a line)\n",
              loaded, read, size, lines, static_cast<double>(index) / (1 << 20),
              static_cast<double>(index) / static_cast<double>(lines));
  std::printf("peak RSS %.1f MiB after the read, %.1f MiB once shown (%.2f x the file)\n", peakAfterRead, peakMib(),
              peakMib() * (1 << 20) / static_cast<double>(std::max<std::size_t>(size, 1)));
  std::fflush(stdout);

  if (!shot.empty()) view.grab().save(QString::fromStdString(shot + "-loaded.png"));
  const double narrow = resizeTo(view, view, kWidth / 2);
  const double widen = resizeTo(view, view, kWidth);
  std::printf("resize to %d px %.1f ms, back to %d px %.1f ms\n", kWidth / 2, narrow * 1e3, kWidth, widen * 1e3);

  {
    const sorv::bench::PaintCounter paints(*view.viewport());
    const Clock::time_point start = Clock::now();
    press(view, kKeyEnd, Qt::Key_End, QString(), true);
    waitFor(paints, [&] { return view.caret().byte == view.text().size(); }, "Ctrl+End");
    std::printf("Ctrl+End %.1f ms\n", secondsSince(start) * 1e3);
  }
  if (view.text().lineCount() > 1 && view.text().lineStart(view.text().lineCount() - 1) == view.text().size()) {
    // The text ends with a line break: type at the end of its last line.
    view.placeCaret(view.text().lineEnd(view.text().lineCount() - 2));
    settle();
  }
  printKeys("end", typeHere(view, keystrokes));
  if (!shot.empty()) view.grab().save(QString::fromStdString(shot + "-end.png"));
  view.placeCaret(0);
  settle();
  printKeys("start", typeHere(view, keystrokes));
  if (!shot.empty()) view.grab().save(QString::fromStdString(shot + "-start.png"));
  std::printf("peak RSS %.1f MiB after the keys\n", peakMib());
  {
    // Every letter typed was erased again: the bytes a save writes must be
    // the file's, byte for byte.
    const Clock::time_point start = Clock::now();
    const std::string saved = view.text().all();
    const double gathered = secondsSince(start);
    std::printf("save's bytes gathered in %.1f ms, %s the file's\n", gathered * 1e3,
                saved == readFile(path).all() ? "the same as" : "DIFFERENT FROM");
  }
  std::printf("peak RSS %.1f MiB after the check of the save's bytes (which reads the file again)\n", peakMib());
  std::fflush(stdout);
  if (withReference) reference(view.text());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point started = Clock::now();
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 4 && arguments[0] == "--make") {
      sorv::bench::writeSpikeSample(arguments[1], std::stoul(arguments[2]), arguments[3]);
      return 0;
    }
    bool measuring = false;
    bool withReference = false;
    int keystrokes = 100;
    std::string path;
    std::string shot;  // where to save pictures of the window, if anywhere
    for (const std::string& argument : arguments) {
      if (argument == "--measure") {
        measuring = true;
      } else if (argument == "--reference") {
        withReference = true;
      } else if (argument.rfind("--shot=", 0) == 0) {
        shot = argument.substr(7);
      } else if (argument.rfind("--keystrokes=", 0) == 0) {
        keystrokes = std::stoi(argument.substr(13));
      } else if (path.empty()) {
        path = argument;
      } else {
        throw std::invalid_argument("unexpected argument " + argument);
      }
    }
    if (path.empty()) throw std::invalid_argument("usage: own_text_view [--measure [--reference]] FILE");
    QApplication app(argc, argv);
    sorv::installFormFontSubstitute();
    if (measuring) return measure(app, started, path.c_str(), withReference, keystrokes, shot);
    sorv::TextView view;
    view.setFont(sorv::formFont(12));
    view.resize(kWidth, kHeight);
    view.setText(readFile(path.c_str()));
    // Named as the editors it is measured beside name their windows.
    view.setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
    view.show();
    return app.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "own_text_view: %s\n", error.what());
    return 1;
  }
}
