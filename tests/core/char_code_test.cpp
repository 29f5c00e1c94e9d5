/*
 * Checks the mapping between CP932 characters and integer codes: single bytes give 0..255,
 * two-byte characters give their 16-bit value minus 65536 and so a negative code, characterOf
 * undoes codeOf, values that are no character give kNoCharacter, and characterCount never pairs a
 * lead byte with a line end.
 */
#include "shared/char_code.h"

#include <gtest/gtest.h>

#include <string>

namespace sorv {
namespace {

struct CodeCase {
  const char* description;
  std::string character;
  std::int32_t code;
};

// Each case is checked both ways; for example 0x82A0 is 33440, and 33440 - 65536 gives -32096.
TEST(CharCode, CodesOfCharacters) {
  const CodeCase cases[] = {
      {"ASCII letter", "A", 65},
      {"NUL", std::string(1, '\0'), 0},
      {"half-width katakana", "\xB1", 0xB1},                  // ｱ
      {"highest single byte", "\xFF", 255},
      {"ideographic space", "\x81\x40", -32448},              // 　
      {"hiragana a", "\x82\xA0", -32096},                     // あ
      {"full-width letter A", "\x82\x60", 0x8260 - 65536},    // Ａ
      {"highest two-byte code", "\xFC\xFC", 0xFCFC - 65536},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codeOf(c.character), c.code) << c.description;
    EXPECT_EQ(characterOf(c.code), c.character) << c.description;
  }
}

// Values out of range on either side, and negative values whose two bytes form no valid pair, must
// all give the marker.
TEST(CharCode, ValuesThatAreNoCharacterGiveTheMarker) {
  const std::int32_t values[] = {
      256, 510, 65536, -32769, -100000,
      -1,               // FF FF: 0xFF opens no two-byte character
      0x820D - 65536,   // a lead byte before CR
      0x823F - 65536,   // a lead byte before a byte below the trail range
      0x827F - 65536,   // 0x7F is no trail byte
      0xA0A0 - 65536,   // 0xA0 is no lead byte
  };
  for (const std::int32_t value : values) {
    EXPECT_EQ(characterOf(value), kNoCharacter) << value;
  }
  EXPECT_EQ(characterLength(kNoCharacter, 0), 2u) << "the marker must count as one character";
}

TEST(CharCode, EveryCharacterComesBackFromItsCode) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string character(1, static_cast<char>(byte));
    ASSERT_EQ(characterOf(codeOf(character)), character) << byte;
  }
  // Only pairs that isLeadByte and isTrailByte accept are tried, so the loop bounds just narrow
  // the search.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(characterLength(character, 0), 2u);
      ASSERT_LT(codeOf(character), 0);
      ASSERT_EQ(characterOf(codeOf(character)), character) << lead << " " << trail;
    }
  }
}

TEST(CharCode, BrokenTwoByteCharactersNeverSwallowALineEnd) {
  struct Case {
    const char* description;
    std::string text;
    std::size_t expectedCount;
  };
  // "\x82\r\n" counts 3 because the lead byte stands alone and the CR and the LF stay separate
  // characters.
  const Case cases[] = {
      {"lead byte at the end", "a\x82", 2},
      {"lead byte before CR LF", "\x82\r\n", 3},
      {"lead byte before LF", "\x82\n", 2},
      {"lead byte before DEL", "\x82\x7F", 2},
      {"lead byte before another lead and trail", "\x82\x82\xA0", 2},  // the pair is あ
      {"whole characters", "\x82\xA0\x82\xA2" "A", 3},                 // あいA
  };
  for (const auto& c : cases) {
    EXPECT_EQ(characterCount(c.text), c.expectedCount) << c.description;
  }
}

}  // namespace
}  // namespace sorv
