#include "text_model/unit_index.h"

#include <gtest/gtest.h>

#include <string>

#include "text_notation.h"

namespace sorv {
namespace {

// Where reading starts afresh (a seam, a byte held kept) the bytes either
// side are counted as the screen shows them, never as one character.
TEST(UnitIndex, CountsItemsEitherSideOfWhereReadingStartsAfresh) {
  const struct {
    const char* notation;
    std::size_t units;
    std::size_t lastItem;  // the byte of the last item
  } cases[] = {
      {"\x81|@", 2, 1},     // 81 40 alone is an ideographic space
      {"x^\xfc@", 3, 2},    // FC 40 alone is a character
      {"^\x82\xa0", 2, 1},  // 82 A0 alone is "あ"
  };
  for (const auto& c : cases) {
    const EditedText text = textOf(c.notation);
    UnitIndex units(text);
    EXPECT_EQ(units.size(), c.units) << c.notation;
    EXPECT_EQ(units.pointAt(c.units - 1), (TextPoint{c.lastItem, 0})) << c.notation;
    EXPECT_EQ(units.offsetOf({c.lastItem, 0}), c.units - 1) << c.notation;
  }
}

// Characters without a code are counted in their own units (two for one
// past the BMP), and a place names which of those at one byte it stands
// after.
TEST(UnitIndex, CountsCharactersWithoutACode) {
  EditedText text;
  text.replace({}, {}, TextSpan{"ab\r\ncd", {{1, U'\u00E9'}, {6, U'\U00020B9F'}, {6, U'\u00F6'}}, {}});
  UnitIndex units(text);
  // a é b CRLF c d 𠮟(two units) ö
  EXPECT_EQ(units.size(), 9u);
  const struct {
    TextPoint point;
    std::size_t offset;
  } places[] = {{{0, 0}, 0}, {{1, 0}, 1}, {{1, 1}, 2}, {{2, 0}, 3}, {{4, 0}, 4},
                {{6, 0}, 6}, {{6, 1}, 8}, {{6, 2}, 9}};
  for (const auto& place : places) {
    EXPECT_EQ(units.offsetOf(place.point), place.offset) << place.offset;
    EXPECT_EQ(units.pointAt(place.offset), place.point) << place.offset;
  }
  EXPECT_EQ(units.offsetOf({3, 0}), 3u);  // inside the CR LF: at its start
  EXPECT_EQ(units.pointAt(7), (TextPoint{6, 0}));  // inside the pair: before it

  // Two bytes written before the é, and the é erased: the rest moves.
  text.replace({0, 0}, {0, 0}, TextSpan{"xy", {}, {}});
  units.replaced({0, 0}, {0, 0}, {2, 0});
  text.replace({3, 0}, {3, 1}, TextSpan{});
  units.replaced({3, 0}, {3, 1}, {3, 0});
  EXPECT_EQ(units.size(), 10u);
  EXPECT_EQ(units.offsetOf({8, 1}), 9u);
  EXPECT_EQ(units.pointAt(3), (TextPoint{3, 0}));
}

// Reading starts afresh at a character without a code, as the view shows
// the text: the bytes either side of one are never read as one character,
// however they would read together (82 A0 is あ, 93 FA is 日).
TEST(UnitIndex, ACharacterWithoutACodePartsTheBytesEitherSide) {
  for (const std::string parted : {"\x82\xA0", "\x93\xFA"}) {
    EditedText text;
    text.replace({}, {}, TextSpan{"a" + parted, {{2, U'\u00E9'}}, {}});
    UnitIndex units(text);
    // a, the lead byte kept, é, the second byte kept.
    EXPECT_EQ(units.size(), 4u);
    const struct {
      TextPoint point;
      std::size_t offset;
    } places[] = {{{1, 0}, 1}, {{2, 0}, 2}, {{2, 1}, 3}, {{3, 0}, 4}};
    for (const auto& place : places) {
      EXPECT_EQ(units.offsetOf(place.point), place.offset) << place.offset;
      EXPECT_EQ(units.pointAt(place.offset), place.point) << place.offset;
    }
  }
}

// Marks every kMarkBytes: edits in the middle of a long text counted once
// move the counts after them.
TEST(UnitIndex, EditsInALongTextMoveTheCountsAfterThem) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "\x82\xa0" "a\r\n";  // line k starts at 5k, unit 3k
  EditedText text;
  text.replace({}, {}, TextSpan{bytes, {}, {}});
  UnitIndex units(text);
  EXPECT_EQ(units.size(), 60000u);
  EXPECT_EQ(units.pointAt(30001), (TextPoint{50002, 0}));
  // A lone lead byte before the CR of line 10000, a kept byte of its own;
  // then a character without a code at the start of line 15000, now at 75001.
  text.replace({50003, 0}, {50003, 0}, TextSpan{"\x82", {}, {}});
  units.replaced({50003, 0}, {50003, 0}, {50004, 0});
  text.replace({75001, 0}, {75001, 0}, TextSpan{"", {{0, U'\u00E9'}}, {}});
  units.replaced({75001, 0}, {75001, 0}, {75001, 1});
  EXPECT_EQ(units.size(), 60002u);
  EXPECT_EQ(units.offsetOf({50003, 0}), 30002u);
  EXPECT_EQ(units.offsetOf({50004, 0}), 30003u);
  EXPECT_EQ(units.pointAt(45001), (TextPoint{75001, 0}));
  EXPECT_EQ(units.offsetOf({75001, 1}), 45002u);
  EXPECT_EQ(units.pointAt(60001), (TextPoint{99999, 0}));  // the last line break
  EXPECT_EQ(units.pointAt(60002), (TextPoint{100001, 0}));
}

}  // namespace
}  // namespace sorv
