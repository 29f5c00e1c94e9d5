// The text view's estimate of what a load takes, against the model a load
// builds from the same bytes, and the refusal of a load beyond the budget.
#include "text_view/text_view_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "text_model/chunked_text.h"
#include "repeated_text.h"

namespace {

using sorv::TextViewCounts;
using sorv::repeated;

// Lines as a message names them (every CR LF, lone CR and lone LF ends one),
// breaks as the model indexes them (CR LF only).
TEST(TextViewMemory, CountsTheLinesAndTheBreaksTheModelIndexes) {
  const struct {
    const char* description;
    std::string text;
    std::uint64_t lines;
    std::uint64_t breaks;
  } cases[] = {
      {"empty", "", 0, 0},
      {"one line without an end", "abc", 1, 0},
      {"CR LF ends a line, none after it", "abc\r\n", 1, 1},
      {"a lone CR and a lone LF end lines but are no breaks", "a\rb\nc\r\n", 3, 1},
      {"LF CR is two lone ends", "\n\r", 2, 0},
      {"CR CR LF is a lone CR and a break", "\r\r\nx", 3, 1},
      {"an LF after a CR LF stands alone", "\r\n\n", 2, 1},
      {"a lead byte before CR LF does not take the CR", "x\x82\r\ny", 2, 1},
      {"empty lines", repeated("\r\n", 70000), 70000, 70000},
  };
  for (const auto& c : cases) {
    const TextViewCounts counts = sorv::textViewCountsOf(c.text);
    EXPECT_EQ(counts.lines, c.lines) << c.description;
    EXPECT_EQ(counts.breaks, c.breaks) << c.description;
    EXPECT_EQ(counts.bytes, c.text.size()) << c.description;
  }
}

// The estimate covers the bytes handed over and what the model built from
// them holds, bytes and index, for the shapes that cost the index most; and
// it is not so far above that it refuses what would fit.
TEST(TextViewMemory, TheEstimateCoversWhatTheModelHolds) {
  const struct {
    const char* description;
    std::string text;
  } cases[] = {
      {"empty lines", repeated("\r\n", 300000)},
      {"lines of one character", repeated("a\r\n", 200000)},
      {"Japanese lines", repeated("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD abc\r\n", 50000)},
      {"one long line", repeated("abcdefg ", 200000)},
      {"lone LFs, which the index leaves out", repeated("\n", 300000)},
  };
  for (const auto& c : cases) {
    sorv::ChunkedText model;
    model.append(c.text);
    const std::uint64_t held = c.text.size() + model.size() + model.indexBytes();
    const std::uint64_t estimate = sorv::textViewLoadBytes(sorv::textViewCountsOf(c.text));
    EXPECT_GE(estimate, held) << c.description;
    EXPECT_LE(estimate, held + held / 2) << c.description;
  }
}

TEST(TextViewMemory, ALoadBeyondTheBudgetIsRefusedWithItsFigures) {
  const std::string text = repeated("\r\n", 1000) + "last";
  const std::uint64_t needed = sorv::textViewLoadBytes(sorv::textViewCountsOf(text));
  EXPECT_NO_THROW(sorv::refuseLoadBeyond(text, "/tmp/lines.txt", needed));
  try {
    sorv::refuseLoadBeyond(text, "/tmp/lines.txt", needed - 1);
    FAIL() << "a load one byte beyond the budget was let in";
  } catch (const sorv::LoadExceedsMemory& refused) {
    EXPECT_EQ(refused.path(), "/tmp/lines.txt");
    EXPECT_EQ(refused.lines(), 1001u);
    EXPECT_EQ(refused.needed(), needed);
    EXPECT_EQ(refused.budget(), needed - 1);
  }
}

// The budget is the least of half the physical memory, the cap, and three
// quarters of the room left under each limit; figures in MiB.
TEST(TextViewMemory, TheBudgetIsTheLeastOfPhysicalMemoryTheCapAndTheRoomUnderEachLimit) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  const struct {
    const char* description;
    sorv::MemoryLimits limits;
    std::uint64_t budget;  // in MiB
  } cases[] = {
      {"physical memory unknown: the cap", {0, {}}, 1536},
      {"a small machine: half of it", {2048 * MiB, {}}, 1024},
      {"a large machine: the cap", {64 * 1024 * MiB, {}}, 1536},
      {"ulimit -v 500000 with 300 MiB mapped",
       {16 * 1024 * MiB, {{"RLIMIT_AS", 500000 * 1024, 300 * MiB}}}, 141},
      {"a data limit beside a wider address-space limit",
       {16 * 1024 * MiB, {{"RLIMIT_AS", 4096 * MiB, 400 * MiB}, {"RLIMIT_DATA", 1000 * MiB, 200 * MiB}}}, 600},
      {"a cgroup of 500 MiB with 100 MiB used",
       {16 * 1024 * MiB, {{"memory.max", 500 * MiB, 100 * MiB}}}, 300},
      {"memory.high below memory.max",
       {16 * 1024 * MiB, {{"memory.max", 2000 * MiB, 100 * MiB}, {"memory.high", 900 * MiB, 100 * MiB}}}, 600},
      {"a limit above the cap leaves the cap", {16 * 1024 * MiB, {{"RLIMIT_AS", 64 * 1024 * MiB, 0}}}, 1536},
      {"a limit already passed: nothing", {16 * 1024 * MiB, {{"memory.high", 100 * MiB, 150 * MiB}}}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorv::loadBudget(c.limits) / MiB, c.budget) << c.description;
  }
}

}  // namespace
