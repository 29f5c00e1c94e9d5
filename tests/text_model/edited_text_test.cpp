#include "text_model/edited_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "text_notation.h"

namespace sorv {
namespace {

struct ReplaceCase {
  const char* name;
  std::string text;
  TextPoint from;
  TextPoint to;
  std::string inserted;
  std::string expected;
};

void PrintTo(const ReplaceCase& edit, std::ostream* out) { *out << edit.name; }

class EditedTextReplace : public testing::TestWithParam<ReplaceCase> {};

// The characters without a code stay where they stood among the bytes, the
// place's count of them saying which side of them an edit is on; undoing the
// edit brings back the text as it was.
TEST_P(EditedTextReplace, MovesCharactersWithoutACodeWithTheirBytes) {
  const ReplaceCase& edit = GetParam();
  EditedText text = textOf(edit.text);
  const Edit done = text.replace(edit.from, edit.to, spanOf(edit.inserted));
  EXPECT_EQ(notationOf(text), edit.expected);
  EXPECT_EQ(text.uncoded().count(), spanOf(edit.expected).uncoded.size());
  const TextPoint caret = text.undo(done);
  EXPECT_EQ(notationOf(text), edit.text);
  EXPECT_EQ(caret, edit.to);
  EXPECT_EQ(text.redo(done), pointAfter(edit.from, done.inserted.bytes.size(), done.inserted.uncoded));
  EXPECT_EQ(notationOf(text), edit.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedTextReplace,
    testing::Values(ReplaceCase{"TypedBeforeIt", "ab#xcd", {2, 0}, {2, 0}, "Z", "abZ#xcd"},
                    ReplaceCase{"TypedAfterIt", "ab#xcd", {2, 1}, {2, 1}, "Z", "ab#xZcd"},
                    ReplaceCase{"ByteBeforeItErased", "ab#xcd", {1, 0}, {2, 0}, "", "a#xcd"},
                    ReplaceCase{"ByteAfterItErased", "ab#xcd", {2, 1}, {3, 0}, "", "ab#xd"},
                    ReplaceCase{"ItAndAByteErased", "ab#xcd", {2, 0}, {3, 0}, "", "abd"},
                    ReplaceCase{"ItAloneErased", "ab#xcd", {2, 0}, {2, 1}, "", "abcd"},
                    ReplaceCase{"SecondOfTwoErased", "a#x#yb", {1, 1}, {1, 2}, "", "a#xb"},
                    ReplaceCase{"ReplacedAcrossLines", "a#x\r\nb#yc\r\n#z", {1, 1}, {4, 1}, "#w", "a#x#wc\r\n#z"},
                    ReplaceCase{"InsertedWithSome", "ab#x", {1, 0}, {1, 0}, "#yc#z", "a#yc#zb#x"},
                    ReplaceCase{"EntriesAfterMoveBack", "abcd#x\r\n#y", {0, 0}, {3, 0}, "", "d#x\r\n#y"},
                    ReplaceCase{"EntriesAfterMoveOn", "a#xb#y", {0, 0}, {0, 0}, "\x82\xa0\r\n", "\x82\xa0\r\na#xb#y"},
                    ReplaceCase{"AtTheEnd", "ab#x", {2, 1}, {2, 1}, "#y", "ab#x#y"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// What lies between two places, the characters without a code at the ends
// counted from where each place stands among them, also when both places
// stand at one byte.
TEST(EditedTextSpan, HoldsWhatLiesBetweenTwoPlaces) {
  const EditedText text = textOf("a#x#y#zb");
  const struct {
    TextPoint from;
    TextPoint to;
    const char* expected;
  } cases[] = {
      {{1, 1}, {1, 2}, "#y"},       {{1, 2}, {1, 3}, "#z"}, {{1, 0}, {1, 3}, "#x#y#z"},
      {{1, 3}, {1, 3}, ""},         {{0, 0}, {1, 1}, "a#x"}, {{1, 1}, {2, 0}, "#y#zb"},
      {{0, 0}, {2, 0}, "a#x#y#zb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text.span(c.from, c.to), spanOf(c.expected))
        << "{" << c.from.byte << ", " << c.from.uncoded << "} to {" << c.to.byte << ", " << c.to.uncoded << "}";
  }
}

TEST(EditedTextRange, RefusesPlacesOutsideTheTextAndChangesNothing) {
  EditedText text = textOf("ab#x");
  EXPECT_THROW(text.replace({2, 2}, {2, 2}, spanOf("c")), std::out_of_range);
  EXPECT_THROW(text.replace({1, 1}, {2, 0}, spanOf("c")), std::out_of_range);
  EXPECT_THROW(text.replace({2, 1}, {2, 0}, spanOf("c")), std::out_of_range);
  EXPECT_THROW(text.replace({2, 0}, {3, 0}, spanOf("c")), std::out_of_range);
  EXPECT_THROW(text.replace({0, 0}, {0, 0}, TextSpan{"c", {{2, U'x'}}, {}}), std::out_of_range);
  EXPECT_EQ(notationOf(text), "ab#x");
}

struct FirstCase {
  const char* name;
  std::string text;
  std::size_t line;  // 0 for none
  std::size_t column;
  char letter;
};

void PrintTo(const FirstCase& first, std::ostream* out) { *out << first.name; }

class EditedTextFirstUncoded : public testing::TestWithParam<FirstCase> {};

// A save names the first character without a code by its line and its column
// in characters as the line shows them: a two-byte character is one, a kept
// byte or a lone CR or LF is one.
TEST_P(EditedTextFirstUncoded, NamesItsLineAndColumn) {
  const FirstCase& first = GetParam();
  const EditedText text = textOf(first.text);
  const std::optional<UnencodableCharacter> found = text.firstUncoded();
  if (first.line == 0) {
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(text.uncoded().count(), 0u);
    return;
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->line(), first.line);
  EXPECT_EQ(found->column(), first.column);
  EXPECT_EQ(found->codePoint(), static_cast<std::uint32_t>(uncodedFor(first.letter)));
  EXPECT_EQ(found->reason(), UnencodableCharacter::Reason::NotInCodePage);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EditedTextFirstUncoded,
    testing::Values(FirstCase{"None", "ab\r\ncd", 0, 0, 'a'}, FirstCase{"AtTheStart", "#xab", 1, 1, 'x'},
                    FirstCase{"AfterTwoByteCharacters", "ab\r\n\x82\xa0\x93\xfa" "c#x", 2, 4, 'x'},
                    FirstCase{"AfterKeptBytes", "\x82\r\n\xff\x82#y", 2, 3, 'y'},
                    FirstCase{"AfterLoneCrAndLf", "a\rb\nc#z", 1, 6, 'z'},
                    FirstCase{"AtTheStartOfALine", "ab\r\n\r\n#x", 3, 1, 'x'},
                    FirstCase{"FirstOfSeveral", "a\r\n\r\nbc#yd#x\r\n#z", 3, 3, 'y'},
                    FirstCase{"OnTheLastOfManyLines", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x82\xa0#x", 9, 2, 'x'}),
    [](const testing::TestParamInfo<FirstCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

struct ApartCase {
  const char* name;
  std::string text;
  TextPoint from;
  TextPoint to;
  TextSpan inserted;
  std::size_t lines;  // after the edit
};

void PrintTo(const ApartCase& edit, std::ostream* out) { *out << edit.name; }

class EditedTextCrAndLf : public testing::TestWithParam<ApartCase> {};

// A lone CR and a lone LF that an edit brings side by side, with a seam or a
// character without a code between them, stay two bytes of their line, not
// a line break; undoing and redoing the edit give back the lines of each.
TEST_P(EditedTextCrAndLf, BroughtTogetherPartedStayInTheirLine) {
  const ApartCase& edit = GetParam();
  EditedText text = textOf(edit.text);
  const std::size_t linesBefore = text.bytes().lineCount();
  const Edit done = text.replace(edit.from, edit.to, edit.inserted);
  EXPECT_EQ(text.bytes().lineCount(), edit.lines);
  text.undo(done);
  EXPECT_EQ(text.bytes().lineCount(), linesBefore);
  text.redo(done);
  EXPECT_EQ(text.bytes().lineCount(), edit.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedTextCrAndLf,
    testing::Values(ApartCase{"ByteBetweenErasedWithASeam", "a\rb\nc", {2, 0}, {3, 0}, {"", {}, {0}}, 1},
                    ApartCase{"ByteBetweenErasedWithoutASeam", "a\rb\nc", {2, 0}, {3, 0}, {}, 2},
                    ApartCase{"ByteBetweenReplacedByAnUncodedCharacter", "a\rb\nc", {2, 0}, {3, 0},
                              spanOf("#x"), 1},
                    ApartCase{"UncodedCharacterBetweenErasedWithASeam", "a\r#x\nc", {2, 0}, {2, 1},
                              {"", {}, {0}}, 1},
                    ApartCase{"UncodedCharacterBetweenErasedWithoutASeam", "a\r#x\nc", {2, 0}, {2, 1}, {}, 2},
                    ApartCase{"ByteWrittenBetweenAPartedPair", "a\r#x\nc", {2, 1}, {2, 1}, spanOf("z"), 1},
                    ApartCase{"ItsCrErased", "a\r#x\nc\r\n", {1, 0}, {2, 0}, {}, 2}),
    [](const testing::TestParamInfo<ApartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
