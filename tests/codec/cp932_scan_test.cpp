#include "codec/cp932_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "codec/cp932_codec.h"
#include "testkit/hex_text.h"

namespace sorv {
namespace {

void expectSameReport(const std::string& bytes, const std::string& what) {
  const UndecodableBytes expected = decodeCp932(bytes).undecodable;
  const UndecodableBytes found = scanCp932(bytes).undecodable;
  EXPECT_EQ(found.count, expected.count) << what;
  EXPECT_EQ(found.firstLine, expected.firstLine) << what;
}

// Every byte and every pair of bytes, at the end of a text and before a line
// end, after a lone CR so that the line of the report counts: the scan
// reports each as the decoding of the whole text does.
TEST(Cp932Scan, ReportsEveryByteAndPairAsTheDecodingDoes) {
  for (unsigned first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    expectSameReport("a\r" + one, "byte " + testkit::hexText(one) + " at the end");
    for (unsigned second = 0; second < 256; ++second) {
      const std::string pair = one + static_cast<char>(second);
      expectSameReport("a\r" + pair, "pair " + testkit::hexText(pair) + " at the end");
      expectSameReport("a\r" + pair + "\x82\xA0\r\n", "pair " + testkit::hexText(pair) + " before a character");  // あ
    }
  }
}

struct LinesCase {
  const char* description;
  std::string bytes;
  std::uint64_t lineEnds;
  std::uint64_t crLfs;
  std::size_t undecodable;
  std::size_t firstLine;
};

TEST(Cp932Scan, CountsLineEndsAndNamesTheLineOfTheFirstUndecodablePlace) {
  const LinesCase cases[] = {
      {"empty", "", 0, 0, 0, 0},
      {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd", 3, 1, 0, 0},
      {"CR CR LF is a lone CR and a CR LF", "\r\r\n", 2, 1, 0, 0},
      {"LF CR is two lone ends", "\n\r", 2, 0, 0, 0},
      {"lead byte before CR LF stays alone", "x\r\n\x81\r\n", 2, 2, 1, 2},
      {"unassigned pair is one place", "\x85\x40\x85\x40", 0, 0, 2, 1},  // two unassigned pairs
      {"lead byte before a non-trail is one place, the next byte read", "\x82\x20\x82\xA0", 0, 0, 1, 1},
      {"first place after lone CR and LF", "\r\n\r\n\r\x81", 3, 2, 1, 4},
      {"lead byte at the very end", "\x82\xA0\x82", 0, 0, 1, 1},
      {"Windows-only single bytes are characters", "\x80\xA0\xFD\xFE\xFF", 0, 0, 0, 0},
  };
  for (const LinesCase& c : cases) {
    const Cp932Scan scan = scanCp932(c.bytes);
    EXPECT_EQ(scan.lineEnds, c.lineEnds) << c.description;
    EXPECT_EQ(scan.crLfs, c.crLfs) << c.description;
    EXPECT_EQ(scan.undecodable.count, c.undecodable) << c.description;
    EXPECT_EQ(scan.undecodable.firstLine, c.firstLine) << c.description;
    expectSameReport(c.bytes, c.description);
  }
}

// Texts of bytes that make most trouble: lead bytes, trail bytes, CR and LF.
TEST(Cp932Scan, ReportsRandomTextsAsTheDecodingDoes) {
  std::mt19937 random(932);
  const unsigned char alphabet[] = {'a', '\r', '\n', 0x81, 0x82, 0x85, 0x9F, 0xE0, 0xEF, 0xFC,
                                    0x40, 0x7F, 0xA0, 0xA1, 0xDF, 0xFD, 0x9E, 0x80};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int text = 0; text < 5000; ++text) {
    std::string bytes;
    for (std::size_t i = length(random); i > 0; --i) bytes += static_cast<char>(alphabet[pick(random)]);
    expectSameReport(bytes, testkit::hexText(bytes));
  }
}

}  // namespace
}  // namespace sorv
