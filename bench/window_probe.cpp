// Measures any X11 program on screen the same way, from outside it: starts
// COMMAND, waits for its top-level window, and times with the steady clock
// what a user sees, through the X server alone (XTEST for keys, DAMAGE for
// what is drawn):
//
//   window_probe [--timeout=S] [--resizes=N] [--keystrokes=N] [--no-end]
//                [--title=TEXT] [--program-log=FILE] [--screenshot=FILE.ppm] [--trace]
//                -- COMMAND ARGS...
//
// One line a figure on standard output, "NAME key=value ...", for scripts:
//   mapped    seconds=        start to the window's first map
//   loaded    seconds= confirm_ms=   start to the moment from which typed keys
//                                  are drawn promptly and the window's title
//                                  holds TEXT (or: loaded timeout=S)
//   title     seconds= text=   the window's title when it first held TEXT
//   resize    count= median_ms= max_ms= missed=   (each phase stops at the cap
//                                                 of a run: count shows how far)
//   ctrl_end  seconds=        Ctrl+End until the drawing stops
//   keystroke place=start|end count= median_ms= p99_ms= max_ms= missed=
//   peak_rss  kib= pid=       VmHWM of the window's process (of the process
//                             started, if no window came), read just before the
//                             program is ended
//   other_window title=...    a further top-level window of the program
//   exited    status=         the program ended on its own
//   x_server_lost              the X server went away (the program is ended)
// See README.md for what each figure means.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

double seconds(Clock::duration duration) { return Seconds(duration).count(); }
Clock::duration after(double s) { return std::chrono::duration_cast<Clock::duration>(Seconds(s)); }

// A damage rectangle no wider than this is a text cursor blinking or moving,
// not a redraw: the programs measured repaint a typed key's whole line and a
// resize the whole window, and their cursors' rectangles are 2 to 12 pixels
// wide.
constexpr int kCaretWidth = 16;

struct Options {
  double timeout = 120;
  int resizes = 10;
  int keystrokes = 40;
  bool atEnd = true;
  bool trace = false;
  std::string programLog = "/dev/null";
  std::string screenshot;
  std::string title;
  std::vector<std::string> command;
};

Options optionsOf(int argc, char* argv[]) {
  Options options;
  int i = 1;
  const auto number = [](const std::string& argument) {
    const std::string value = argument.substr(argument.find('=') + 1);
    char* end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || n < 0) throw std::invalid_argument("bad option " + argument);
    return n;
  };
  for (; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument.starts_with("--timeout=")) {
      options.timeout = number(argument);
    } else if (argument.starts_with("--resizes=")) {
      options.resizes = static_cast<int>(number(argument));
    } else if (argument.starts_with("--keystrokes=")) {
      options.keystrokes = static_cast<int>(number(argument));
    } else if (argument == "--no-end") {
      options.atEnd = false;
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument.starts_with("--title=")) {
      options.title = argument.substr(argument.find('=') + 1);
    } else if (argument.starts_with("--screenshot=")) {
      options.screenshot = argument.substr(argument.find('=') + 1);
    } else if (argument.starts_with("--program-log=")) {
      options.programLog = argument.substr(argument.find('=') + 1);
    } else {
      throw std::invalid_argument("unknown option " + argument);
    }
  }
  options.command.assign(argv + i, argv + argc);
  if (options.command.empty()) throw std::invalid_argument("usage: window_probe [OPTIONS] -- COMMAND ARGS...");
  return options;
}

// The sample below which `fraction` of the samples lie (nearest rank).
double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// Raised when the measured program ends before the probe is done with it.
struct ProgramEnded {
  int status;
};

// Windows vanish between a notify and the probe's questions about them; the
// answer is then simply "not ours".
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The process group of the program measured, for the one handler that cannot
// reach the probe: Xlib's on a lost X server, which must not return.
pid_t programGroup = 0;

int endOnLostServer(Display*) {
  if (programGroup > 0) kill(-programGroup, SIGKILL);
  std::printf("x_server_lost\n");
  std::fflush(stdout);
  _exit(4);
}

pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold spaces; the parent follows its state.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

bool descendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid)) {
    if (pid == ancestor) return true;
  }
  return false;
}

long peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

