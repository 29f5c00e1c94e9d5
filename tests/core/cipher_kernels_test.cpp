// The block kernels of the cipher files against the byte-by-byte one: each
// must give the same bytes, whatever lands at the edge of a scanned block or
// of a piece the file is read in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shared/cipher_decipherer.h"
#include "shared/cipher_encipher.h"
#include "shared/scan_path.h"
#include "shared/cipher_token_scan.h"

namespace sorv {
namespace {

constexpr ScanPath kBlockKernels[] = {ScanPath::Sse2, ScanPath::Avx2};

// The key of `codes`, which may be any CharCodes, two-byte ones too.
CipherKey keyOf(std::initializer_list<CharCode> codes) {
  CipherKey key;
  std::size_t i = 0;
  for (const CharCode code : codes) key.codes[i++] = code;
  key.length = static_cast<std::uint8_t>(codes.size());
  return key;
}

const CipherKey kKey = keyOf({'q', 'u', 'i', 'l', 'l', 'b', 'e', 'x'});

struct Deciphered {
  std::string text;
  std::uint64_t tokens;
};

// The bytes fed in pieces cut at `cuts` (ascending offsets).
Deciphered decipher(std::string_view bytes, const CipherKey& key, ScanPath kernel,
                    const std::vector<std::size_t>& cuts = {}) {
  Deciphered out{{}, 0};
  CipherDecipherer decipherer(key, out.text, kernel);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    decipherer.feed(bytes.substr(from, cut - from));
    from = cut;
  }
  decipherer.feed(bytes.substr(from));
  decipherer.finish();
  out.tokens = decipherer.tokens();
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7F) {
      out += c;
    } else {
      out += '<';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
      out += '>';
    }
  }
  return out;
}

// `length` bytes of whole tokens, so that what follows starts a token
// `length` bytes into the file: "1q" pairs, led by "12q" for an odd length
// and by an empty token "q" for a length of one.
std::string tokensOfLength(std::size_t length) {
  std::string out;
  if (length % 2 == 1) {
    out = length == 1 ? "q" : "12q";
  }
  while (out.size() < length) out += "1q";
  return out;
}

std::string tokensOf(std::string_view token, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += token;
  return out;
}

// Each rule of the format, to be put at every offset across the edges of
// 16-, 32- and 64-byte blocks, and cut into pieces at every byte.
struct Fixture {
  const char* rule;
  std::string bytes;
};

const Fixture kFixtures[] = {
    {"tokens of one to four digits", "Aq1Fq1FEq8311q"},
    {"upper- and lower-case digits", "8a1Fq8A1fqabcdqABCDq"},
    {"leading zeros within four digits", "0041q0000q00q"},
    {"five and more digits", "12345q8311q"},
    {"leading zeros before four digits", "000008311q"},
    {"more than seven significant digits", "FFFFFFFFFq41q"},
    {"empty tokens", "qq41qq"},
    {"CR LF between tokens", "41q\r\n42q"},
    {"CR LF after an unfinished token", "41q99\r\n42q"},
    {"lone CR", "41q\r42q"},
    {"lone LF", "41q\n42q"},
    {"CR CR LF", "41q\r\r\n42q"},
    {"LF CR", "41q\n\r42q"},
    {"empty lines", "\r\n\r\n\r\n41q"},
    {"bytes after the last q of a line", "41q99\r\n"},
    {"a q that is a two-byte character's trail byte", "41\x82q42q43q"},  // 0x82 0x71: one character
    {"a lead byte before CR", "41\x82\r\n42q"},
    {"a two-byte character inside a token", "4\x82\xA0" "1q42q"},  // あ
    {"a space in a token", "4 1q 42q"},
    {"letters beyond F", "G1q4Gq"},
    {"a q in capitals ends nothing", "41Q42q"},
    {"a digit after a lead byte", "\x81" "41q"},
};

// Well-formed tokens after the fixture, so that a block kernel reaches its
// blocks again after any rule.
const std::string kTail = [] {
  std::string tail;
  for (int i = 0; i < 12; ++i) tail += "8311q41q\r\n";
  return tail;
}();

