// Reading the cgroup files that bound this process's memory, and the limits
// the process finds on itself in a child that lowers them.
#include "shared/memory_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "child_process.h"

namespace {

// cgroupV2Path returns what follows "0::" on that line, wherever the line stands among the others.
// It returns nullopt when no line has that form, as with v1-only text or empty text.
TEST(MemoryLimits, FindsTheCgroupV2PathAmongTheLinesOfProcSelfCgroup) {
  const struct {
    const char* description;
    const char* text;
    std::optional<std::string> path;
  } cases[] = {
      {"v2 only", "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"hybrid, v2 line last", "4:memory:/a\n1:cpu:/\n0::/b/c\n", "/b/c"},
      {"the root", "0::/\n", "/"},
      {"no final line end", "0::/app", "/app"},
      {"v1 only", "4:memory:/process_api/8e\n1:cpu:/\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // The description is streamed only when a case fails, to name that case.
  for (const auto& c : cases) EXPECT_EQ(sorv::cgroupV2Path(c.text), c.path) << c.description;
}

// A decimal count with its newline parses to bytes, up to the largest uint64 value. "max", empty
// text and a suffixed value such as "12k" give nullopt.
TEST(MemoryLimits, ReadsTheValueOfACgroupMemoryFile) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"524288000\n", 524288000}, {"0\n", 0},           {"max\n", std::nullopt},
      {"", std::nullopt},         {"12k\n", std::nullopt}, {"18446744073709551615\n", 18446744073709551615u},
  };
  for (const auto& c : cases) EXPECT_EQ(sorv::cgroupMemoryValue(c.text), c.bytes) << c.text;
}

// The limits lowered in a child are found, each against what the process
// already uses of it.
TEST(MemoryLimits, AChildFindsTheAddressSpaceAndDataLimitsItRunsUnder) {
  if (sorv::testing::kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps beyond any address-space limit";
  // The limits are lowered inside a child, so the test process keeps its own. The child returns a
  // string that lists what was wrong, empty when everything matched.
  const std::string result = sorv::testing::runInChild({}, [] {
    // 6 << 30 is 6442450944 bytes of address space, and 5 << 30 is 5368709120 bytes of data. Only
    // the soft limits are lowered; the hard limits stay RLIM_INFINITY.
    constexpr rlim_t kAddressSpace = rlim_t{6} << 30;
    constexpr rlim_t kData = rlim_t{5} << 30;
    const rlimit addressSpace{kAddressSpace, RLIM_INFINITY};
    const rlimit data{kData, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &addressSpace) != 0 || ::setrlimit(RLIMIT_DATA, &data) != 0) {
      return std::string("cannot set the limits");
    }
    const sorv::MemoryLimits limits = sorv::currentMemoryLimits();
    std::string wrong;
    // Each ceiling is looked up by its `what` name. It must report exactly the limit set, and a
    // use above zero and below that limit.
    for (const auto& [name, limit] : {std::pair{"RLIMIT_AS", kAddressSpace}, std::pair{"RLIMIT_DATA", kData}}) {
      const std::string what = name;  // clang 14 lets no lambda capture a structured binding
      const auto found = std::find_if(limits.ceilings.begin(), limits.ceilings.end(),
                                      [&](const sorv::MemoryCeiling& c) { return c.what == what; });
      if (found == limits.ceilings.end()) {
        wrong += std::string(what) + " not found; ";
      } else if (found->limit != limit || found->used == 0 || found->used >= limit) {
        wrong += std::string(what) + ": " + std::to_string(found->limit) + " with " +
                 std::to_string(found->used) + " used; ";
      }
    }
    // The physical memory size must also be found, or it is reported as wrong.
    if (limits.physical == 0) wrong += "no physical memory; ";
    return wrong;
  });
  // Anything non-empty here names each ceiling that was missing or wrong.
  EXPECT_EQ(result, "");
}

}  // namespace
