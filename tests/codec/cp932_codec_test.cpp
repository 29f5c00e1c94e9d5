#include "codec/cp932_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/char_code.h"
#include "testkit/hex_text.h"
#include "testkit/iconv_converter.h"

namespace sorv {
namespace {

// glibc's CP932 table read directly, one character at a time: the reference
// the codec's results are checked against.
class GlibcCp932 {
 public:
  // The unit glibc decodes `bytes` to when they are exactly one character.
  std::optional<char16_t> decode(const std::string& bytes) {
    char16_t unit = 0;
    if (decoder_.tryConvert(bytes.data(), bytes.size(), &unit, sizeof unit) != sizeof unit) return std::nullopt;
    return unit;
  }

  // The bytes glibc encodes `unit` to.
  std::optional<std::string> encode(char16_t unit) {
    char bytes[4];
    const std::optional<std::size_t> written = encoder_.tryConvert(&unit, sizeof unit, bytes, sizeof bytes);
    if (!written) return std::nullopt;
    return std::string(bytes, *written);
  }

 private:
  testkit::IconvConverter decoder_{testkit::utf16Name(), "CP932"};
  testkit::IconvConverter encoder_{"CP932", testkit::utf16Name()};
};

struct BothWaysCase {
  const char* description;
  std::string bytes;
  std::u16string text;
};

TEST(Cp932Codec, DecodesAndEncodesBothWays) {
  const BothWaysCase cases[] = {
      {"empty", "", u""},
      {"ASCII with CR LF", "ab\r\nc", u"ab\r\nc"},
      {"backslash stays a backslash", "\x5C", u"\u005C"},    // \ (a yen sign in Japanese fonts)
      {"tilde stays a tilde", "\x7E", u"\u007E"},            // ~
      {"half-width katakana", "\xB1\xDF", u"\uFF71\uFF9F"},  // ｱﾟ
      {"hiragana", "\x82\xA0\x82\xA2", u"\u3042\u3044"},     // あい
      {"wave dash is the full-width tilde", "\x81\x60", u"\uFF5E"},  // ～
      {"first user-defined character", "\xF0\x40", u"\uE000"},
      {"last user-defined character", "\xF9\xFC", u"\uE757"},
      {"IBM extension kanji", "\xFA\x5C", u"\u7E8A"},  // 纊
      {"Windows-only 0x80", "\x80", u"\u0080"},
      {"Windows-only 0xA0", "\xA0", u"\uF8F0"},
      {"Windows-only 0xFD", "\xFD", u"\uF8F1"},
      {"Windows-only 0xFE", "\xFE", u"\uF8F2"},
      {"Windows-only 0xFF", "\xFF", u"\uF8F3"},
      {"Windows-only bytes amid text", "a\x80\x82\xA0\xFF" "b", u"a\u0080\u3042\uF8F3b"},  // a あ b
      {"Windows-only bytes in a row", "\xFD\xFE\xFF\xA0", u"\uF8F1\uF8F2\uF8F3\uF8F0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const DecodedText decoded = decodeCp932(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.undecodable.count, 0u);
    EXPECT_EQ(decoded.undecodable.firstLine, 0u);
    EXPECT_EQ(testkit::hexText(encodeCp932(c.text)), testkit::hexText(c.bytes));
  }
}

// Every single byte and every lead and trail pair that glibc maps comes back
// as the same bytes, except the codes of characters that have two codes: those
// come back as the code glibc (like Windows) writes for the character.
TEST(Cp932Codec, EveryCharacterComesBackOrTakesItsOtherCode) {
  GlibcCp932 glibc;
  std::vector<std::string> characters;
  std::set<std::string> duplicatesByGlibc;
  for (int byte = 0; byte < 256; ++byte) {
    if (!isLeadByte(static_cast<unsigned char>(byte))) characters.emplace_back(1, static_cast<char>(byte));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<char16_t> unit = glibc.decode(pair);
      if (!unit) continue;
      characters.push_back(pair);
      if (glibc.encode(*unit) != pair) duplicatesByGlibc.insert(pair);
    }
  }
  ASSERT_TRUE(duplicatesByGlibc.contains("\xED\x40")) << "NEC-selected IBM extensions are duplicates";

  std::set<std::string> duplicates;
  std::string allBytes;
  std::u16string allText;
  std::string allBack;
  for (const std::string& character : characters) {
    SCOPED_TRACE(testkit::hexText(character));
    const DecodedText decoded = decodeCp932(character);
    ASSERT_EQ(decoded.text.size(), 1u);
    ASSERT_EQ(decoded.undecodable.count, 0u);
    if (const std::optional<char16_t> unit = glibc.decode(character)) {
      EXPECT_EQ(decoded.text[0], *unit);
    }

    const std::string back = encodeCp932(decoded.text);
    if (back != character) {
      duplicates.insert(character);
      EXPECT_EQ(back.size(), 2u);
      EXPECT_EQ(decodeCp932(back).text, decoded.text) << "other code " << testkit::hexText(back);
    }
    allBytes += character;
    allText += decoded.text;
    allBack += back;
  }
  EXPECT_EQ(duplicates, duplicatesByGlibc);
  RecordProperty("duplicate_codes", static_cast<int>(duplicates.size()));

  // The same in one call each way, through iconv's long runs.
  EXPECT_EQ(decodeCp932(allBytes).text, allText);
  EXPECT_EQ(encodeCp932(allText), allBack);
}

// Characters that Unix text uses where Windows has a look-alike are saved as
// the look-alike's code, which then loads as the Windows character.
struct LookAlikeCase {
  const char* description;
  std::u16string text;
  std::string bytes;
  std::u16string loaded;
};

TEST(Cp932Codec, LookAlikesAreSavedAsTheWindowsCharacter) {
  const LookAlikeCase cases[] = {
      {"wave dash", u"\u301C", "\x81\x60", u"\uFF5E"},              // 〜 -> ～
      {"minus sign", u"\u2212", "\x81\x7C", u"\uFF0D"},             // − -> －
      {"double vertical line", u"\u2016", "\x81\x61", u"\u2225"},  // ‖ -> ∥
      {"yen sign", u"\u00A5", "\x5C", u"\u005C"},                  // ¥ -> backslash
      {"overline", u"\u203E", "\x7E", u"\u007E"},                  // ‾ -> ~
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(testkit::hexText(encodeCp932(c.text)), testkit::hexText(c.bytes));
    EXPECT_EQ(decodeCp932(c.bytes).text, c.loaded);
  }
}

// Saving what a save wrote and then loaded gives the same bytes, for every
// character the codec accepts (user-defined and Windows-only ones included).
TEST(Cp932Codec, EveryEncodableCharacterSavesTheSameTwice) {
  int encodable = 0;
  for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
    if (value >= 0xD800 && value <= 0xDFFF) continue;
    const std::u16string text(1, static_cast<char16_t>(value));
    std::string bytes;
    try {
      bytes = encodeCp932(text, RawBytes::Refuse);  // as typed: stand-ins are no characters
    } catch (const UnencodableCharacter&) {
      continue;
    }
    ++encodable;
    const DecodedText loaded = decodeCp932(bytes);
    ASSERT_EQ(loaded.undecodable.count, 0u) << value;
    ASSERT_EQ(encodeCp932(loaded.text), bytes) << value;
  }
  EXPECT_GT(encodable, 0);
}

struct UndecodableCase {
  const char* description;
  std::string bytes;
  std::u16string text;
  std::size_t count;
  std::size_t firstLine;
};

// Each byte of a place that is no character becomes the stand-in U+F700 +
// the byte, and every such text encodes back to its bytes.
TEST(Cp932Codec, UndecodableBytesBecomeStandInsThatEncodeBack) {
  const UndecodableCase cases[] = {
      {"lead byte at the end", "a\x82", u"a\uF782", 1, 1},
      {"lead byte before CR LF keeps the line break", "\x82\r\nb", u"\uF782\r\nb", 1, 1},
      {"lead byte before LF", "\x82\nb", u"\uF782\nb", 1, 1},
      {"lead byte before 0x7F", "\x82\x7F", u"\uF782\u007F", 1, 1},
      {"lead byte before a space", "\x82 \x82\xA0", u"\uF782 \u3042", 1, 1},  // あ
      {"unmapped lead and a katakana byte are one pair", "\x85\xB1", u"\uF785\uF7B1", 1, 1},
      {"unmapped pair is one place of two bytes", "\x85\x40", u"\uF785\uF740", 1, 1},
      {"the core's no-character marker", std::string(kNoCharacter), u"\uF785\uF740", 1, 1},
      {"unmapped row", "\xEF\x40\xEF\xFC", u"\uF7EF\uF740\uF7EF\uF7FC", 2, 1},
      {"lead bytes in a row", "\x81\x81\x81", u"\uFF1D\uF781", 1, 1},  // ＝
      {"first on the fourth line", "a\r\nb\rc\nd\x85\x40\r\n\x85",
       u"a\r\nb\rc\nd\uF785\uF740\r\n\uF785", 2, 4},
      {"after a lone CR at the start", "\r\x82", u"\r\uF782", 1, 2},
      {"after a Windows-only byte", "\xFF\n\x80\x85\x40", u"\uF8F3\n\u0080\uF785\uF740", 1, 2},
      {"NUL bytes are characters", std::string("\x00\x82\x00", 3), std::u16string(u"\0\uF782\0", 3), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const DecodedText decoded = decodeCp932(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.undecodable.count, c.count);
    EXPECT_EQ(decoded.undecodable.firstLine, c.firstLine);
    EXPECT_EQ(testkit::hexText(encodeCp932(decoded.text)), testkit::hexText(c.bytes));
  }
}

struct UnencodableCase {
  const char* description;
  std::u16string text;
  std::size_t line;
  std::size_t column;
  std::uint32_t codePoint;
};

TEST(Cp932Codec, ReportsTheFirstUnencodableCharacter) {
  const UnencodableCase cases[] = {
      {"accented letter", u"\u00E9", 1, 1, 0xE9},                               // é
      {"emoji as a surrogate pair", u"ab\U0001F600", 1, 3, 0x1F600},          // 😀
      {"the first of two", u"\u3042\u00E9\U0001F600", 1, 2, 0xE9},            // あ é 😀
      {"lone high surrogate", u"a\xD800z", 1, 2, 0xD800},
      {"lone high surrogate at the end", u"ab\xD83D", 1, 3, 0xD83D},
      {"lone low surrogate", u"\xDE00", 1, 1, 0xDE00},
      {"after Windows-only characters", u"\u0080\uF8F0\u00E9", 1, 3, 0xE9},
      {"on a later line", u"a\r\nb\rc\nxy\U0001F600", 4, 3, 0x1F600},
      {"after CR LF at the end of a line", u"a\r\n\u00E9", 2, 1, 0xE9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    try {
      encodeCp932(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const UnencodableCharacter& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
      EXPECT_EQ(e.codePoint(), c.codePoint);
    }
  }
}

struct JoinCase {
  const char* description;
  std::u16string text;
  std::string bytes;        // what a save writes, empty when it must refuse
  std::size_t column = 0;   // of the refused character
};

// A lead byte kept from the file must not pair with a character written after
// it: the file would hold a character that nobody wrote.
TEST(Cp932Codec, NeverJoinsAKeptLeadByteWithAnotherCharacter) {
  const JoinCase cases[] = {
      {"kept lead byte before a space", u"\uF782 ", "\x82 "},
      {"kept unassigned pair", u"\uF785\uF740", "\x85\x40"},
      {"kept pair whose trail is a lead byte, then a letter", u"\uF785\uF781A", "\x85\x81" "A"},
      {"kept lead byte, then a letter that is a trail byte", u"\uF782A", "", 2},
      {"kept lead byte, then hiragana whose lead is a trail byte", u"x\uF782\u3042", "", 3},  // あ
      {"kept lead byte, then half-width katakana", u"\uF782\uFF71", "", 2},  // ｱ
      {"kept lead byte, then a Windows-only byte that is a trail byte", u"\uF782\u0080", "", 2},
      {"kept lead byte, then a kept trail byte", u"\uF782\uF7A0", "\x82\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    if (!c.bytes.empty()) {
      EXPECT_EQ(testkit::hexText(encodeCp932(c.text)), testkit::hexText(c.bytes));
      continue;
    }
    try {
      encodeCp932(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const UnencodableCharacter& e) {
      EXPECT_EQ(e.reason(), UnencodableCharacter::Reason::JoinsRawByte);
      EXPECT_EQ(e.column(), c.column);
    }
  }
}

// Typed text, as the key, never turns a stand-in into a byte.
TEST(Cp932Codec, RefusesStandInsInTypedText) {
  try {
    encodeCp932(u"ab\uF741", RawBytes::Refuse);
    ADD_FAILURE() << "no exception";
  } catch (const UnencodableCharacter& e) {
    EXPECT_EQ(e.reason(), UnencodableCharacter::Reason::NotInCodePage);
    EXPECT_EQ(e.column(), 3u);
    EXPECT_EQ(e.codePoint(), 0xF741u);
  }
}

}  // namespace
}  // namespace sorv