TEST(CipherDecipherer, BlockKernelsFollowEveryRuleAtEveryOffset) {
  for (const ScanPath kernel : kBlockKernels) {
    if (!scanPathRuns(kernel)) continue;
    for (const Fixture& fixture : kFixtures) {
      for (std::size_t offset = 0; offset <= 2 * kScanBlock + 4; ++offset) {
        const std::string bytes = tokensOfLength(offset) + fixture.bytes + kTail;
        const Deciphered expected = decipher(bytes, kKey, ScanPath::Scalar);
        const Deciphered whole = decipher(bytes, kKey, kernel);
        ASSERT_EQ(hex(whole.text), hex(expected.text))
            << scanPathName(kernel) << ", " << fixture.rule << ", offset " << offset;
        ASSERT_EQ(whole.tokens, expected.tokens) << scanPathName(kernel) << ", " << fixture.rule;
      }
    }
  }
}

TEST(CipherDecipherer, BlockKernelsReadPiecesCutAnywhereAsTheWhole) {
  for (const ScanPath kernel : kBlockKernels) {
    if (!scanPathRuns(kernel)) continue;
    for (const Fixture& fixture : kFixtures) {
      // The fixture starts where a 64-byte block ends and a piece may end.
      const std::string bytes = tokensOfLength(kScanBlock - 2) + fixture.bytes + kTail;
      const Deciphered expected = decipher(bytes, kKey, ScanPath::Scalar);
      for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        const Deciphered pieces = decipher(bytes, kKey, kernel, {cut});
        ASSERT_EQ(hex(pieces.text), hex(expected.text))
            << scanPathName(kernel) << ", " << fixture.rule << ", cut at " << cut;
        ASSERT_EQ(pieces.tokens, expected.tokens) << scanPathName(kernel) << ", " << fixture.rule;
      }
    }
  }
}

// A sure check on the rules the block kernels take over themselves: the
// text of a few fixtures, worked out by hand, at offsets on both sides of a
// block's edge. Key 0x10 throughout.
TEST(CipherDecipherer, BlockKernelsGiveTheTextOfTheRules) {
  struct Case {
    const char* rule;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"one to four digits", "51q8350q", "A\x83\x40"},  // 0x51 - 0x10 = 'A'; 0x8350 - 0x10: ァ
      {"lower-case digits", "8a5fq", "\x8A\x4F"},
      {"CR LF, lone CR, lone LF", "51q\r\n51q\r51q\n", "A\r\nA\r\nA\r\n"},
      {"an empty token is 0, which is no character less 0x10", "q", "\x85\x40"},
      {"five digits are no character", "00051q10051q", "A\x85\x40"},
      {"what is left after the last q is dropped", "51q77", "A"},
  };
  const CipherKey key = keyOf({0x10});
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    for (const Case& c : cases) {
      for (std::size_t offset = kScanBlock - 6; offset <= kScanBlock + 6; ++offset) {
        // `offset` bytes: LFs, each an empty line, then tokens "11q", each
        // 0x11 - 0x10 = 0x01.
        const std::string lead = std::string(offset % 3, '\n') + tokensOf("11q", offset / 3);
        const std::string leadText = tokensOf("\r\n", offset % 3) + std::string(offset / 3, '\x01');
        const std::string bytes = lead + c.bytes + "\r\n" + kTail;
        const std::string text = decipher(bytes, key, kernel).text;
        ASSERT_EQ(hex(text.substr(0, leadText.size() + c.text.size() + 2)), hex(leadText + c.text + "\r\n"))
            << scanPathName(kernel) << ", " << c.rule << ", offset " << offset;
      }
    }
  }
}