class Probe {
 public:
  Probe(Options options) : options_(std::move(options)) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("cannot open the display (DISPLAY unset?)");
    XSetErrorHandler(ignoreXErrors);
    XSetIOErrorHandler(endOnLostServer);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) throw std::runtime_error("no XTEST");
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) throw std::runtime_error("no DAMAGE");
    root_ = DefaultRootWindow(display_);
    // Without a window manager every top-level window is a child of the root:
    // its creation and map are reported here.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
  }

  ~Probe() {
    endProgram();
    XCloseDisplay(display_);
  }

  int run() {
    start();
    try {
      if (!waitForWindow()) {
        std::printf("loaded timeout=%g\n", options_.timeout);
        return finish(2);
      }
      const bool loaded = waitUntilLoaded();
      if (!loaded) return finish(2);
      measureResize();
      measureKeystrokes("start");
      if (options_.atEnd) {
        if (measureCtrlEnd()) measureKeystrokes("end");
      }
    } catch (const ProgramEnded& ended) {
      std::printf("exited status=%d\n", ended.status);
      return 3;
    }
    return finish(0);
  }

 private:
  void start() {
    started_ = Clock::now();
    program_ = fork();
    if (program_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (program_ == 0) {
      // A group of its own, so that its helpers end with it.
      setpgid(0, 0);
      const int log = open(options_.programLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
      }
      std::vector<char*> argv;
      for (std::string& argument : options_.command) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      std::fprintf(stderr, "window_probe: cannot start %s: %s\n", argv[0], std::strerror(errno));
      _exit(127);
    }
    setpgid(program_, program_);
    programGroup = program_;
  }

  int finish(int code) {
    if (window_ != None && !options_.screenshot.empty()) saveScreenshot();
    // Without a window (a program that shows it only once it has read its
    // file), the peak so far of the process started.
    const pid_t measured = window_ != None ? windowPid_ : program_;
    std::printf("peak_rss kib=%ld pid=%d\n", peakResidentKib(measured), static_cast<int>(measured));
    std::fflush(stdout);
    endProgram();
    return code;
  }

  // What the screen shows as the probe ends the program, to see what it
  // loaded, with any dialog over its window: a binary PPM.
  void saveScreenshot() {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, root_, &attributes) == 0) return;
    XImage* image = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return;
    std::ofstream out(options_.screenshot, std::ios::binary);
    out << "P6\n" << attributes.width << ' ' << attributes.height << "\n255\n";
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xff), static_cast<char>((pixel >> 8) & 0xff),
                             static_cast<char>(pixel & 0xff)};
        out.write(rgb, 3);
      }
    }
    XDestroyImage(image);
  }

  void endProgram() {
    if (program_ <= 0) return;
    kill(-program_, SIGKILL);
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
    program_ = 0;
    programGroup = 0;
  }

  void checkProgram() {
    int status = 0;
    if (waitpid(program_, &status, WNOHANG) == program_) {
      program_ = 0;
      throw ProgramEnded{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    }
  }

  std::optional<XEvent> nextEvent(Clock::time_point deadline) {
    for (;;) {
      if (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        return event;
      }
      const auto now = Clock::now();
      if (now >= deadline) return std::nullopt;
      checkProgram();
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      poll(&fd, 1, static_cast<int>(std::min<long long>(wait, 100)));
    }
  }

  // Whether this event is the measured window being drawn (not its caret,
  // unless `caretCounts`); notes the program's other windows as they come.
  bool isDrawing(const XEvent& event, bool caretCounts = false) {
    if (event.type == PropertyNotify && event.xproperty.window == window_) {
      noteTitle();
      return false;
    }
    if (event.type == damageEvent_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (options_.trace) {
        std::printf("trace t=%.4f damage x=%d y=%d w=%d h=%d\n", seconds(Clock::now() - started_), damage.area.x,
                    damage.area.y, damage.area.width, damage.area.height);
      }
      return damage.drawable == window_ && (caretCounts || damage.area.width > kCaretWidth);
    }
    if (event.type == MapNotify && window_ != None && event.xmap.window != window_ &&
        ownerOf(event.xmap.window) != 0) {
      std::printf("other_window title=\"%s\"\n", titleOf(event.xmap.window).c_str());
    }
    return false;
  }

  // The first drawing before the deadline, when it came.
  std::optional<Clock::time_point> waitDrawn(Clock::time_point deadline, bool caretCounts = false) {
    while (const auto event = nextEvent(deadline)) {
      if (isDrawing(*event, caretCounts)) return Clock::now();
    }
    return std::nullopt;
  }

  // Reads events until nothing was drawn for `quiet` seconds; the last
  // drawing seen, if any. Gives up at the deadline.
  std::optional<Clock::time_point> waitQuiet(double quiet, Clock::time_point deadline) {
    std::optional<Clock::time_point> last;
    for (;;) {
      const auto until = std::min(deadline, (last ? *last : Clock::now()) + after(quiet));
      const auto drawn = waitDrawn(until);
      if (!drawn) return last;
      last = drawn;
      if (*last >= deadline) return last;
    }
  }

  // The process that owns a top-level window, if it is the started program
  // or one of its descendants: by _NET_WM_PID, or the program itself for a
  // window that names none (the display is ours alone).
  pid_t ownerOf(Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return 0;
    if (attributes.override_redirect || attributes.c_class != InputOutput) return 0;
    const Atom netWmPid = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t owner = program_;
    if (XGetWindowProperty(display_, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
      if (format == 32 && count == 1) owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return descendsFrom(owner, program_) ? owner : 0;
  }

  bool waitForWindow() {
    const auto deadline = started_ + after(options_.timeout);
    while (const auto event = nextEvent(deadline)) {
      if (event->type != MapNotify || event->xmap.event != root_) continue;
      const pid_t owner = ownerOf(event->xmap.window);
      if (owner == 0) continue;
      window_ = event->xmap.window;
      windowPid_ = owner;
      std::printf("mapped seconds=%.3f\n", seconds(Clock::now() - started_));
      XDamageCreate(display_, window_, XDamageReportRawRectangles);
      XSelectInput(display_, window_, PropertyChangeMask);
      noteTitle();
      focus();
      return true;
    }
    return false;
  }

  // A program that reads its file in a thread of its own answers keys at
  // once, in an empty document; its title naming the file tells when the
  // text is there.
  void noteTitle() {
    if (titleAt_) return;
    const std::string title = titleOf(window_);
    if (options_.trace) std::printf("trace t=%.4f title=\"%s\"\n", seconds(Clock::now() - started_), title.c_str());
    if (title.find(options_.title) == std::string::npos) return;
    titleAt_ = Clock::now();
    std::printf("title seconds=%.3f text=\"%s\"\n", seconds(*titleAt_ - started_), title.c_str());
  }

  std::string titleOf(Window window) {
    const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr) {
      title.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
      return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
      title = name;
      XFree(name);
    }
    return title;
  }

  void focus() {
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

  void pressKey(KeySym symbol, KeySym modifier = NoSymbol) {
    const KeyCode modifierCode = modifier == NoSymbol ? 0 : XKeysymToKeycode(display_, modifier);
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (modifierCode != 0) XTestFakeKeyEvent(display_, modifierCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (modifierCode != 0) XTestFakeKeyEvent(display_, modifierCode, False, CurrentTime);
    XFlush(display_);
  }

  KeySym typedKey() { return (keysTyped_++ % 2 == 0) ? XK_a : XK_BackSpace; }

  // Loaded is the moment from which the program answers keys with the file
  // in its window: it answered kPromptKeys keys in a row, pressed after its
  // title held the text asked for (the file's name), each after a quiet spell
  // and drawn within a second (or half the wait of the key before). The
  // moment is the first of those answers, or the title's change, or the late
  // answer to a key typed while the program was busy, or the end of drawing
  // of its own (a progress window's repaints) that went on after an answer:
  // keys typed then may have been dropped, so the program counts as busy
  // until it stopped.
  bool waitUntilLoaded() {
    constexpr int kPromptKeys = 3;
    constexpr double kSettle = 0.5;
    constexpr double kRetypeAfterTitle = 0.25;
    constexpr double kRetypeBeforeTitle = 2.0;
    const auto deadline = started_ + after(options_.timeout);
    std::optional<Clock::time_point> since;
    std::optional<Clock::time_point> lastAnswer;
    int prompt = 0;
    double allowed = 1.0;
    while (Clock::now() < deadline) {
      const auto drawnBefore = waitQuiet(0.1, deadline);
      if (drawnBefore && lastAnswer && seconds(*drawnBefore - *lastAnswer) > kSettle) {
        since = drawnBefore;
        prompt = 0;
      }
      // Again each time: a dialog of the program's (a progress window) may
      // have taken the focus and, closing, left it to the root.
      focus();
      const auto pressed = Clock::now();
      pressKey(typedKey());
      // A program may drop the keys typed while it loaded, and a dropped key
      // is never drawn: after a while without a drawing a letter is typed
      // (a letter is always drawn, where a Backspace may find nothing to
      // erase). Soon once the title names the file, as the load has then
      // ended; later before, so that a busy program is not flooded.
      const double retype = titleAt_ ? kRetypeAfterTitle : kRetypeBeforeTitle;
      const auto drawn = waitDrawn(std::min(deadline, pressed + after(retype)));
      if (!drawn) {
        if (Clock::now() >= deadline) break;
        keysTyped_ = (keysTyped_ + 1) / 2 * 2;
        since.reset();
        prompt = 0;
        continue;
      }
      const double waited = seconds(*drawn - pressed);
      if (waited > allowed) {
        since = drawn;
        prompt = 0;
      } else {
        if (!since) since = drawn;
        if (titleAt_ && pressed >= *titleAt_ && ++prompt == kPromptKeys) {
          std::printf("loaded seconds=%.3f confirm_ms=%.1f\n", seconds(std::max(*since, *titleAt_) - started_),
                      waited * 1e3);
          return true;
        }
      }
      lastAnswer = drawn;
      allowed = std::max(1.0, waited / 2);
    }
    std::printf("loaded timeout=%g\n", options_.timeout);
    return false;
  }

  void measureResize() {
    if (options_.resizes <= 0) return;
    focus();
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    const int wide = attributes.width;
    const int narrow = std::max(160, wide * 2 / 3);
    std::vector<double> times;
    int missed = 0;
    // A phase has the cap of a run; fewer counted than asked shows it ran out.
    const auto phaseEnd = Clock::now() + after(options_.timeout);
    for (int i = 0; i < options_.resizes && Clock::now() < phaseEnd; ++i) {
      waitQuiet(0.2, Clock::now() + after(30));
      const auto requested = Clock::now();
      XResizeWindow(display_, window_, static_cast<unsigned>(i % 2 == 0 ? narrow : wide),
                    static_cast<unsigned>(attributes.height));
      XFlush(display_);
      const auto first = waitDrawn(requested + after(30));
      if (!first) {
        ++missed;
        continue;
      }
      const auto last = waitQuiet(0.3, requested + after(60)).value_or(*first);
      times.push_back(seconds(last - requested));
    }
    std::printf("resize count=%zu median_ms=%.1f max_ms=%.1f missed=%d width=%d/%d\n", times.size(),
                percentile(times, 0.5) * 1e3, percentile(times, 1.0) * 1e3, missed, narrow, wide);
  }

  bool measureCtrlEnd() {
    focus();
    waitQuiet(0.2, Clock::now() + after(30));
    const auto pressed = Clock::now();
    pressKey(XK_End, XK_Control_L);
    // In a text that fits the window the key only moves the cursor.
    const auto first = waitDrawn(pressed + after(options_.timeout), true);
    if (!first) {
      std::printf("ctrl_end timeout=%g\n", options_.timeout);
      return false;
    }
    const auto last = std::max(*first, waitQuiet(0.3, pressed + after(options_.timeout)).value_or(*first));
    std::printf("ctrl_end seconds=%.3f\n", seconds(last - pressed));
    return true;
  }

  // Each key from its press through XTEST to the first drawing of the window
  // it causes, and a round trip after it, as keystroke_latency_bench ends.
  void measureKeystrokes(const char* place) {
    if (options_.keystrokes <= 0) return;
    focus();
    keysTyped_ = 0;
    std::vector<double> times;
    int missed = 0;
    const auto phaseEnd = Clock::now() + after(options_.timeout);
    for (int i = 0; i < options_.keystrokes && Clock::now() < phaseEnd; ++i) {
      waitQuiet(0.05, Clock::now() + after(30));
      focus();
      const auto pressed = Clock::now();
      pressKey(typedKey());
      if (!waitDrawn(pressed + after(10))) {
        ++missed;
        continue;
      }
      XSync(display_, False);
      times.push_back(seconds(Clock::now() - pressed));
    }
    std::printf("keystroke place=%s count=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f missed=%d\n", place,
                times.size(), percentile(times, 0.5) * 1e3, percentile(times, 0.99) * 1e3,
                percentile(times, 1.0) * 1e3, missed);
    std::fflush(stdout);
  }

  Options options_;
  Display* display_ = nullptr;
  Window root_ = None;
  int damageEvent_ = 0;
  Clock::time_point started_;
  pid_t program_ = 0;
  Window window_ = None;
  pid_t windowPid_ = 0;
  unsigned keysTyped_ = 0;
  std::optional<Clock::time_point> titleAt_;
};

}  // namespace

int main(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    Probe probe(optionsOf(argc, argv));
    return probe.run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_probe: %s\n", error.what());
    return 1;
  }
}
