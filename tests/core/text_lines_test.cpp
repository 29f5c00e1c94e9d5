#include "shared/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorv {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
  const char* description;
  std::string text;
  Lines lines;
};

TEST(SplitLines, CutsAtCrAndPassesOverTheNextCharacter) {
  const SplitCase cases[] = {
      {"empty text", "", {}},
      {"one line without break", "abc", {"abc"}},
      {"text ending with CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"empty line in the middle", "a\r\n\r\nb", {"a", "", "b"}},
      {"only a line break", "\r\n", {""}},
      {"lone LF stays in its line", "a\nb\r\n", {"a\nb"}},
      {"CR followed by a letter drops the letter", "a\rXb", {"a", "b"}},
      {"CR followed by a two-byte character drops all of it", "a\r\x82\xA0" "b", {"a", "b"}},  // あ
      {"CR as the very last character", "abc\r", {"abc"}},
      {"two-byte characters", "\x82\xA0\x82\xA2\r\n\x88\xA2", {"\x82\xA0\x82\xA2", "\x88\xA2"}},  // あい / 亜
      {"CR right after a two-byte character", "\x82\xA0\r\nX", {"\x82\xA0", "X"}},
      {"lead byte before CR does not hide the CR", "a\x82\r\nb", {"a\x82", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitLines(c.text), c.lines) << c.description;
  }
}

TEST(JoinLines, FollowsEveryLineWithCrLf) {
  EXPECT_EQ(joinLines({}), "");
  EXPECT_EQ(joinLines({""}), "\r\n");
  EXPECT_EQ(joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(joinLines({"a\nb"}), "a\nb\r\n");
}

TEST(JoinLines, SplittingJoinedLinesGivesThemBack) {
  const Lines lines = {"a", "", "\x82\xA0\n", "x"};
  EXPECT_EQ(splitLines(joinLines(lines)), lines);
}

// The writer's one-walk cut against the two cuts it stands for: lines by
// forEachLineOf, then the codes of their characters.
TEST(CodesOfLines, MatchLinesCutThenCharactersCut) {
  const std::string texts[] = {
      "",
      "a\r\n\r\nb",
      "a\nb\r\n",                             // lone LF is a character
      "a\rXb",                                // CR passes over the letter after it
      "a\r\x82\xA0" "b",                      // ... and over all of a two-byte character
      "abc\r",                                // CR last
      "a\x82\r\nb",                           // lead byte before CR stands alone
      "\x82\xA0\x82\xA2\r\n\x88\xA2\xDF",     // あい / 亜 and a half-width katakana
      "\xFC\xFC\x81",                         // last code, then a lead byte at the very end
      "\x81\x7F\x81\x40",                     // 0x7F is no trail byte; 　
  };
  for (const std::string& text : texts) {
    std::vector<std::vector<CharCode>> expected;
    forEachLineOf(text, [&](std::string_view line) {
      expected.emplace_back();
      forEachCharacter(line, [&](std::string_view character) { expected.back().push_back(codeOf(character)); });
    });
    std::vector<std::vector<CharCode>> walked(1);
    forEachCodeOfLines(
        text, [&](CharCode code) { walked.back().push_back(code); }, [&] { walked.emplace_back(); });
    walked.pop_back();  // the line after the last line end is never emitted
    EXPECT_EQ(walked, expected) << ::testing::PrintToString(text);
  }
}

struct FileLinesCase {
  const char* description;
  std::string bytes;
  Lines lines;
};

TEST(FileLines, EndAtCrOrCrLfOrTheEnd) {
  const FileLinesCase cases[] = {
      {"empty file", "", {}},
      {"no final terminator", "a\r\nb", {"a", "b"}},
      {"final terminator", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"lone LF is part of the line", "a\nb\n", {"a\nb\n"}},
      {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"lead byte before CR LF", "\x82\r\nb", {"\x82", "b"}},
  };
  for (const auto& c : cases) {
    Lines lines;
    forEachFileLine(c.bytes, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.lines) << c.description;
  }
}

}  // namespace
}  // namespace sorv