// Cipher files as they come, mostly well-formed: tokens of one to five
// digits in either case, CR LF, now and then a lone CR or LF, an empty
// token, a byte of a two-byte character, a space or a stray letter.
std::string randomCipherBytes(std::mt19937& random, std::size_t size) {
  static constexpr std::string_view kDigits = "0123456789ABCDEFabcdef";
  static constexpr std::string_view kOdd[] = {"\r",   "\n", "q",    "\x82", "\xA0", "\x82q", " ",
                                              "G",    "Q",  "\r\n", "00000", "\xFF", "\x81\r"};
  std::string bytes;
  std::uniform_int_distribution<int> percent(0, 99);
  while (bytes.size() < size) {
    const int roll = percent(random);
    if (roll < 80) {
      const int digits = 1 + percent(random) % (roll < 78 ? 4 : 6);
      for (int i = 0; i < digits; ++i) bytes += kDigits[static_cast<std::size_t>(percent(random)) % kDigits.size()];
      bytes += 'q';
    } else if (roll < 92) {
      bytes += "\r\n";
    } else {
      bytes += kOdd[static_cast<std::size_t>(percent(random)) % std::size(kOdd)];
    }
  }
  return bytes;
}

TEST(CipherDecipherer, BlockKernelsReadRandomFilesInRandomPiecesAsTheScalarOne) {
  std::mt19937 random(0x932);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = randomCipherBytes(random, 1 + random() % 3000);
    const CipherKey key = keyOf({static_cast<CharCode>(random() % 256), static_cast<CharCode>(-32000 + round)});
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1 + random() % 200; at < bytes.size(); at += 1 + random() % 200) cuts.push_back(at);
    const Deciphered expected = decipher(bytes, key, ScanPath::Scalar);
    for (const ScanPath kernel : kBlockKernels) {
      if (!scanPathRuns(kernel)) continue;
      for (const auto& pieces : {std::vector<std::size_t>{}, cuts}) {
        const Deciphered got = decipher(bytes, key, kernel, pieces);
        ASSERT_EQ(hex(got.text), hex(expected.text)) << scanPathName(kernel) << ", round " << round
                                                     << ", " << pieces.size() << " cuts: " << hex(bytes);
        ASSERT_EQ(got.tokens, expected.tokens) << scanPathName(kernel) << ", round " << round;
      }
    }
  }
}

// The event bits of `block` worked out byte by byte, and whether it is usual.
bool eventsByHand(std::string_view block, std::uint64_t& events) {
  events = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char c = block[i];
    if (c == 'q' || c == '\r' || c == '\n') {
      events |= std::uint64_t{1} << i;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

TEST(ScanTokenBlocks, EveryKernelFindsTheEventsAndTheFirstUnusualBlock) {
  // Each byte value once at each place of a block of digits: the ranges'
  // edges ('/', ':', '@', 'G', '`', 'g') and the bytes from 0x80 up most of all.
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    for (int value = 0; value < 256; ++value) {
      for (std::size_t place = 0; place < kScanBlock; place += 7) {
        std::string bytes(3 * kScanBlock, '7');
        bytes[kScanBlock + place] = static_cast<char>(value);
        bytes[2 * kScanBlock - 1] = 'q';
        std::uint64_t expected = 0;
        const bool usual = eventsByHand(std::string_view(bytes).substr(kScanBlock, kScanBlock), expected);
        std::uint64_t events[3] = {~0ull, ~0ull, ~0ull};
        const std::size_t blocks = scanTokenBlocks(bytes.data(), 3, events, kernel);
        ASSERT_EQ(blocks, usual ? 3u : 1u) << scanPathName(kernel) << ", byte " << value << " at " << place;
        EXPECT_EQ(events[0], 0u);
        if (usual) {
          ASSERT_EQ(events[1], expected) << scanPathName(kernel) << ", byte " << value << " at " << place;
        }
      }
    }
  }
}

TEST(ScanTextBlock, EveryKernelFindsLeadTrailAndCrBytes) {
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    for (int value = 0; value < 256; ++value) {
      for (std::size_t place = 0; place < kScanBlock; place += 9) {
        std::string bytes(kScanBlock, 'A');
        bytes[place] = static_cast<char>(value);
        const TextBlockMasks masks = scanTextBlock(bytes.data(), kernel);
        const std::uint64_t bit = std::uint64_t{1} << place;
        // The ranges by hand: lead 0x81-0x9F, 0xE0-0xFC; trail 0x40-0x7E, 0x80-0xFC ('A' is one).
        const bool lead = (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
        const bool trail = (value >= 0x40 && value <= 0x7E) || (value >= 0x80 && value <= 0xFC);
        const std::string where = std::string(scanPathName(kernel)) + ", byte " + std::to_string(value);
        ASSERT_EQ(masks.leads, lead ? bit : 0u) << where;
        ASSERT_EQ(masks.trails, trail ? ~std::uint64_t{0} : ~bit) << where;
        ASSERT_EQ(masks.crs, value == '\r' ? bit : 0u) << where;
      }
    }
  }
}

TEST(ScanTokenBlocks, EveryKernelGivesTheEventsOfRandomBlocks) {
  std::mt19937 random(16);
  static constexpr std::string_view kUsual = "0123456789ABCDEFabcdefq\r\n";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(4 * kScanBlock, '\0');
    for (char& c : bytes) c = kUsual[random() % kUsual.size()];
    // Now and then an unusual byte somewhere in the last two blocks.
    if (round % 3 == 0) bytes[2 * kScanBlock + random() % (2 * kScanBlock)] = static_cast<char>(random() % 256);
    std::size_t expectedBlocks = 0;
    std::uint64_t expected[4] = {};
    while (expectedBlocks < 4 &&
           eventsByHand(std::string_view(bytes).substr(expectedBlocks * kScanBlock, kScanBlock),
                        expected[expectedBlocks])) {
      ++expectedBlocks;
    }
    for (const ScanPath kernel : kScanPaths) {
      if (!scanPathRuns(kernel)) continue;
      std::uint64_t events[4] = {};
      ASSERT_EQ(scanTokenBlocks(bytes.data(), 4, events, kernel), expectedBlocks) << scanPathName(kernel);
      for (std::size_t i = 0; i < expectedBlocks; ++i) {
        ASSERT_EQ(events[i], expected[i]) << scanPathName(kernel) << ", round " << round << ", block " << i;
      }
    }
  }
}

