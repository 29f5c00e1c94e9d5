#include "text_model/item_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "text_notation.h"

namespace sorv {
namespace {

// An item as the cases write it: its kind, what it shows as (a code point in
// hex, or the byte for a kept one), and its start and end, each a byte
// offset, with ".n" where characters without a code stand before it there.
std::string described(const TextItem& item) {
  const auto place = [](TextPoint at) {
    return std::to_string(at.byte) + (at.uncoded > 0 ? "." + std::to_string(at.uncoded) : "");
  };
  char shown[16];
  std::string kind;
  switch (item.kind) {
    case TextItem::Kind::Character:
      kind = "char";
      std::snprintf(shown, sizeof shown, " %04x", static_cast<unsigned>(item.codePoint));
      break;
    case TextItem::Kind::Uncoded:
      kind = "uncoded";
      std::snprintf(shown, sizeof shown, " %x", static_cast<unsigned>(item.codePoint));
      break;
    case TextItem::Kind::KeptByte:
      kind = "kept";
      std::snprintf(shown, sizeof shown, " %02x", static_cast<unsigned>(item.code) & 0xFF);
      break;
    case TextItem::Kind::LoneBreak:
      kind = "lone";
      std::snprintf(shown, sizeof shown, " %02x", static_cast<unsigned>(item.code) & 0xFF);
      break;
    case TextItem::Kind::LineBreak:
      kind = "break";
      shown[0] = '\0';
      break;
  }
  return kind + shown + " " + place(item.start) + "-" + place(item.end);
}

struct ItemCase {
  const char* name;
  const char* text;  // in the notation of text_notation.h
  std::vector<std::string> items;
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class ItemReading : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemReading, ForwardFromTheStart) {
  const EditedText text = textOf(GetParam().text);
  ItemReader reader(text, {});
  std::vector<std::string> items;
  while (const auto item = reader.next()) items.push_back(described(*item));
  EXPECT_EQ(items, GetParam().items);
  EXPECT_EQ(reader.position(), (TextPoint{text.bytes().size(), text.uncodedAt(text.bytes().size())}));
}

TEST_P(ItemReading, BackwardFromTheEnd) {
  const EditedText text = textOf(GetParam().text);
  ItemReader reader(text, {text.bytes().size(), text.uncodedAt(text.bytes().size())});
  std::vector<std::string> items;
  while (const auto item = reader.previous()) items.insert(items.begin(), described(*item));
  EXPECT_EQ(items, GetParam().items);
  EXPECT_EQ(reader.position(), TextPoint{});
}

// Each item read alone, from a reader made where it starts or where it ends,
// as the caret's single steps read them.
TEST_P(ItemReading, OneStepFromEachItemsEnds) {
  const EditedText text = textOf(GetParam().text);
  ItemReader walk(text, {});
  std::size_t index = 0;
  while (const auto item = walk.next()) {
    ASSERT_LT(index, GetParam().items.size());
    const auto after = itemAfter(text, item->start);
    const auto before = itemBefore(text, item->end);
    ASSERT_TRUE(after && before);
    EXPECT_EQ(described(*after), GetParam().items[index]);
    EXPECT_EQ(described(*before), GetParam().items[index]);
    EXPECT_EQ(itemStart(text, item->start), item->start);
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ItemReading,
    testing::Values(
        ItemCase{"Empty", "", {}},
        ItemCase{"OneAndTwoByteCharacters", "a\x82\xa0\xb1", {"char 0061 0-1", "char 3042 1-3", "char ff71 3-4"}},
        ItemCase{"LineBreakAndLoneCrAndLf", "\r\n\n\r", {"break 0-2", "lone 0a 2-3", "lone 0d 3-4"}},
        ItemCase{"CrAndLfPartedByASeam", "\r|\n", {"lone 0d 0-1", "lone 0a 1-2"}},
        ItemCase{"PairTheCodePageLeavesUnassigned", "\x85\x40" "a", {"kept 85 0-1", "kept 40 1-2", "char 0061 2-3"}},
        ItemCase{"LeadByteWithoutItsTrailByte", "\x82\r\n\x82", {"kept 82 0-1", "break 1-3", "kept 82 3-4"}},
        ItemCase{"LeadAndTrailPartedByASeam", "\x82|\xa0", {"kept 82 0-1", "char f8f0 1-2"}},
        ItemCase{"ByteHeldKept", "a^\x41\x82^\xa0", {"char 0061 0-1", "kept 41 1-2", "kept 82 2-3", "kept a0 3-4"}},
        ItemCase{"ByteHeldKeptBeforeALeadByte", "^\x82\x82\xa0", {"kept 82 0-1", "char 3042 1-3"}},
        ItemCase{"CharactersWithoutACode",
                 "#aa#b#c\x82\xa0#d",
                 {"uncoded 1f600 0-0.1", "char 0061 0.1-1", "uncoded 1f601 1-1.1", "uncoded 1f602 1.1-1.2",
                  "char 3042 1.2-3", "uncoded 1f603 3-3.1"}},
        ItemCase{"RunOfLeadBytesPairsFromItsStart",
                 "\x82\x82\x82\xa0\x82",
                 {"char ff42 0-2", "char 3042 2-4", "kept 82 4-5"}}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  const char* text;
  TextPoint at;
  TextPoint start;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class ItemStarts : public testing::TestWithParam<StartCase> {};

TEST_P(ItemStarts, APlaceInsideAnItemReadsFromItsStart) {
  const EditedText text = textOf(GetParam().text);
  EXPECT_EQ(itemStart(text, GetParam().at), GetParam().start);
  EXPECT_EQ(ItemReader(text, GetParam().at).position(), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ItemStarts,
    testing::Values(StartCase{"TrailByte", "a\x82\xa0", {2, 0}, {1, 0}},
                    StartCase{"LfOfALineBreak", "a\r\nb", {2, 0}, {1, 0}},
                    StartCase{"SecondByteOfAnUnassignedPairStartsItsOwn", "\x85\x40", {1, 0}, {1, 0}},
                    StartCase{"TrailByteAfterCharactersWithoutACode", "#a#b\x82\xa0", {1, 0}, {0, 2}},
                    StartCase{"MoreCharactersWithoutACodeThanStand", "a#b", {1, 5}, {1, 1}},
                    StartCase{"PastTheEnd", "ab", {9, 0}, {2, 0}}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A line longer than a block: a character read across a block's end, and a
// reader turned back and forth in the middle.
TEST(ItemReaderLongLine, ReadsEveryCharacterAcrossBlocks) {
  std::string bytes = "a";
  for (int i = 0; i < 30000; ++i) bytes += "\x82\xa0";
  const EditedText text = textOf(bytes);
  ItemReader reader(text, {});
  ASSERT_EQ(described(*reader.next()), "char 0061 0-1");
  std::size_t at = 1;
  while (const auto item = reader.next()) {
    ASSERT_EQ(described(*item), "char 3042 " + std::to_string(at) + "-" + std::to_string(at + 2));
    at += 2;
  }
  EXPECT_EQ(at, bytes.size());
  ItemReader middle(text, {30001, 0});
  EXPECT_EQ(described(*middle.previous()), "char 3042 29999-30001");
  EXPECT_EQ(described(*middle.next()), "char 3042 29999-30001");
  EXPECT_EQ(described(*middle.next()), "char 3042 30001-30003");
}

// Pairs the code page leaves unassigned, one of which a block's end parts:
// each byte still a kept byte, never the second read afresh as a character.
TEST(ItemReaderLongLine, ReadsUnassignedPairsAcrossBlocks) {
  std::string bytes = "a";
  for (int i = 0; i < 30000; ++i) bytes += "\x85\x40";
  const EditedText text = textOf(bytes);
  ItemReader reader(text, {});
  ASSERT_EQ(described(*reader.next()), "char 0061 0-1");
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    const auto item = reader.next();
    ASSERT_TRUE(item);
    ASSERT_EQ(described(*item), std::string(at % 2 == 1 ? "kept 85 " : "kept 40 ") + std::to_string(at) + "-" +
                                    std::to_string(at + 1));
  }
  EXPECT_FALSE(reader.next());
}

// A pair the code page leaves unassigned whose second byte is a lead byte,
// ending where a block does, before a character: the pair is two kept
// bytes, the character whole.
TEST(ItemReaderLongLine, ReadsAPairEndingInALeadByteAtABlocksEnd) {
  std::string bytes = "ab";
  for (int i = 0; i < 10000; ++i) bytes += "\x85\x93\x93\xfa";  // <85> <93> 日
  const EditedText text = textOf(bytes);
  ItemReader reader(text, {});
  ASSERT_EQ(described(*reader.next()), "char 0061 0-1");
  ASSERT_EQ(described(*reader.next()), "char 0062 1-2");
  for (std::size_t at = 2; at < bytes.size(); at += 4) {
    for (const std::string& item : {"kept 85 " + std::to_string(at) + "-" + std::to_string(at + 1),
                                    "kept 93 " + std::to_string(at + 1) + "-" + std::to_string(at + 2),
                                    "char 65e5 " + std::to_string(at + 2) + "-" + std::to_string(at + 4)}) {
      const auto read = reader.next();
      ASSERT_TRUE(read);
      ASSERT_EQ(described(*read), item);
    }
  }
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// skip() steps over plain characters of a decoded block on its own; the
// starts it gives must be those next() gives, whatever stands in the text.
struct SkipCase {
  const char* name;
  const char* stretch;  // repeated until the text is longer than two blocks
};

void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.name; }

class ItemSkipping : public testing::TestWithParam<SkipCase> {};

std::vector<TextPoint> startsByNext(const EditedText& text, TextPoint from) {
  std::vector<TextPoint> starts;
  ItemReader reader(text, from);
  while (const auto item = reader.next()) starts.push_back(item->start);
  starts.push_back(reader.position());
  return starts;
}

std::vector<TextPoint> startsBySkip(const EditedText& text, TextPoint from) {
  std::vector<TextPoint> starts;
  ItemReader reader(text, from);
  while (const auto at = reader.skip()) starts.push_back(*at);
  starts.push_back(reader.position());
  return starts;
}

TEST_P(ItemSkipping, GivesTheStartsNextGives) {
  std::string notation;
  while (notation.size() < 40 * 1024) notation += GetParam().stretch;
  const EditedText text = textOf(notation, 4096);
  const std::size_t size = text.bytes().size();
  for (const std::size_t from : {std::size_t{0}, std::size_t{1}, size / 3, size / 2 + 1, size - 3}) {
    SCOPED_TRACE(from);
    const TextPoint at{from, 0};
    EXPECT_EQ(startsBySkip(text, at), startsByNext(text, at));
  }
}

// Blocks of any size read the same items, a block's end standing anywhere:
// inside a pair, between a CR and its LF, before a character without a code.
TEST_P(ItemSkipping, SmallBlocksReadTheSameItems) {
  const EditedText text = textOf(std::string(GetParam().stretch) + GetParam().stretch, 4096);
  std::vector<std::string> whole;
  for (ItemReader reader(text, {}); const auto item = reader.next();) whole.push_back(described(*item));
  for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE(blockBytes);
    std::vector<std::string> items;
    for (ItemReader reader(text, {}, blockBytes); const auto item = reader.next();) items.push_back(described(*item));
    EXPECT_EQ(items, whole);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ItemSkipping,
    testing::Values(SkipCase{"Ascii", "The quick fox, "},
                    SkipCase{"Kana", "\x82\xa0\x82\xa2\x83\x41"},
                    SkipCase{"AsciiAndKanaOddLength", "ab\x82\xa0" "c"},
                    SkipCase{"UnassignedPairs", "a\x85\x40\x82\xa0\x85\x93\x93\xfa"},
                    SkipCase{"KeptBytesAndBreaks", "\x82\r\nx\r\n\n\r\x80\xa0\xfd"},
                    SkipCase{"Seams", "\x82|\xa0" "b\r|\n\x82\xa0"},
                    SkipCase{"BytesHeldKept", "a^\x41\x82^\xa0^\x82\x82\xa0"},
                    SkipCase{"CharactersWithoutACode", "#aa#b#c\x82\xa0#d\x85\x40#e"},
                    SkipCase{"AllMixed", "x#a\x82\xa0|\x82\xa0 ^\x41\x85\x40\r\n\x82\x82\x82\xa0\x82#b\r|\nq"}),
    [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
