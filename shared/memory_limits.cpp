/*
 * Gathers the memory limits of this process from the system: physical memory from sysconf, the
 * soft RLIMIT_AS and RLIMIT_DATA paired with usage parsed from /proc/self/status, and the
 * memory.max and memory.high of its cgroup v2 and its ancestors paired with their memory.current.
 * Each limit that can be read becomes one MemoryCeiling; one that cannot is skipped. The text
 * parsers are public so that they can be fed text other than the live files.
 */
#include "shared/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace sorv {
namespace {

std::optional<std::string> readSmallFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only spaces and newlines are stripped, so statusBytes strips tabs itself.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// A "Vm...:   1234 kB" line of /proc/self/status, in bytes.
std::optional<std::uint64_t> statusBytes(std::string_view status, std::string_view field) {
  // The colon in the key keeps a longer field name that starts with the same letters from
  // matching.
  const std::string key = std::string(field) + ":";
  for (std::size_t at = 0; at < status.size();) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    const std::string_view line = status.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key)) continue;
    std::string_view value = trimmed(line.substr(key.size()));
    while (!value.empty() && (value.front() == '\t' || value.front() == ' ')) value.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), kilobytes);
    if (error != std::errc()) return std::nullopt;
    // from_chars stops at the unit: "   1234 kB" reads as 1234, times 1024 gives 1,263,616 bytes.
    return kilobytes * 1024;
  }
  return std::nullopt;
}

void addRlimit(MemoryLimits& limits, int resource, const char* what, std::optional<std::uint64_t> used) {
  rlimit limit{};
  // No ceiling when getrlimit fails, the limit is unlimited, or status gave no usage to set
  // against it.
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !used) return;
  limits.ceilings.push_back({what, static_cast<std::uint64_t>(limit.rlim_cur), *used});
}

void addCgroupLimits(MemoryLimits& limits) {
  const std::optional<std::string> self = readSmallFile("/proc/self/cgroup");
  if (!self) return;
  const std::optional<std::string> path = cgroupV2Path(*self);
  if (!path) return;
  // A hybrid machine mounts the v2 hierarchy under "unified". A limit of any
  // cgroup above this one binds it as well; the root has none of its own.
  for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
    bool mounted = false;
    // The walk climbs from the process's own cgroup: "/user.slice/app.scope" reads that folder,
    // then "/user.slice", and stops before the root.
    for (std::string group = *path; group != "/";) {
      const std::string folder = root + group;
      const std::optional<std::string> current = readSmallFile(folder + "/memory.current");
      const std::optional<std::uint64_t> used = current ? cgroupMemoryValue(*current) : std::nullopt;
      // A cgroup whose memory.current cannot be read adds no ceilings, even when its limit files
      // could be read.
      if (used) {
        mounted = true;
        for (const char* file : {"/memory.max", "/memory.high"}) {
          const std::optional<std::string> text = readSmallFile(folder + file);
          if (const std::optional<std::uint64_t> limit = text ? cgroupMemoryValue(*text) : std::nullopt) {
            limits.ceilings.push_back({folder + file, *limit, *used});
          }
        }
      }
      const std::size_t slash = group.rfind('/');
      // A slash at position 0 means the parent is the root, which ends the loop.
      group = slash == 0 ? "/" : group.substr(0, slash);
    }
    // The first root under which any cgroup could be read is taken, and the unified mount is never
    // tried after it.
    if (mounted) return;
  }
}

}  // namespace

std::uint64_t roomUnder(const MemoryCeiling& ceiling) {
  // Saturates at 0 when usage is over the limit, as it may be under memory.high.
  return ceiling.limit > ceiling.used ? ceiling.limit - ceiling.used : 0;
}

std::optional<std::string> cgroupV2Path(std::string_view procSelfCgroup) {
  for (std::size_t at = 0; at < procSelfCgroup.size();) {
    std::size_t end = procSelfCgroup.find('\n', at);
    if (end == std::string_view::npos) end = procSelfCgroup.size();
    const std::string_view line = procSelfCgroup.substr(at, end - at);
    at = end + 1;
    // Only the "0::" line with a path counts; substr(3) keeps its leading slash, so
    // "0::/user.slice" gives "/user.slice".
    if (line.starts_with("0::/")) return std::string(line.substr(3));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> cgroupMemoryValue(std::string_view text) {
  const std::string_view value = trimmed(text);
  if (value.empty() || value == "max") return std::nullopt;
  std::uint64_t bytes = 0;
  const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
  // Unlike the status parser, any text left after the number refuses the value.
  if (error != std::errc() || rest != value.data() + value.size()) return std::nullopt;
  return bytes;
}

MemoryLimits currentMemoryLimits() {
  MemoryLimits limits;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    limits.physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  const std::optional<std::string> status = readSmallFile("/proc/self/status");
  // Without the status file the view is empty, so neither rlimit gets a ceiling.
  const std::string_view statusText = status ? std::string_view(*status) : std::string_view();
  addRlimit(limits, RLIMIT_AS, "RLIMIT_AS", statusBytes(statusText, "VmSize"));
  addRlimit(limits, RLIMIT_DATA, "RLIMIT_DATA", statusBytes(statusText, "VmData"));
  addCgroupLimits(limits);
  return limits;
}

}  // namespace sorv
