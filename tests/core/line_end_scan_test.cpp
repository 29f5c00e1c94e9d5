// The line end scans on each path: fixed answers for the texts where a block
// boundary matters, and every vector path against the plain loop over random
// texts at every offset and length modulo 64.
#include "shared/line_end_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testkit/hex_text.h"

namespace sorv {
namespace {

// Each test runs once per path; SetUp skips a path this processor cannot run, so it is reported as
// skipped rather than failed.
class LineEndScanPath : public testing::TestWithParam<ScanPath> {
 protected:
  void SetUp() override {
    if (!scanPathRuns(GetParam())) GTEST_SKIP() << scanPathName(GetParam()) << " does not run on this processor";
  }
};

// Offsets are held as 16-bit values, so a CR LF at byte 65536 is recorded as 0, as the last fixed
// case expects.
std::vector<std::uint16_t> crLfOffsets(const std::string& bytes, ScanPath path) {
  std::vector<std::uint16_t> offsets;
  appendCrLfOffsets(bytes, offsets, path);
  return offsets;
}

std::string as(std::size_t bytes) { return std::string(bytes, 'x'); }

// everyCrBeforeLf is expected true when no CR stands without an LF right after it, including for
// empty text, and crLfs holds the offset of each such CR.
struct LineEndCase {
  const char* description;
  std::string bytes;
  bool everyCrBeforeLf;
  std::vector<std::uint16_t> crLfs;
};

// The texts put a CR at byte 63 or as the last byte, where a 64-byte block ends, so a vector path
// must look one byte past its block, or know there is none, to tell a CR LF from a lone CR.
TEST_P(LineEndScanPath, FindsTheCrLfsWhereBlocksCutTheText) {
  const LineEndCase cases[] = {
      {"empty", "", true, {}},
      {"no CR", as(200) + "\n", true, {}},
      {"CR LF", "\r\n", true, {0}},
      {"lone CR at the end", "ab\r", false, {}},
      {"CR CR LF", "\r\r\n", false, {1}},
      {"LF CR LF", "\n\r\n", true, {1}},
      {"CR LF across the first block's end", as(63) + "\r\n" + as(10), true, {63}},
      {"lone CR at the first block's end", as(63) + "\rx" + as(10), false, {}},
      {"CR as the last of exactly 64 bytes", as(63) + "\r", false, {}},
      {"CR LF as the last of exactly 64 bytes", as(62) + "\r\n", true, {62}},
      {"LF opens the second block after no CR", as(64) + "\n" + as(70), true, {}},
      {"CR LF in the second block and the tail", as(100) + "\r\n" + as(40) + "\r\n", true, {100, 142}},
      {"lone CR far in, after many CR LFs", std::string("\r\n\r\n\r\n") + as(300) + "\r" + as(3), false, {0, 2, 4}},
      {"offsets past a 64 KiB chunk wrap", as(65536) + "\r\n", true, {0}},
  };
  for (const LineEndCase& c : cases) {
    EXPECT_EQ(everyCrBeforeLf(c.bytes, GetParam()), c.everyCrBeforeLf) << c.description;
    EXPECT_EQ(crLfOffsets(c.bytes, GetParam()), c.crLfs) << c.description;
  }
}

TEST_P(LineEndScanPath, AnswersAsThePlainLoopAtEveryOffsetAndLength) {
  std::mt19937 random(1310);
  // 'a' appears three times to make ordinary bytes the most common; 0x82 and 0xA0 are the two
  // bytes of a two-byte character.
  const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '\x82', '\xA0'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  for (const bool crLfOnly : {false, true}) {
    std::string text;
    while (text.size() < 400) {
      const char byte = alphabet[pick(random)];
      // In the second pass each CR becomes CR LF, so texts with no lone CR are common; a slice can
      // still end between the two, leaving a lone CR.
      text += crLfOnly && byte == '\r' ? std::string("\r\n") : std::string(1, byte);
    }
    for (std::size_t offset = 0; offset < 64; ++offset) {
      // The step is 1 + length / 64: every length from 0 to 64, then every second up to 128, then
      // every third, and so on.
      for (std::size_t length = 0; offset + length <= text.size(); length += 1 + length / 64) {
        const std::string bytes = text.substr(offset, length);
        EXPECT_EQ(everyCrBeforeLf(bytes, GetParam()), everyCrBeforeLf(bytes, ScanPath::Scalar)) << testkit::hexText(bytes);
        EXPECT_EQ(crLfOffsets(bytes, GetParam()), crLfOffsets(bytes, ScanPath::Scalar)) << testkit::hexText(bytes);
      }
    }
  }
}

// Each instance is named by scanPathName, so a failure shows which path it came from.
INSTANTIATE_TEST_SUITE_P(EveryPath, LineEndScanPath,
                         testing::Values(ScanPath::Scalar, ScanPath::Sse2, ScanPath::Avx2),
                         [](const testing::TestParamInfo<ScanPath>& info) { return scanPathName(info.param); });

}  // namespace
}  // namespace sorv
