// Running a check in a forked child, where it may give up root rights or
// lower resource limits without touching the test process.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace sorv::testing {

// AddressSanitizer reserves terabytes of address space as it starts, so a
// check under an address-space limit cannot run in a build with it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

struct ChildLimits {
  bool dropRoot = false;              // become nobody (65534) if running as root
  rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE: a full disk, as the writer sees it
};

// Runs `check` in a child process and returns what it returned: an empty
// string for success, otherwise what went wrong. A child that dies says so.
inline std::string runInChild(const ChildLimits& limits, const std::function<std::string()>& check) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(channel[0]);
    std::string result;
    if (limits.dropRoot && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        result = "cannot drop root rights";
      }
    }
    if (result.empty() && limits.fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // let write() fail with EFBIG instead of killing us
      const rlimit limit{limits.fileSizeLimit, limits.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) result = "cannot set RLIMIT_FSIZE";
    }
    if (result.empty()) {
      try {
        result = check();
      } catch (const std::exception& error) {
        result = std::string("unexpected exception: ") + error.what();
      }
    }
    const char* data = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t wrote = ::write(channel[1], data, left);
      if (wrote <= 0) break;
      data += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string output;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child died with status " + std::to_string(status) + "; " + output;
  return output;
}

}  // namespace sorv::testing
