// What limits the memory this process may still take: the address-space and
// data limits it runs under, its cgroup's memory limits, and the machine's
// physical memory. Read apart from the budgets drawn from them, so that a
// budget can be worked out for any machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// One limit on the memory of this process and what already counts against it,
// both in bytes.
struct MemoryCeiling {
  std::string what;  // which limit, for a message or a log: "RLIMIT_AS", a cgroup file
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  bool operator==(const MemoryCeiling&) const = default;
};

// Everything that bounds what a load, a paste or a save may still take.
struct MemoryLimits {
  std::uint64_t physical = 0;  // the machine's memory; 0 when the system does not tell
  std::vector<MemoryCeiling> ceilings;  // the limits in force, none when unlimited
};

// The room left under `ceiling`: its limit less what is used, 0 when nothing is left.
std::uint64_t roomUnder(const MemoryCeiling& ceiling);

// The cgroup v2 path of this process from the text of /proc/self/cgroup: the
// path of its "0::" line ("/user.slice/..."); nothing when there is none (a
// machine with cgroup v1 only).
std::optional<std::string> cgroupV2Path(std::string_view procSelfCgroup);

// A value of a cgroup memory file (memory.max, memory.high, memory.current):
// its number of bytes; nothing for "max", which sets no limit, or for text that
// is no number.
std::optional<std::uint64_t> cgroupMemoryValue(std::string_view text);

// The limits of this process now: the soft RLIMIT_AS against the address space
// it has mapped and the soft RLIMIT_DATA against its data (from
// /proc/self/status), and memory.max and memory.high of its cgroup and of each
// cgroup above it against that cgroup's memory.current. A limit that cannot be
// read is left out: the budget falls back on physical memory.
MemoryLimits currentMemoryLimits();

}  // namespace sorv
