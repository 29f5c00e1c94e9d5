#include "text_model/edit_history.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_notation.h"

namespace sorv {
namespace {

using Kind = EditHistory::Kind;

// A text and its history, edited as the view edits them.
struct Editor {
  explicit Editor(const std::string& notation) : text(textOf(notation)) {}
  void edit(TextPoint from, TextPoint to, const std::string& inserted, Kind kind = Kind::Other) {
    history.record(text.replace(from, to, spanOf(inserted)), kind);
  }
  void type(TextPoint at, const std::string& inserted) { edit(at, at, inserted, Kind::Typed); }
  // What each undo leaves, until nothing is left to undo.
  std::vector<std::string> undoAll() {
    std::vector<std::string> texts;
    while (history.undo(text)) texts.push_back(notationOf(text));
    return texts;
  }
  EditedText text;
  EditHistory history;
};

struct Action {
  enum Type { Typed, Edited, BeginGroup, EndGroup, MarkClean } type;
  TextPoint from{};
  TextPoint to{};
  std::string inserted{};
};

struct StepsCase {
  const char* name;
  std::string text;
  std::vector<Action> actions;
  std::vector<std::string> afterEachUndo;
};

void PrintTo(const StepsCase& steps, std::ostream* out) { *out << steps.name; }

class EditHistorySteps : public testing::TestWithParam<StepsCase> {};

// Which edits one undo takes back together; each undo restores the text as
// it was before its step, and redo makes it again.
TEST_P(EditHistorySteps, UndoTakesBackOneStepAtATime) {
  const StepsCase& steps = GetParam();
  Editor editor(steps.text);
  for (const Action& action : steps.actions) {
    switch (action.type) {
      case Action::Typed: editor.type(action.from, action.inserted); break;
      case Action::Edited: editor.edit(action.from, action.to, action.inserted); break;
      case Action::BeginGroup: editor.history.beginGroup(); break;
      case Action::EndGroup: editor.history.endGroup(); break;
      case Action::MarkClean: editor.history.markClean(); break;
    }
  }
  const std::string edited = notationOf(editor.text);
  EXPECT_EQ(editor.undoAll(), steps.afterEachUndo);
  while (editor.history.redo(editor.text)) {
  }
  EXPECT_EQ(notationOf(editor.text), edited);
}

Action typed(std::size_t at, std::string text, std::size_t uncoded = 0) {
  return {Action::Typed, {at, uncoded}, {at, uncoded}, std::move(text)};
}
Action edited(TextPoint from, TextPoint to, std::string text) { return {Action::Edited, from, to, std::move(text)}; }

INSTANTIATE_TEST_SUITE_P(
    Runs, EditHistorySteps,
    testing::Values(
        StepsCase{"TypingAtTheAdvancingCaretIsOneStep",
                  "ab",
                  {typed(1, "x"), typed(2, "\x82\xa0"), typed(4, "#y"), typed(4, "z", 1)},
                  {"ab"}},
        StepsCase{"TypingElsewhereStartsAStep", "ab", {typed(1, "x"), typed(2, "y"), typed(0, "z")}, {"axyb", "ab"}},
        StepsCase{"TypingBeforeWhatWasTypedStartsAStep", "", {typed(0, "x"), typed(0, "y")}, {"x", ""}},
        StepsCase{"TypingAfterALineBreakStartsAStep",
                  "",
                  {typed(0, "a"), typed(1, "\r\n"), typed(3, "b"), typed(4, "c")},
                  {"a\r\n", "a", ""}},
        StepsCase{"TypingAfterAnOtherEditStartsAStep",
                  "ab",
                  {typed(2, "c"), edited({2, 0}, {3, 0}, ""), typed(2, "d")},
                  {"ab", "abc", "ab"}},
        StepsCase{"TypingAfterASaveStartsAStep",
                  "",
                  {typed(0, "a"), {Action::MarkClean}, typed(1, "b")},
                  {"a", ""}},
        StepsCase{"AGroupIsOneStep",
                  "abc#x",
                  {{Action::BeginGroup}, edited({1, 0}, {2, 0}, ""), edited({1, 0}, {1, 0}, "\r\nyz"),
                   {Action::EndGroup}, typed(5, "w")},
                  {"a\r\nyzc#x", "abc#x"}},
        StepsCase{"NestedGroupsAreOneStep",
                  "ab",
                  {{Action::BeginGroup}, typed(0, "x"), {Action::BeginGroup}, typed(1, "y"), {Action::EndGroup},
                   typed(2, "z"), {Action::EndGroup}},
                  {"ab"}},
        StepsCase{"AnEmptyGroupIsNoStep",
                  "ab",
                  {typed(0, "x"), {Action::BeginGroup}, {Action::EndGroup}, typed(1, "y")},
                  {"ab"}}),
    [](const testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

TEST(EditHistoryCaret, StandsAfterWhatTheStepRestoredOrMade) {
  Editor editor("abc#xd");
  editor.history.beginGroup();
  editor.edit({1, 0}, {3, 1}, "");
  editor.edit({1, 0}, {1, 0}, "#yZ");
  editor.history.endGroup();
  ASSERT_EQ(notationOf(editor.text), "a#yZd");
  EXPECT_EQ(editor.history.undo(editor.text), (TextPoint{3, 1}));
  EXPECT_EQ(notationOf(editor.text), "abc#xd");
  EXPECT_EQ(editor.history.redo(editor.text), (TextPoint{2, 0}));
  EXPECT_EQ(notationOf(editor.text), "a#yZd");
}

TEST(EditHistoryRedo, ANewEditDropsWhatWasUndone) {
  Editor editor("ab");
  editor.edit({0, 0}, {1, 0}, "");
  editor.edit({0, 0}, {0, 0}, "x");
  editor.history.undo(editor.text);
  editor.history.undo(editor.text);
  editor.edit({2, 0}, {2, 0}, "y");
  EXPECT_FALSE(editor.history.canRedo());
  EXPECT_FALSE(editor.history.redo(editor.text).has_value());
  EXPECT_EQ(editor.undoAll(), std::vector<std::string>{"ab"});
  EXPECT_FALSE(editor.history.undo(editor.text).has_value());
}

TEST(EditHistoryClean, UndoAndRedoReturnToTheSavedText) {
  Editor editor("ab");
  EXPECT_TRUE(editor.history.isClean());
  editor.type({2, 0}, "c");
  EXPECT_FALSE(editor.history.isClean());
  editor.history.markClean();
  EXPECT_TRUE(editor.history.isClean());
  editor.edit({0, 0}, {1, 0}, "");
  EXPECT_FALSE(editor.history.isClean());
  editor.history.undo(editor.text);
  EXPECT_TRUE(editor.history.isClean());
  editor.history.undo(editor.text);
  EXPECT_FALSE(editor.history.isClean());
  editor.history.redo(editor.text);
  EXPECT_TRUE(editor.history.isClean());
  // Undone past the save and edited otherwise: the saved text is no step of
  // the history any more.
  editor.history.undo(editor.text);
  editor.type({0, 0}, "z");
  EXPECT_FALSE(editor.history.isClean());
  editor.history.undo(editor.text);
  EXPECT_FALSE(editor.history.isClean());
  EXPECT_EQ(notationOf(editor.text), "ab");
}

// While a group is open its step is not whole: undo and redo wait for its end.
TEST(EditHistoryGroup, UndoWaitsForTheGroupToEnd) {
  Editor editor("ab");
  editor.type({2, 0}, "c");
  editor.history.beginGroup();
  editor.edit({0, 0}, {1, 0}, "");
  EXPECT_FALSE(editor.history.undo(editor.text).has_value());
  EXPECT_EQ(notationOf(editor.text), "bc");
  editor.history.endGroup();
  EXPECT_THROW(editor.history.endGroup(), std::logic_error);
  EXPECT_EQ(editor.undoAll(), (std::vector<std::string>{"abc", "ab"}));
}

// The text as units, for the plain reference: a byte is its value, a
// character without a code is 256 and up.
using Units = std::vector<std::uint32_t>;

Units unitsOf(const EditedText& text) {
  Units units;
  const std::string bytes = text.bytes().all();
  auto entry = text.uncoded().entries().begin();
  for (std::size_t pos = 0; pos <= bytes.size(); ++pos) {
    for (; entry != text.uncoded().entries().end() && entry->offset == pos; ++entry) {
      units.push_back(256 + static_cast<std::uint32_t>(entry->character));
    }
    if (pos < bytes.size()) units.push_back(static_cast<unsigned char>(bytes[pos]));
  }
  return units;
}

TextPoint pointOf(const Units& units, std::size_t index) {
  TextPoint point;
  for (std::size_t i = 0; i < index; ++i) {
    if (units[i] < 256) {
      ++point.byte;
      point.uncoded = 0;
    } else {
      ++point.uncoded;
    }
  }
  return point;
}

// Random edits, runs of typing, groups, undo, redo and saves, over chunks of
// a few bytes, against a plain history of whole texts: each undo and redo
// must give back the text unit for unit and put the caret where the
// reference says.
TEST(EditHistoryScript, RandomEditsUndoAndRedoAgreeWithThePlainHistory) {
  struct Step {
    Units after;
    std::size_t undoCaret;
    std::size_t redoCaret;
    bool typing;
  };
  std::mt19937 random(932);
  const std::string alphabet = "\r\n\r\na\x82\xa0##";
  for (std::size_t chunk : {2u, 3u, 7u}) {
    EditedText text(chunk);
    EditHistory history;
    Units start;
    std::vector<Step> steps;
    std::size_t done = 0;
    std::optional<std::size_t> clean = 0;
    std::size_t caret = 0;
    bool groupOpen = false;
    bool groupHasStep = false;
    int groupEditsLeft = 0;
    for (int round = 0; round < 3000; ++round) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", round " + std::to_string(round));
      Units units = unitsOf(text);
      const Units& current = done == 0 ? start : steps[done - 1].after;
      ASSERT_EQ(units, current);
      ASSERT_EQ(history.isClean(), clean == done);
      const unsigned choice = random() % 10;
      if (!groupOpen && choice < 2) {
        const std::optional<TextPoint> at = history.undo(text);
        ASSERT_EQ(at.has_value(), done > 0);
        if (at) {
          --done;
          ASSERT_EQ(*at, pointOf(unitsOf(text), steps[done].undoCaret));
          caret = steps[done].undoCaret;
        }
      } else if (!groupOpen && choice < 3) {
        const std::optional<TextPoint> at = history.redo(text);
        ASSERT_EQ(at.has_value(), done < steps.size());
        if (at) {
          ASSERT_EQ(*at, pointOf(unitsOf(text), steps[done].redoCaret));
          caret = steps[done].redoCaret;
          ++done;
        }
      } else if (!groupOpen && choice == 3) {
        history.markClean();
        clean = done;
      } else if (!groupOpen && choice == 4) {
        history.beginGroup();
        groupOpen = true;
        groupHasStep = false;
        groupEditsLeft = 1 + static_cast<int>(random() % 3);
      } else {
        // Half the edits are typing at the caret, the rest anywhere.
        const bool typing = random() % 2 == 0;
        std::size_t from = typing ? caret : random() % (units.size() + 1);
        std::size_t to = typing ? from : from + random() % (units.size() - from + 1);
        std::string inserted;
        const std::size_t length = random() % (typing ? 3 : 5);
        for (std::size_t i = 0; i < length; ++i) {
          const char c = alphabet[random() % alphabet.size()];
          inserted += c;
          if (c == '#') inserted += static_cast<char>('a' + random() % 3);
        }
        const TextSpan span = spanOf(inserted);
        history.record(text.replace(pointOf(units, from), pointOf(units, to), span),
                       typing ? EditHistory::Kind::Typed : EditHistory::Kind::Other);
        Units after = units;
        after.erase(after.begin() + static_cast<std::ptrdiff_t>(from), after.begin() + static_cast<std::ptrdiff_t>(to));
        Units put;
        for (std::size_t pos = 0, entry = 0; pos <= span.bytes.size(); ++pos) {
          for (; entry < span.uncoded.size() && span.uncoded[entry].offset == pos; ++entry) {
            put.push_back(256 + static_cast<std::uint32_t>(span.uncoded[entry].character));
          }
          if (pos < span.bytes.size()) put.push_back(static_cast<unsigned char>(span.bytes[pos]));
        }
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(from), put.begin(), put.end());
        caret = from + put.size();
        if (from == to && put.empty()) continue;  // no edit: no step
        const bool typed = typing && from == to && inserted.find_first_of("\r\n") == std::string::npos;
        const auto newStep = [&](bool isTyping) {
          steps.resize(done);
          if (clean && *clean > done) clean.reset();
          steps.push_back({after, to, caret, isTyping});
          ++done;
        };
        if (groupOpen) {
          if (groupHasStep) {
            steps[done - 1].after = after;
            steps[done - 1].redoCaret = caret;
          } else {
            newStep(false);
            groupHasStep = true;
          }
          if (--groupEditsLeft == 0) {
            history.endGroup();
            groupOpen = false;
          }
        } else if (typed && done > 0 && done == steps.size() && steps[done - 1].typing && clean != done &&
                   from == steps[done - 1].redoCaret) {
          steps[done - 1].after = after;
          steps[done - 1].redoCaret = caret;
        } else {
          newStep(typed);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorv
