#include "text_model/text_document.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "text_notation.h"

namespace sorv {
namespace {

std::string placeOf(TextPoint at) {
  return std::to_string(at.byte) + (at.uncoded > 0 ? "." + std::to_string(at.uncoded) : "");
}

// What a watcher is told, with the text as it stands when told.
class Recorder : public TextWatcher {
 public:
  explicit Recorder(const TextDocument& document) : document_(document) {}
  void aboutToChange(TextPoint from, TextPoint to) override {
    told.push_back("about " + placeOf(from) + "-" + placeOf(to) + " of " + notationOf(document_.text()));
  }
  void changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) override {
    told.push_back("changed " + placeOf(from) + "-" + placeOf(erasedTo) + " now -" + placeOf(insertedTo) + " to " +
                   notationOf(document_.text()));
  }
  std::vector<std::string> told;

 private:
  const TextDocument& document_;
};

TEST(TextDocument, TellsItsWatchersBeforeAndAfterEveryChange) {
  TextDocument document;
  Recorder recorder(document);
  document.addWatcher(&recorder);
  document.load(textOf("ab"));
  EXPECT_EQ(document.write({1, 0}, {2, 0}, spanOf("xyz")), (TextPoint{4, 0}));
  EXPECT_EQ(document.undo(), (TextPoint{2, 0}));
  EXPECT_EQ(document.redo(), (TextPoint{4, 0}));
  {
    const EditGroup group = document.group();
    document.write({0, 0}, {0, 0}, spanOf("#a"));
    document.write({4, 0}, {4, 0}, spanOf("!"));
  }
  EXPECT_EQ(document.undo(), (TextPoint{0, 0}));  // where its first edit, taken back last, was
  EXPECT_EQ(document.undo(), (TextPoint{2, 0}));
  EXPECT_EQ(document.undo(), std::nullopt);
  document.removeWatcher(&recorder);
  document.write({0, 0}, {0, 0}, spanOf("q"));
  EXPECT_EQ(recorder.told, (std::vector<std::string>{
                               "about 0-0 of ",
                               "changed 0-0 now -2 to ab",
                               "about 1-2 of ab",
                               "changed 1-2 now -4 to axyz",
                               "about 1-4 of axyz",
                               "changed 1-4 now -2 to ab",
                               "about 1-2 of ab",
                               "changed 1-2 now -4 to axyz",
                               "about 0-0 of axyz",
                               "changed 0-0 now -0.1 to #aaxyz",
                               "about 4-4 of #aaxyz",
                               "changed 4-4 now -5 to #aaxyz!",
                               // A step of several edits, told as a change of all of it.
                               "about 0-5 of #aaxyz!",
                               "changed 0-5 now -4 to axyz",
                               "about 1-4 of axyz",
                               "changed 1-4 now -2 to ab",
                           }));
}

struct WriteCase {
  const char* name;
  const char* text;
  TextPoint from;
  TextPoint to;
  const char* written;
  const char* after;  // the text after the write, seams and bytes held kept shown
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class TextDocumentWrite : public testing::TestWithParam<WriteCase> {};

// The items either side of a write read as they did: a seam parts what
// would read together, and a byte that would read otherwise alone stays
// held kept; undo gives back the text as it was, seams and all.
TEST_P(TextDocumentWrite, KeepsTheItemsEitherSideAsTheyRead) {
  const WriteCase& c = GetParam();
  TextDocument document;
  document.load(textOf(c.text));
  const std::string before = notationOf(document.text());
  document.write(c.from, c.to, spanOf(c.written));
  EXPECT_EQ(notationOf(document.text()), c.after);
  document.checkInvariants();
  document.undo();
  EXPECT_EQ(notationOf(document.text()), before);
  document.redo();
  EXPECT_EQ(notationOf(document.text()), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, TextDocumentWrite,
    testing::Values(WriteCase{"OrdinaryCharacters", "ab", {1, 0}, {1, 0}, "x", "axb"},
                    WriteCase{"KeptLeadByteMeetsATrailByte", "\x82 \xa0", {1, 0}, {2, 0}, "", "\x82|\xa0"},
                    WriteCase{"TypedTrailByteAfterAKeptLeadByte", "\x82", {1, 0}, {1, 0}, "A", "\x82|A"},
                    WriteCase{"TypedLeadByteBeforeATrailByte", "A", {0, 0}, {0, 0}, "\x82", "\x82|A"},
                    WriteCase{"LoneCrMeetsLoneLf", "\rx\n", {1, 0}, {2, 0}, "", "\r|\n"},
                    WriteCase{"CrLfBesideALoneLf", "\r\nx\n", {2, 0}, {3, 0}, "", "\r\n\n"},
                    WriteCase{"CharacterWithoutACodeBetweenLeadAndTrail", "\x82 \xa0", {1, 0}, {2, 0}, "#a",
                              "\x82#a\xa0"},
                    WriteCase{"SecondByteOfAnUnassignedPairPartedFromTheFirst", "\x85\x40", {1, 0}, {1, 0}, "1",
                              "\x85" "1^\x40"},
                    WriteCase{"UnassignedPairErasedBeforeItsSecondByte", "\x85\x40", {0, 0}, {1, 0}, "",
                              "^\x40"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(TextDocument, RefusesAPlaceOutsideTheTextTellingNoneAndChangingNothing) {
  TextDocument document;
  document.load(textOf("ab#a"));
  Recorder recorder(document);
  document.addWatcher(&recorder);
  for (const auto& [from, to] : {std::pair<TextPoint, TextPoint>{{0, 0}, {3, 0}}, {{2, 0}, {1, 0}},
                                 {{2, 2}, {2, 2}}, {{0, 1}, {1, 0}}}) {
    EXPECT_THROW(document.write(from, to, spanOf("x")), std::out_of_range) << placeOf(from) << "-" << placeOf(to);
  }
  EXPECT_EQ(notationOf(document.text()), "ab#a");
  EXPECT_TRUE(recorder.told.empty());
  EXPECT_FALSE(document.canUndo());
}

// A run of Backspaces or of Deletes, one step of several edits, is told as
// the one stretch it erased, undone and redone, not as the whole text.
struct RunCase {
  const char* name;
  std::string text;
  std::vector<std::pair<TextPoint, TextPoint>> erased;  // in order, each over the text the one before left
  EditHistory::Kind kind;
  std::vector<std::string> told;  // by the undo, then the redo
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

class TextDocumentRun : public testing::TestWithParam<RunCase> {};

TEST_P(TextDocumentRun, IsToldAsTheStretchItErased) {
  const RunCase& run = GetParam();
  TextDocument document;
  document.load(textOf(run.text));
  for (const auto& [from, to] : run.erased) document.write(from, to, {}, run.kind, to);
  Recorder recorder(document);
  document.addWatcher(&recorder);
  ASSERT_TRUE(document.undo().has_value());
  ASSERT_TRUE(document.redo().has_value());
  document.removeWatcher(&recorder);
  EXPECT_EQ(recorder.told, run.told);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TextDocumentRun,
    testing::Values(
        RunCase{"Backspaces",
                "xa#ybc\r\nd",
                {{{4, 0}, {6, 0}}, {{3, 0}, {4, 0}}, {{2, 1}, {3, 0}}, {{2, 0}, {2, 1}}},
                EditHistory::Kind::Backspaced,
                {"about 2-2 of xad", "changed 2-2 now -6 to xa#ybc\r\nd", "about 2-6 of xa#ybc\r\nd",
                 "changed 2-6 now -2 to xad"}},
        RunCase{"Deletes",
                "xa#ybc\r\nd",
                {{{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}, {{1, 0}, {2, 0}}},
                EditHistory::Kind::Deleted,
                {"about 1-1 of xc\r\nd", "changed 1-1 now -3 to xa#ybc\r\nd", "about 1-3 of xa#ybc\r\nd",
                 "changed 1-3 now -1 to xc\r\nd"}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The caret an undo gives back is where the user had it before the step,
// for a run of typing as one step.
TEST(TextDocument, UndoGivesBackTheCaretOfBeforeTheStep) {
  TextDocument document;
  document.load(textOf("abc"));
  document.write({3, 0}, {3, 0}, spanOf("x"), EditHistory::Kind::Typed, TextPoint{1, 0});
  document.write({4, 0}, {4, 0}, spanOf("y"), EditHistory::Kind::Typed, TextPoint{4, 0});
  EXPECT_EQ(document.undo(), (TextPoint{1, 0}));
  EXPECT_EQ(notationOf(document.text()), "abc");
  EXPECT_EQ(document.redo(), (TextPoint{5, 0}));
  EXPECT_EQ(notationOf(document.text()), "abcxy");
}

}  // namespace
}  // namespace sorv
