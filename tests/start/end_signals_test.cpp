// TERM, HUP and INT end the real programs through their event loops: a save
// under way completes and leaves no temporary file beside its target, and
// the exit status tells the signal.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

#ifdef SORV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

using namespace std::chrono_literals;
using sorv::testkit::ScratchFolder;

constexpr long kLines = 500'000;
constexpr std::size_t kLineBytes = 29;  // as save_under_signal writes each line

// How a program is shown: offscreen, or on the X server of DISPLAY.
enum class Platform { Offscreen, X };

// Whether process `pid` has a file open whose target, as /proc reads it,
// `matches`.
bool holdsOpenWhere(pid_t pid, const std::function<bool(std::string_view)>& matches) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = ::opendir(fds.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    char target[4096];
    const ssize_t length = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
    if (length > 0 && matches(std::string_view(target, static_cast<std::size_t>(length)))) {
      found = true;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// A program started offscreen or on X, its standard output on a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> arguments, Platform platform = Platform::Offscreen) {
    // A state folder of the tests' own: no journal of the user's is offered
    // to these programs, and none of theirs is left to the user.
    static const ScratchFolder state;
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::setenv("QT_QPA_PLATFORM", platform == Platform::X ? "xcb" : "offscreen", 1);
      ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
      std::vector<char*> argv;
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // Reads standard output until `line` has been printed; false at its end.
  bool waitForLine(const std::string& line) {
    std::string seen;
    char c;
    while (::read(out_, &c, 1) == 1) {
      if (c != '\n') {
        seen += c;
        continue;
      }
      if (seen == line) return true;
      seen.clear();
    }
    return false;
  }

  // Whether one of the program's open files is a signalfd.
  bool readsSignals() const {
    return holdsOpenWhere(pid_, [](std::string_view target) { return target == "anon_inode:[signalfd]"; });
  }

  // Waits until the program holds TERM, HUP and INT back for its event loop,
  // as /proc tells: they are blocked and a signalfd is open to read them;
  // false when it never does within 60 s. A signal sent from then on waits
  // for the loop; one sent before may end the program at once. The blocked
  // signals alone do not tell: a process being spawned blocks every signal
  // for a moment before its program runs.
  bool waitUntilItHoldsEndSignals() const {
    const unsigned long long wanted = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1)) | (1ULL << (SIGINT - 1));
    const std::string path = "/proc/" + std::to_string(pid_) + "/status";
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream status(path);
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) != 0) continue;
        if ((std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted && readsSignals()) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  void signal(int number) { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // The wait status once the program has ended; -1 when it has not within 60 s.
  int wait() {
    const auto until = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

// Whether process `pid` has a file open in `folder`: the save's new file,
// which has no name there until it is complete.
bool writesInto(pid_t pid, const ScratchFolder& folder) {
  const std::string prefix = folder.path().string() + "/";
  return holdsOpenWhere(pid, [&](std::string_view target) { return target.starts_with(prefix); });
}

std::string describe(int status) {
  if (status == -1) return "still running after 60 s";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exited with " + std::to_string(WEXITSTATUS(status));
}

std::string endedBy(int signal) { return "exited with " + std::to_string(128 + signal); }

off_t sizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// When during the save the signal comes.
enum class Moment {
  AsTheSaveStarts,   // while the text is encoded, with the progress dialog's events running
  DuringTheWrite,    // once the new file is open in the target's folder
};

TEST(EndSignals, ASaveUnderWayCompletesAndLeavesNoTemporaryFile) {
  for (const Moment moment : {Moment::AsTheSaveStarts, Moment::DuringTheWrite}) {
    const char* where = moment == Moment::AsTheSaveStarts ? "as the save starts" : "during the write";
    ScratchFolder folder;
    const std::string target = folder.file("long.txt");
    Child child({SAVE_UNDER_SIGNAL, target, std::to_string(kLines)});
    ASSERT_TRUE(child.waitForLine("saving")) << where;
    if (moment == Moment::DuringTheWrite) {
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (!writesInto(child.pid(), folder) && sizeOf(target) < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200us);
      }
      ASSERT_LT(sizeOf(target), 0) << "the write was missed: the target is there already";
    }
    child.signal(SIGTERM);
    const int status = child.wait();

    EXPECT_EQ(describe(status), endedBy(SIGTERM)) << where;
    EXPECT_EQ(sizeOf(target), static_cast<off_t>(kLines * kLineBytes)) << where;
    EXPECT_EQ(folder.listing(), "long.txt\n") << where;
  }
}

TEST(EndSignals, EachEndsTheRealProgramsThroughTheirEventLoop) {
  for (const char* program : {SORVANE, SORVREAD}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      Child child({program});
      ASSERT_TRUE(child.waitUntilItHoldsEndSignals()) << program;
      child.signal(signal);
      EXPECT_EQ(describe(child.wait()), endedBy(signal)) << program << " " << strsignal(signal);
    }
  }
}

// Whether process `pid` has the file at `path` open.
bool holdsOpen(pid_t pid, const std::string& path) {
  return holdsOpenWhere(pid, [&](std::string_view target) { return target == path; });
}

// A signal that comes while a file named on the command line is being read
// waits for the load: the program then ends with the signal's status and
// writes nothing, neither to the file nor beside it.
TEST(EndSignals, ALoadUnderWayEndsCleanlyAndWritesNothing) {
  ScratchFolder folder;
  const std::string path = folder.file("long.txt");
  {
    // 96 MiB, long enough to read that the test sees the file open.
    std::ofstream out(path, std::ios::binary);
    const std::string line = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x8D\x73 line of a long text\r\n";  // 日本語の行
    for (std::size_t written = 0; written < (std::size_t{96} << 20); written += line.size()) out << line;
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  Child child({SORVANE, path});
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!holdsOpen(child.pid(), path) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(100us);
  }
  ASSERT_TRUE(holdsOpen(child.pid(), path)) << "the load was missed";
  child.signal(SIGTERM);

  EXPECT_EQ(describe(child.wait()), endedBy(SIGTERM));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(folder.listing(), "long.txt\n");
}

#ifdef SORV_HAVE_XCB
// Whether a window that belongs to another is mapped on the X server: a
// dialog or message box, as the toolkit marks one.
bool dialogMapped(xcb_connection_t* connection) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
  if (tree == nullptr) return false;
  bool found = false;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) continue;
    xcb_get_property_reply_t* owner = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    found = owner != nullptr && xcb_get_property_value_length(owner) > 0;
    std::free(owner);
  }
  std::free(tree);
  return found;
}
#endif

// Needs a display: only there can the test see the box open before it signals.
TEST(EndSignals, AMessageBoxOpenWhenTheSignalComesDoesNotHoldTheEnd) {
#ifdef SORV_HAVE_XCB
  xcb_connection_t* connection = std::getenv("DISPLAY") != nullptr ? xcb_connect(nullptr, nullptr) : nullptr;
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    GTEST_SKIP() << "no X display to see the message box on";
  }
  ScratchFolder folder;
  for (const char* program : {SORVANE, SORVREAD}) {
    // The warning that the named file is missing waits for OK.
    Child child({program, folder.file("missing.mqd")}, Platform::X);
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!dialogMapped(connection) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(dialogMapped(connection)) << program << " showed no message box within 60 s";
    child.signal(SIGTERM);
    EXPECT_EQ(describe(child.wait()), endedBy(SIGTERM)) << program;
  }
  xcb_disconnect(connection);
#else
  GTEST_SKIP() << "built without xcb, so the message box cannot be seen open";
#endif
}

}  // namespace