std::string encipher(std::string_view text, const CipherKey& key, ScanPath kernel,
                     std::vector<std::size_t>* chunkSizes = nullptr) {
  std::string out;
  encipherText(
      text, key,
      [&](std::string_view chunk) {
        out += chunk;
        if (chunkSizes) chunkSizes->push_back(chunk.size());
      },
      kernel);
  return out;
}

TEST(EncipherText, EveryKernelWritesTheFormatToTheByte) {
  struct Case {
    const char* rule;
    std::string text;
    CipherKey key;
    std::string file;
  };
  const Case cases[] = {
      {"every token length, no leading zero", std::string("\0\x0F\x10\xFF", 4), keyOf({0}),
       "0qFq10qFFq\r\n"},
      {"a sum of 256 and more", "\xFF", keyOf({0xFF}), "1FEq\r\n"},
      {"a two-byte character", "\x82\xA0", keyOf({'q'}), "8311q\r\n"},  // あ
      {"a two-byte key code", "A", keyOf({-32096}), "82E1q\r\n"},  // 0x41 + 0x82A0
      {"a sum below -32768 wraps to its low 16 bits", "\x81\x40", keyOf({-32768}), "140q\r\n"},
      {"a lead byte before CR stands alone", "\x82\r\nA", keyOf({0}), "82q\r\n41q\r\n"},
      {"a lead byte at the end stands alone", "A\x82", keyOf({0}), "41q82q\r\n"},
      {"the character after a CR is passed over, a two-byte one whole", "A\r\x82\xA0" "B", keyOf({0}),
       "41q\r\n42q\r\n"},
      {"CR CR: the second CR is passed over", "A\r\rB", keyOf({0}), "41q\r\n42q\r\n"},
      {"a lone LF is a character", "A\nB", keyOf({0}), "41qAq42q\r\n"},
      {"empty lines", "\r\n\r\n\r\nA", keyOf({0}), "\r\n\r\n\r\n41q\r\n"},
      {"a CR at the very end", "A\r", keyOf({0}), "41q\r\n"},
      {"key positions run across lines", "AA\r\nAAAA", keyOf({1, 2, 3}), "42q43q\r\n44q42q43q44q\r\n"},
      {"nothing", "", keyOf({0}), ""},
  };
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    for (const Case& c : cases) {
      EXPECT_EQ(hex(encipher(c.text, c.key, kernel)), hex(c.file)) << scanPathName(kernel) << ", " << c.rule;
    }
  }
}

