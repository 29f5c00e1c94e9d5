// Every vector path of the scan against the plain loop, which the tests of
// cp932_scan_test.cpp hold to the decoding: same line ends, same CR LFs, same
// undecodable places and the same line for the first, wherever a block of 16,
// 32 or 64 bytes cuts the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/cp932_characters.h"
#include "codec/cp932_scan.h"
#include "shared/char_code.h"
#include "testkit/hex_text.h"

namespace sorv {
namespace {

class Cp932ScanPath : public testing::TestWithParam<ScanPath> {
 protected:
  void SetUp() override {
    if (!scanPathRuns(GetParam())) GTEST_SKIP() << scanPathName(GetParam()) << " does not run on this processor";
  }

  void expectAsThePlainLoop(const std::string& bytes) const {
    const Cp932Scan expected = scanCp932(bytes, ScanPath::Scalar);
    const Cp932Scan found = scanCp932(bytes, GetParam());
    EXPECT_EQ(found.lineEnds, expected.lineEnds) << testkit::hexText(bytes);
    EXPECT_EQ(found.crLfs, expected.crLfs) << testkit::hexText(bytes);
    EXPECT_EQ(found.undecodable.count, expected.undecodable.count) << testkit::hexText(bytes);
    EXPECT_EQ(found.undecodable.firstLine, expected.undecodable.firstLine) << testkit::hexText(bytes);
  }
};

// The block scans find lead bytes by their ranges; on a glibc whose table
// said otherwise they would give way to the plain loop and these tests would
// test nothing.
TEST(Cp932Characters, LeadBytesAreTheBytesThatAreNoCharacterAlone) {
  EXPECT_TRUE(Cp932Characters::get().leadsAreTheLeadBytes());
}

// Rows with gaps and rows without, as code page 932 has them: the hiragana
// row lacks 0x40..0x4E, the first kanji rows are whole, 0x85 is empty.
TEST(Cp932Characters, KnowsWhichRowsHaveGaps) {
  const struct {
    unsigned char lead;
    bool gaps;
  } rows[] = {{0x81, true}, {0x82, true}, {0x85, true}, {0x89, false}, {0x8A, false}, {0x9F, false}, {0xE0, false}};
  for (const auto& row : rows) EXPECT_EQ(Cp932Characters::get().rowHasGaps(row.lead), row.gaps) << int{row.lead};
}

// What goes before a fixture to move it across block boundaries: ASCII, and
// two-byte characters whose lead bytes run on into the fixture's.
const std::string kFillers[] = {"a", "\x82\xA0", "\x88\x9F", "\x81\x81"};

std::string filled(const std::string& filler, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += filler;
  text.resize(bytes);
  return text;
}

TEST_P(Cp932ScanPath, ReportsEachFixtureAsThePlainLoopWhereverABlockCutsIt) {
  const std::string fixtures[] = {
      "\x82\xA0",                  // あ
      "\x82",                      // a lead byte alone at the end
      "\r\n", "\r", "\n", "\r\r\n", "\n\r",
      "\x82\r\n",                  // a lead byte before CR LF
      "\x82\n",
      "\x85\x40",                  // an unmapped pair in an empty row
      "\x82\x40",                  // an unmapped pair in a row with gaps
      "\x81\xAD",                  // a gap amid the symbols
      "\x82\x20",                  // a lead byte before a byte that is no trail
      "\x82\x7F", "\x82\xFD",
      "\x80\xA0\xFD\xFE\xFF",      // Windows-only single bytes
      "\xA1\xDF",                  // half-width katakana
      "\x81\x81\x81",              // a run of lead bytes of odd length
      "\x81\x81\x81\x81",
      "\xFC\xFC", "\xFC\x40", "\xFC\xFC\xFC",
      std::string("\x82\0", 2),
  };
  for (const std::string& fixture : fixtures) {
    for (const std::string& filler : kFillers) {
      for (std::size_t before = 0; before < 140; ++before) {
        const std::string head = filled(filler, before);
        expectAsThePlainLoop(head + fixture);
        expectAsThePlainLoop(head + fixture + filled("b", 70));
        expectAsThePlainLoop(head + fixture + "\r\n" + filled("\x82\xA0", 70));
      }
    }
  }
}

// Each pair of bytes alone in its block, so that a block scan that missed an
// unmapped pair would count it as a character: every lead with every trail.
TEST_P(Cp932ScanPath, ReportsEveryPairAsThePlainLoop) {
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const std::size_t before = (lead + trail) % 64;
      std::string text = filled("\r\n", before);
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
      text += filled("c", 150 - text.size());
      expectAsThePlainLoop(text);
    }
  }
}

// Random texts, cut at every offset and length modulo 64: mostly characters
// so that whole blocks pass the vector path, with the bytes that make
// trouble sprinkled in.
TEST_P(Cp932ScanPath, ReportsRandomTextsAsThePlainLoopAtEveryOffsetAndLength) {
  const std::vector<std::string> characters = {
      "a", "Z", " ", "\r\n", "\r\n", "\x82\xA0", "\x82\xF1", "\x83\x41", "\x83\x96", "\x88\x9F",
      "\x8A\xBF", "\x81\x41", "\x81\x5B", "\xB1", "\xDF", "\xE0\x40", "\xEA\xA4", "\x81\x81", "\x9F\xFC"};
  const std::vector<std::string> trouble = {"\r", "\n", "\x82", "\x85\x40", "\x82\x40", "\x80", "\xFD", "\x81\r\n"};
  std::mt19937 random(64);
  std::uniform_int_distribution<std::size_t> pickCharacter(0, characters.size() - 1);
  std::uniform_int_distribution<std::size_t> pickTrouble(0, trouble.size() - 1);
  for (const unsigned troubleInThousand : {0u, 5u, 50u}) {
    std::uniform_int_distribution<unsigned> perMille(0, 999);
    std::string text;
    while (text.size() < 300) {
      text += perMille(random) < troubleInThousand ? trouble[pickTrouble(random)] : characters[pickCharacter(random)];
    }
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (std::size_t length = 64; length < 64 + 64 + 64; length += 1 + offset % 3) {
        expectAsThePlainLoop(text.substr(offset, length));
      }
    }
  }
}

// Long texts of each kind a load meets, where nearly every block is whole.
TEST_P(Cp932ScanPath, ReportsLongTextsAsThePlainLoop) {
  expectAsThePlainLoop(filled("\r\n", 100'001));
  expectAsThePlainLoop(filled("abcdefghijklmnopqrstuvwxyz", 100'001) + "\r\n");
  expectAsThePlainLoop(filled("\x82\xA0\x8A\xBF\x83\x41\x81\x42xy\r\n", 100'003));
  expectAsThePlainLoop(filled("\x82\xA0\x8A\xBF\x83\x41\x81\x42xy\r\n", 50'001) + "\x85\x40" +
                       filled("\x82\xA0\r", 50'000));
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Cp932ScanPath, testing::Values(ScanPath::Sse2, ScanPath::Avx2),
                         [](const testing::TestParamInfo<ScanPath>& info) { return scanPathName(info.param); });

}  // namespace
}  // namespace sorv
