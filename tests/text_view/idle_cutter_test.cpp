// The long lines are cut in idle time where the cache would cut them when
// asked, each of them, a slice at a time; and the view sets the cutting going
// after a load and after an edit that leaves a line uncut.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "text_model/chunked_text.h"
#include "text_model/edited_text.h"
#include "text_view/idle_cutter.h"
#include "text_view/layout_cache.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// Pieces of at most 8 items, a place to end one looked for among the 4 items
// before the bound, with 2 items after it to judge by.
constexpr LayoutCache::PieceBounds kTiny{8, 4, 2};

EditedText textOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += (bytes.empty() ? "" : "\r\n") + line;
  ChunkedText chunked;
  chunked.append(bytes);
  return EditedText(std::move(chunked));
}

std::vector<TextPoint> bytesAt(std::initializer_list<std::size_t> bytes) {
  std::vector<TextPoint> points;
  for (const std::size_t byte : bytes) points.push_back({byte, 0});
  return points;
}

// Runs the event loop until `cutter` says it has cut all it was to.
bool cutsToTheEnd(IdleCutter& cutter, std::size_t from) {
  QSignalSpy finished(&cutter, &IdleCutter::finished);
  cutter.restart(from);
  return finished.wait(60'000);
}

TEST(IdleCutter, CutsEveryLongLineWhereTheCacheCutsWhenAsked) {
  // Each bound falls in a word, so a piece starts at the word before it.
  const std::string words = "abcde fghij klmno pqrst uvwxy";
  const std::vector<TextPoint> wordCuts = bytesAt({0, 6, 12, 18, 24});
  // No place to break: cut at the bound.
  const std::string word = "abcdefghijklmnopqrst";
  const std::vector<TextPoint> wordCut = bytesAt({0, 8, 16});
  const std::vector<TextPoint> whole = bytesAt({0});
  std::vector<std::string> manyShort(3000, "ab");
  manyShort.push_back(word);
  std::vector<std::vector<TextPoint>> manyShortCuts(3000, whole);
  manyShortCuts.push_back(wordCut);
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::size_t from;  // the line the cutting starts at
    std::vector<std::vector<TextPoint>> cuts;  // worked out by hand from the bounds above
  } cases[] = {
      {"one long line", {words}, 0, {wordCuts}},
      {"long lines among short ones", {"ab", words, "cd", word, "ef"}, 0, {whole, wordCuts, whole, wordCut, whole}},
      // What lies before the start is cut after the end is reached.
      {"started past a long line", {"ab", words, "cd", word, "ef"}, 2, {whole, wordCuts, whole, wordCut, whole}},
      {"started on the last line", {words, "ab"}, 1, {wordCuts, whole}},
      // More short lines than a search passes between two looks at the clock.
      {"a long line after thousands of short ones", manyShort, 0, manyShortCuts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditedText text = textOf(c.lines);
    LayoutCache cache(text, kTiny);
    IdleCutter cutter(text, cache);
    ASSERT_TRUE(cutsToTheEnd(cutter, c.from));
    EXPECT_FALSE(cutter.running());
    for (std::size_t line = 0; line < c.lines.size(); ++line) {
      SCOPED_TRACE("line " + std::to_string(line));
      ASSERT_TRUE(cache.piecesAllFound(line));
      EXPECT_EQ(cache.pieceStarts(line), c.cuts[line]);
    }
  }
}

TEST(IdleCutter, CutsALineLongOnlyByItsCharactersWithoutACode) {
  // Lines of two bytes each; the sixth holds ten characters without a code
  // as well, twelve items, more than a piece holds.
  EditedText text = textOf({"ab", "cd", "ab", "cd", "ab", "ef", "gh", "ij"});
  text.replace({21, 0}, {21, 0}, TextSpan{"", std::vector<UncodedCharacter>(10, {0, U'\U0001F600'}), {}});
  LayoutCache cache(text, kTiny);
  ASSERT_FALSE(cache.piecesAllFound(5));
  IdleCutter cutter(text, cache);
  ASSERT_TRUE(cutsToTheEnd(cutter, 0));
  EXPECT_TRUE(cache.piecesAllFound(5));
  EXPECT_GT(cache.piecesFound(5), 1U);
}

TEST(IdleCutter, ASliceWhoseTimeIsUpCutsOnePiece) {
  const EditedText text = textOf({"abcdefghijklmnopqrstuvwxyz"});  // cut at 8, 16, 24
  LayoutCache cache(text, kTiny);
  IdleCutter cutter(text, cache);
  cutter.restart();
  cutter.stop();
  for (std::size_t found = 2; found <= 4; ++found) {
    SCOPED_TRACE(found);
    const bool done = cutter.cutFor(std::chrono::nanoseconds(0));
    EXPECT_EQ(cache.piecesFound(0), found);
    EXPECT_EQ(cache.piecesAllFound(0), found == 4);
    EXPECT_FALSE(done && found < 4);
  }
  EXPECT_TRUE(cutter.cutFor(std::chrono::nanoseconds(0)));
}

TEST(IdleCutter, CutsNoMoreLongLinesThanHalfThoseTheCacheKeeps) {
  // So that the lines the user goes to afterwards are not forgotten for them.
  const std::vector<std::string> lines(IdleCutter::kMostLines + 2, "abcdefghij");
  const EditedText text = textOf(lines);
  LayoutCache cache(text, kTiny);
  IdleCutter cutter(text, cache);
  ASSERT_TRUE(cutsToTheEnd(cutter, 0));
  EXPECT_TRUE(cache.piecesAllFound(IdleCutter::kMostLines - 1));
  EXPECT_FALSE(cache.piecesAllFound(IdleCutter::kMostLines));
  EXPECT_EQ(cache.piecesFound(IdleCutter::kMostLines + 1), 0U);
}

// A line of `bytes` ASCII words, long enough for many pieces.
std::string longLine(std::size_t bytes) {
  std::string line;
  while (line.size() < bytes) line += "lorem ipsum dolor sit amet ";
  return line;
}

// Runs the event loop until the view's cutting says it has finished.
bool viewCutsToTheEnd(TextView& view) {
  QSignalSpy finished(&view.idleCutter(), &IdleCutter::finished);
  return view.idleCutter().running() && finished.wait(60'000);
}

TEST(TextViewIdleCutting, ALoadAndAnEditThatLeavesLinesUncutAreCutInIdleTime) {
  TextView view;
  view.resize(400, 300);
  view.setCp932Text("short\r\n" + longLine(1 << 20) + "\r\nend");
  ASSERT_TRUE(viewCutsToTheEnd(view));
  EXPECT_TRUE(view.layoutCache().piecesAllFound(1));

  // An edit that joins two lines leaves every line uncut.
  view.setSelection({5, 0}, {7, 0});
  view.writeText({5, 0}, {7, 0}, QString());
  ASSERT_TRUE(viewCutsToTheEnd(view));
  EXPECT_TRUE(view.layoutCache().piecesAllFound(0));

  // A new load while cutting the old text: the new text's lines are cut.
  view.setCp932Text(longLine(1 << 20));
  view.setCp932Text("a\r\nb\r\n" + longLine(1 << 19));
  ASSERT_TRUE(viewCutsToTheEnd(view));
  EXPECT_TRUE(view.layoutCache().piecesAllFound(2));
}

TEST(TextViewIdleCutting, AnEditThatLeavesEveryLineCutStartsNoCutting) {
  TextView view;
  view.resize(400, 300);
  view.setCp932Text("short\r\n" + longLine(1 << 18));
  ASSERT_TRUE(viewCutsToTheEnd(view));
  view.writeText({2, 0}, {2, 0}, QStringLiteral("x"));
  EXPECT_FALSE(view.idleCutter().running());
}

}  // namespace
}  // namespace sorv