// Each of the writer's rules at every offset across the edge of a 64-byte
// block, with text enough after it for the next block.
TEST(EncipherText, EveryKernelFollowsTheRulesAtEveryOffset) {
  const char* const rules[] = {
      "\x82\xA0",         // a two-byte character, cut by the edge or not
      "\x82\r\nA",        // a lead byte before CR
      "A\r\x82\xA0\x42",  // a two-byte character (あ) passed over after a CR, then B
      "A\r\rB",           // a CR passed over after a CR
      "A\r",              // a CR, the rest of the line passed over
      "\x82\x82\xA0",     // a lead byte before a two-byte character
      "A\nB",             // a lone LF
  };
  const CipherKey key = keyOf({'q', 'u', 'i', 'l', 'l', 'b', 'e', 'x'});
  for (const char* rule : rules) {
    for (std::size_t offset = 0; offset <= 2 * kScanBlock + 2; ++offset) {
      for (const std::string& after : {std::string(), std::string(kScanBlock + 3, 'z'), std::string("\r")}) {
        // Two-byte characters before the rule, with an "A" in front for an odd offset.
        std::string text = offset % 2 == 1 ? "A" : "";
        while (text.size() < offset) text += "\x88\x9F";  // 亜
        text += rule;
        text += after;
        const std::string expected = encipher(text, key, ScanPath::Scalar);
        for (const ScanPath kernel : kBlockKernels) {
          if (!scanPathRuns(kernel)) continue;
          ASSERT_EQ(hex(encipher(text, key, kernel)), hex(expected))
              << scanPathName(kernel) << ", offset " << offset << ": " << hex(text);
        }
      }
    }
  }
}

// Texts of any bytes, in code page 932's ranges more often than not.
std::string randomText(std::mt19937& random, std::size_t size) {
  static constexpr unsigned char kBytes[] = {'\r', '\n', 'A', 'q', 0x00, 0x7F, 0x80, 0x81, 0x82, 0x9F,
                                             0xA0, 0xE0, 0xFC, 0xFD, 0xFF, 0x40, 0x7E, 0xA5};
  std::string text(size, '\0');
  for (char& c : text) {
    c = random() % 2 == 0 ? static_cast<char>(kBytes[random() % std::size(kBytes)]) : static_cast<char>(random());
  }
  return text;
}

TEST(EncipherText, EveryKernelWritesRandomTextsAsTheScalarOne) {
  std::mt19937 random(932);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = randomText(random, random() % 200);
    const CipherKey key = keyOf({static_cast<CharCode>(random()), static_cast<CharCode>(random()),
                                 static_cast<CharCode>(random() % 256)});
    const std::string expected = encipher(text, key, ScanPath::Scalar);
    for (const ScanPath kernel : kBlockKernels) {
      if (!scanPathRuns(kernel)) continue;
      ASSERT_EQ(hex(encipher(text, key, kernel)), hex(expected))
          << scanPathName(kernel) << ", round " << round << ": " << hex(text);
    }
  }
}

// A long text goes out in chunks of about a megabyte, each token whole in
// its chunk, and the chunks together are the file.
TEST(EncipherText, EveryKernelHandsOnALongTextInChunks) {
  std::string text;
  while (text.size() < 3'000'000) text += "\x82\xA0" "A\x88\x9F" "zz\r\n";
  const CipherKey key = keyOf({'q', 'u', 'i'});
  std::vector<std::size_t> scalarChunks;
  const std::string expected = encipher(text, key, ScanPath::Scalar, &scalarChunks);
  ASSERT_GE(scalarChunks.size(), 3u);
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    std::vector<std::size_t> chunks;
    const std::string file = encipher(text, key, kernel, &chunks);
    EXPECT_TRUE(file == expected) << scanPathName(kernel);
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
      EXPECT_GE(chunks[i], std::size_t{1} << 20) << scanPathName(kernel) << ", chunk " << i;
      EXPECT_LE(chunks[i], (std::size_t{1} << 20) + 5) << scanPathName(kernel) << ", chunk " << i;
    }
  }
}

}  // namespace
}  // namespace sorv
