// The layout cache cuts a long line into pieces only as far as it is asked,
// and where it cuts stays where a cut of the whole line puts them; the
// scroll model gives a long line a range without cutting it to its end.
#include <gtest/gtest.h>

#include <QFont>
#include <ostream>
#include <string>
#include <vector>

#include "text_model/chunked_text.h"
#include "text_model/edited_text.h"
#include "text_view/layout_cache.h"
#include "text_view/scroll_model.h"

namespace sorv {

void PrintTo(const TextPoint& point, std::ostream* out) { *out << "{" << point.byte << ", " << point.uncoded << "}"; }

namespace {

EditedText textOf(const std::string& bytes) {
  ChunkedText chunked;
  chunked.append(bytes);
  return EditedText(std::move(chunked));
}

std::vector<TextPoint> bytesAt(std::initializer_list<std::size_t> bytes) {
  std::vector<TextPoint> points;
  for (const std::size_t byte : bytes) points.push_back({byte, 0});
  return points;
}

// Pieces of at most 8 items, a place to end one looked for among the 4 items
// before the bound, with 2 items after it to judge by.
constexpr LayoutCache::PieceBounds kTiny{8, 4, 2};

TEST(LayoutCache, ALongLineIsCutAsFarAsAskedAndWhereAWholeCutPutsThePieces) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<TextPoint> starts;  // worked out by hand from the bounds above
  } cases[] = {
      // Items 0-4 "abcde", a space, "fghij"...: each bound (item 8 on) falls
      // in a word, so a piece starts at the word before it.
      {"words", "abcde fghij klmno pqrst uvwxy", bytesAt({0, 6, 12, 18, 24})},
      // No place to break: cut at the bound, every 8 items.
      {"one word", "abcdefghijklmnopqrst", bytesAt({0, 8, 16})},
      // Nine items: the last piece is one over the bound, cut at it.
      {"one over the bound", "abcdefghi", bytesAt({0, 8})},
      // あいうえおかきく。けこさ, two bytes each: the bound falls before 。,
      // which no row may start with, so the piece starts at く (item 7).
      {"closing mark", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x81\x42\x82\xAF\x82\xB1\x82\xB3",
       bytesAt({0, 14})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditedText text = textOf(c.bytes);
    LayoutCache cache(text, kTiny);
    // Asked for the first piece, it finds where it ends and no further.
    const std::vector<TextPoint> first = cache.pieceStarts(0, 0);
    ASSERT_EQ(first.size(), std::min<std::size_t>(2, c.starts.size()));
    EXPECT_TRUE(c.starts.size() <= 2 || !cache.piecesAllFound(0));
    // Asked on a piece at a time, each answer begins as the whole cut does.
    for (std::size_t piece = 1; piece < c.starts.size(); ++piece) {
      const std::vector<TextPoint> found = cache.pieceStarts(0, piece);
      ASSERT_LE(found.size(), c.starts.size());
      EXPECT_EQ(found, std::vector<TextPoint>(c.starts.begin(), c.starts.begin() + static_cast<long>(found.size())));
    }
    EXPECT_EQ(cache.pieceStarts(0), c.starts);
    EXPECT_TRUE(cache.piecesAllFound(0));
    // Asked for the whole line at once, the same.
    LayoutCache whole(text, kTiny);
    EXPECT_EQ(whole.pieceStarts(0), c.starts);
    // And the piece holding a place is found by cutting up to it.
    LayoutCache lazy(text, kTiny);
    const TextPoint last = c.starts.back();
    const std::pair<std::size_t, std::size_t> lastPiece(0, c.starts.size() - 1);
    EXPECT_EQ(lazy.pieceOf(last), lastPiece);
  }
}

// A line of 4 MiB of ASCII words, in a cache laying out 400 pixels across and
// a scroll model of 20 rows of 50 bytes.
struct LongLine {
  EditedText text;
  LayoutCache cache{text};
  ScrollModel scroll{text, cache};
  static std::string bytes() {
    std::string line;
    while (line.size() < (std::size_t{4} << 20)) line += "lorem ipsum dolor sit amet ";
    return line;
  }
  LongLine() : text(textOf(bytes())) {
    cache.setFont(QFont());
    cache.setLineWidth(400);
    scroll.setViewport(20, 50);
    scroll.update();
  }
};

TEST(ScrollModel, ALongLineHasARangeAndItsFirstPageWithoutBeingCutToItsEnd) {
  LongLine shown;
  EXPECT_GT(shown.scroll.maximum(), 1000);
  // The first page: its value, its rows.
  EXPECT_EQ(shown.scroll.valueOf({}), 0);
  LayoutCache::Row row = shown.cache.rowOf({});
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(shown.cache.nextRow(row));
  EXPECT_FALSE(shown.cache.piecesAllFound(0));
  EXPECT_LT(shown.cache.piecesFound(0), 40U);
}

TEST(ScrollModel, TheThumbReachesTheMiddleAndTheLastPageOfALongLine) {
  LongLine shown;
  const std::size_t size = shown.text.bytes().size();
  const TextPoint middle = shown.scroll.placeAt(shown.scroll.maximum() / 2);
  EXPECT_NEAR(static_cast<double>(middle.byte), static_cast<double>(size) / 2, size / 100.0);
  // At the end of its range: the page whose last row is the line's last.
  const TextPoint last = shown.scroll.placeAt(shown.scroll.maximum());
  EXPECT_EQ(last, shown.scroll.lastPageTop());
  EXPECT_TRUE(shown.cache.piecesAllFound(0));
  LayoutCache::Row row = shown.cache.rowOf(last);
  EXPECT_EQ(shown.cache.rowStart(row), last);
  int rowsBelow = 0;
  while (shown.cache.nextRow(row)) ++rowsBelow;
  EXPECT_EQ(rowsBelow, 19);
  // A place below it is moved up to it; one above stays.
  EXPECT_EQ(shown.scroll.clampTop({size - 10, 0}), last);
  EXPECT_EQ(shown.scroll.clampTop(middle), middle);
  EXPECT_EQ(shown.scroll.valueOf(last), shown.scroll.maximum());
  EXPECT_LT(shown.scroll.valueOf(middle), shown.scroll.maximum());
}

}  // namespace
}  // namespace sorv
