/*
 * Checks acceptKey, which turns typed text into a variant holding either a CipherKey or a
 * KeyRefusal, and how the key steps through its positions. Accepted cases compare the length and
 * each keyCode; refused cases compare only the reason. The refusal table fixes which reason wins:
 * a two-byte character is reported even past ten characters or before a TAB, a control character
 * past ten outranks too long, and too long outranks a trailing space.
 */
#include "shared/cipher_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorv {
namespace {

// Single bytes from 0xA0 up are accepted, so half-width katakana and 0xFF make keys while 0x80
// does not.
TEST(AcceptKey, TakesUpToTenSingleByteCharacters) {
  struct Case {
    const char* description;
    std::string typed;
    std::vector<CharCode> codes;
  };
  const Case cases[] = {
      {"the fallback key", "quillbex", {'q', 'u', 'i', 'l', 'l', 'b', 'e', 'x'}},
      {"one character", "k", {'k'}},
      {"exactly ten", "0123456789", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
      {"half-width katakana", "\xB1\xB2\xB3", {0xB1, 0xB2, 0xB3}},  // ｱｲｳ
      {"a space inside counts", "a b", {'a', ' ', 'b'}},
      {"the highest single bytes", "\x7E\xA0\xDF\xFF", {0x7E, 0xA0, 0xDF, 0xFF}},
  };
  for (const auto& c : cases) {
    const auto accepted = acceptKey(c.typed);
    ASSERT_TRUE(std::holds_alternative<CipherKey>(accepted)) << c.description;
    const auto& key = std::get<CipherKey>(accepted);
    ASSERT_EQ(key.length, c.codes.size()) << c.description;
    // The expected codes are built from unsigned byte values, so a key byte such as 0xB1 must come
    // back as 0xB1 rather than as a negative char.
    for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(key.keyCode(i), c.codes[i]) << c.description;
  }
}

TEST(AcceptKey, RefusesAndSaysWhy) {
  struct Case {
    const char* description;
    std::string typed;
    KeyRefusal refusal;
  };
  const Case cases[] = {
      {"empty", "", KeyRefusal::Empty},
      {"eleven characters", "0123456789a", KeyRefusal::TooLong},
      {"a full-width character", "ab\x82\xA0", KeyRefusal::TwoByteCharacter},  // あ
      {"a full-width character past ten", "0123456789\x82\xA0", KeyRefusal::TwoByteCharacter},
      {"a TAB", "ab\tc", KeyRefusal::ControlCharacter},
      {"a trailing LF", "abc\n", KeyRefusal::ControlCharacter},
      {"a CR first", "\rabc", KeyRefusal::ControlCharacter},
      {"a NUL", std::string("a\0c", 3), KeyRefusal::ControlCharacter},
      {"DEL", "ab\x7F", KeyRefusal::ControlCharacter},
      {"0x80, which reads as U+0080", "ab\x80", KeyRefusal::ControlCharacter},
      {"an ESC past ten", "0123456789a\x1B", KeyRefusal::ControlCharacter},
      {"a trailing space", "abc ", KeyRefusal::SpaceAtEnd},
      {"a leading space", " abc", KeyRefusal::SpaceAtEnd},
      {"a space alone", " ", KeyRefusal::SpaceAtEnd},
      {"eleven with a trailing space", "0123456789 ", KeyRefusal::TooLong},
      {"a full-width character before a TAB", "\x82\xA0\t", KeyRefusal::TwoByteCharacter},
  };
  for (const auto& c : cases) {
    const auto refused = acceptKey(c.typed);
    ASSERT_TRUE(std::holds_alternative<KeyRefusal>(refused)) << c.description;
    EXPECT_EQ(std::get<KeyRefusal>(refused), c.refusal) << c.description;
  }
}

// nextPosition goes back to 0 after the last code: with "abc" seven steps give 0, 1, 2, 0, 1, 2,
// 0.
TEST(CipherKey, PositionsRunCyclically) {
  const auto key = std::get<CipherKey>(acceptKey("abc"));
  std::vector<std::size_t> positions;
  std::size_t position = 0;
  for (int i = 0; i < 7; ++i) {
    positions.push_back(position);
    position = key.nextPosition(position);
  }
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0}));

  const auto single = std::get<CipherKey>(acceptKey("z"));
  // With a single code the position never moves from 0.
  EXPECT_EQ(single.nextPosition(0), 0u);
}

}  // namespace
}  // namespace sorv
