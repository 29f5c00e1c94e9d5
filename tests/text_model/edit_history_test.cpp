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

// One thing done to the text, as the view does it: an edit with its kind
// and the caret where the user had it, an undo, a group's ends, a save.
struct Action {
  enum Type { Edited, Undo, BeginGroup, EndGroup, MarkClean } type;
  TextPoint from{};
  TextPoint to{};
  std::string inserted{};
  Kind kind = Kind::Other;
  TextPoint caret{};
};

// What one undo leaves: the text, and where it puts the caret.
struct Undone {
  std::string text;
  TextPoint caret;
  friend bool operator==(const Undone&, const Undone&) = default;
};

void PrintTo(const Undone& undone, std::ostream* out) {
  *out << '"' << undone.text << "\" caret " << undone.caret.byte << '+' << undone.caret.uncoded;
}

struct StepsCase {
  const char* name;
  std::string text;
  std::vector<Action> actions;
  // Written out by hand, one row an undo, until nothing is left to undo.
  std::vector<Undone> undos;
};

void PrintTo(const StepsCase& steps, std::ostream* out) { *out << steps.name; }

class EditHistorySteps : public testing::TestWithParam<StepsCase> {};

// Which edits one undo takes back together, and where each undo puts the
// caret; redo makes the text again.
TEST_P(EditHistorySteps, UndoTakesBackOneStepAtATime) {
  const StepsCase& steps = GetParam();
  Editor editor(steps.text);
  for (const Action& action : steps.actions) {
    switch (action.type) {
      case Action::Edited:
        editor.history.record(editor.text.replace(action.from, action.to, spanOf(action.inserted)), action.kind,
                              action.caret);
        break;
      case Action::Undo: editor.history.undo(editor.text); break;
      case Action::BeginGroup: editor.history.beginGroup(); break;
      case Action::EndGroup: editor.history.endGroup(); break;
      case Action::MarkClean: editor.history.markClean(); break;
    }
  }
  const std::string edited = notationOf(editor.text);
  std::vector<Undone> undos;
  while (const std::optional<TextPoint> caret = editor.history.undo(editor.text)) {
    undos.push_back({notationOf(editor.text), *caret});
  }
  EXPECT_EQ(undos, steps.undos);
  while (editor.history.redo(editor.text)) {
  }
  EXPECT_EQ(notationOf(editor.text), edited);
}

// Characters typed at `at`, the caret there.
Action typed(std::size_t at, std::string text, std::size_t uncoded = 0) {
  return {Action::Edited, {at, uncoded}, {at, uncoded}, std::move(text), Kind::Typed, {at, uncoded}};
}
// The item before the caret at `to` erased by Backspace.
Action backspace(TextPoint from, TextPoint to) { return {Action::Edited, from, to, {}, Kind::Backspaced, to}; }
Action backspace(std::size_t from, std::size_t to) { return backspace(TextPoint{from, 0}, TextPoint{to, 0}); }
// The item after the caret at `from` erased by Delete.
Action del(TextPoint from, TextPoint to) { return {Action::Edited, from, to, {}, Kind::Deleted, from}; }
Action del(std::size_t from, std::size_t to) { return del(TextPoint{from, 0}, TextPoint{to, 0}); }
// Any other edit (a paste, a selection erased), the caret at its end.
Action edited(TextPoint from, TextPoint to, std::string text) {
  return {Action::Edited, from, to, std::move(text), Kind::Other, to};
}
const Action kUndo{Action::Undo};
const Action kBegin{Action::BeginGroup};
const Action kEnd{Action::EndGroup};
const Action kSave{Action::MarkClean};

Undone undone(std::string text, std::size_t caret, std::size_t uncoded = 0) {
  return {std::move(text), {caret, uncoded}};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EditHistorySteps,
    testing::Values(
        // Typing.
        StepsCase{"TypingAtTheAdvancingCaretIsOneStep",
                  "ab",
                  {typed(1, "x"), typed(2, "\x82\xa0"), typed(4, "#y"), typed(4, "z", 1)},
                  {undone("ab", 1)}},
        StepsCase{"TypingElsewhereStartsAStep",
                  "ab",
                  {typed(1, "x"), typed(2, "y"), typed(0, "z")},
                  {undone("axyb", 0), undone("ab", 1)}},
        StepsCase{"TypingBeforeWhatWasTypedStartsAStep",
                  "",
                  {typed(0, "x"), typed(0, "y")},
                  {undone("x", 0), undone("", 0)}},
        StepsCase{"TypingAfterALineBreakStartsAStep",
                  "",
                  {typed(0, "a"), typed(1, "\r\n"), typed(3, "b"), typed(4, "c")},
                  {undone("a\r\n", 3), undone("a", 1), undone("", 0)}},
        StepsCase{"TypingAfterAnOtherEditStartsAStep",
                  "ab",
                  {typed(2, "c"), edited({2, 0}, {3, 0}, ""), typed(2, "d")},
                  {undone("ab", 2), undone("abc", 3), undone("ab", 2)}},
        StepsCase{"TypingAfterASaveStartsAStep", "", {typed(0, "a"), kSave, typed(1, "b")},
                  {undone("a", 1), undone("", 0)}},
        StepsCase{"TypingAfterAnUndoStartsAStep",
                  "",
                  {typed(0, "a"), edited({0, 0}, {0, 0}, "x"), kUndo, typed(1, "b")},
                  {undone("a", 1), undone("", 0)}},
        // Backspace: each erase ends where the one before it began.
        StepsCase{"ARunOfBackspacesIsOneStep",
                  "abcd",
                  {backspace(3, 4), backspace(2, 3), backspace(1, 2)},
                  {undone("abcd", 4)}},
        StepsCase{"BackspacesOverALineBreakAKanjiAndAnUncodedCharacter",
                  "a#xb\r\n\x82\xa0",
                  {backspace(4, 6), backspace(2, 4), backspace({1, 1}, {2, 0}), backspace({1, 0}, {1, 1})},
                  {undone("a#xb\r\n\x82\xa0", 6)}},
        StepsCase{"BackspacesApartAreTwoSteps",
                  "abcdef",
                  {backspace(5, 6), backspace(2, 3)},
                  {undone("abcde", 3), undone("abcdef", 6)}},
        StepsCase{"BackspacesAfterASaveStartAStep",
                  "abc",
                  {backspace(2, 3), kSave, backspace(1, 2)},
                  {undone("ab", 2), undone("abc", 3)}},
        // Delete: each erase at the place of the one before it.
        StepsCase{"ARunOfDeletesIsOneStep", "abcd", {del(1, 2), del(1, 2), del(1, 2)}, {undone("abcd", 1)}},
        StepsCase{"DeletesOverAKanjiAnUncodedCharacterAndALineBreak",
                  "\x82\xa0#xb\r\nc",
                  {del(0, 2), del({0, 0}, {0, 1}), del(0, 1), del(0, 2)},
                  {undone("\x82\xa0#xb\r\nc", 0)}},
        StepsCase{"DeletesApartAreTwoSteps",
                  "abcdef",
                  {del(1, 2), del(3, 4)},
                  {undone("acdef", 3), undone("abcdef", 1)}},
        // One kind of edit after another ends the run.
        StepsCase{"BackspaceThenDeleteAreTwoSteps",
                  "abcd",
                  {backspace(1, 2), del(1, 2)},
                  {undone("acd", 1), undone("abcd", 2)}},
        StepsCase{"TypingThenBackspaceAreTwoSteps",
                  "",
                  {typed(0, "a"), typed(1, "b"), backspace(1, 2)},
                  {undone("ab", 2), undone("", 0)}},
        StepsCase{"BackspaceThenTypingAreTwoSteps",
                  "ab",
                  {backspace(1, 2), typed(1, "c")},
                  {undone("a", 1), undone("ab", 2)}},
        StepsCase{"AnErasedSelectionEndsARunOfBackspaces",
                  "abcd",
                  {backspace(3, 4), edited({1, 0}, {3, 0}, ""), backspace(0, 1)},
                  {undone("a", 1), undone("abc", 3), undone("abcd", 4)}},
        // An undone step that can be done again stands between: the run
        // before it is not joined.
        StepsCase{"BackspacesAfterAnUndoStartAStep",
                  "abcd",
                  {backspace(3, 4), backspace(2, 3), edited({0, 0}, {0, 0}, "x"), kUndo, backspace(1, 2)},
                  {undone("ab", 2), undone("abcd", 4)}},
        // Groups.
        StepsCase{"AGroupIsOneStep",
                  "abc#x",
                  {kBegin, edited({1, 0}, {2, 0}, ""), edited({1, 0}, {1, 0}, "\r\nyz"), kEnd, typed(5, "w")},
                  {undone("a\r\nyzc#x", 5), undone("abc#x", 2)}},
        StepsCase{"NestedGroupsAreOneStep",
                  "ab",
                  {kBegin, typed(0, "x"), kBegin, typed(1, "y"), kEnd, typed(2, "z"), kEnd},
                  {undone("ab", 0)}},
        StepsCase{"AnEmptyGroupIsNoStep", "ab", {typed(0, "x"), kBegin, kEnd, typed(1, "y")}, {undone("ab", 0)}}),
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

// Random edits (typing, Backspace and Delete at the caret, others anywhere),
// groups, undo, redo and saves, over chunks of a few bytes, against a plain
// history of whole texts: each undo and redo must give back the text unit
// for unit and put the caret where the reference says. Which edits of a run
// one undo takes back is the table's to say (EditHistorySteps); here an undo
// may take back a run of edits of one kind at the caret, never what is
// across a save, a group, an edit of another kind or an undo, and the text
// it gives back tells which run it took.
TEST(EditHistoryScript, RandomEditsUndoAndRedoAgreeWithThePlainHistory) {
  struct Record {
    Units before;
    Units after;
    std::size_t undoCaret;
    std::size_t redoCaret;
    Kind kind;
    // May be one step with the record before it. Within such a chain the
    // texts differ in length (typing only adds, an erase takes one unit),
    // so the text an undo gives back names the record it went back to.
    bool mayJoin;
  };
  std::mt19937 random(932);
  const std::string alphabet = "\r\n\r\na\x82\xa0##";
  for (std::size_t chunk : {2u, 3u, 7u}) {
    EditedText text(chunk);
    EditHistory history;
    Units start;
    std::vector<Record> records;
    std::size_t done = 0;
    // The record count where the text was saved; none once that text is
    // no step of the history any more.
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t clean = 0;
    std::size_t caret = 0;
    bool groupOpen = false;
    bool groupHasRecord = false;
    int groupEditsLeft = 0;
    for (int round = 0; round < 3000; ++round) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", round " + std::to_string(round));
      Units units = unitsOf(text);
      ASSERT_EQ(units, done == 0 ? start : records[done - 1].after);
      ASSERT_EQ(history.isClean(), clean == done);
      const unsigned choice = random() % 10;
      if (!groupOpen && choice < 2) {
        const std::optional<TextPoint> at = history.undo(text);
        ASSERT_EQ(at.has_value(), done > 0);
        if (!at) continue;
        const Units now = unitsOf(text);
        std::size_t first = done - 1;
        while (first > 0 && records[first].mayJoin && records[first].before != now) --first;
        ASSERT_EQ(now, records[first].before) << "undo gave a text from outside the run it may take back";
        ASSERT_EQ(*at, pointOf(now, records[first].undoCaret));
        // The records it took back are one step from now on.
        const std::size_t joined = done - 1 - first;
        records[first].after = records[done - 1].after;
        records[first].redoCaret = records[done - 1].redoCaret;
        records[first].mayJoin = false;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(first + 1),
                      records.begin() + static_cast<std::ptrdiff_t>(done));
        if (clean != kNone && clean >= done) clean -= joined;
        done = first;
        caret = records[done].undoCaret;
      } else if (!groupOpen && choice < 3) {
        const std::optional<TextPoint> at = history.redo(text);
        ASSERT_EQ(at.has_value(), done < records.size());
        if (at) {
          ASSERT_EQ(*at, pointOf(unitsOf(text), records[done].redoCaret));
          caret = records[done].redoCaret;
          ++done;
        }
      } else if (!groupOpen && choice == 3) {
        history.markClean();
        clean = done;
      } else if (!groupOpen && choice == 4) {
        history.beginGroup();
        groupOpen = true;
        groupHasRecord = false;
        groupEditsLeft = 1 + static_cast<int>(random() % 3);
      } else {
        // Half the edits are at the caret: typing, Backspace or Delete; the
        // rest anywhere.
        const unsigned how = random() % 6;
        Kind kind = how == 0 ? Kind::Backspaced : how == 1 ? Kind::Deleted : how < 3 ? Kind::Typed : Kind::Other;
        if ((kind == Kind::Backspaced && caret == 0) || (kind == Kind::Deleted && caret == units.size())) continue;
        std::size_t from = caret;
        std::size_t to = caret;
        if (kind == Kind::Backspaced) from = caret - 1;
        if (kind == Kind::Deleted) to = caret + 1;
        if (kind == Kind::Other) {
          from = random() % (units.size() + 1);
          to = from + random() % (units.size() - from + 1);
        }
        std::string inserted;
        const std::size_t length =
            kind == Kind::Typed ? 1 + random() % 2 : kind == Kind::Other ? random() % 5 : 0;
        for (std::size_t i = 0; i < length; ++i) {
          const char c = alphabet[random() % alphabet.size()];
          inserted += c;
          if (c == '#') inserted += static_cast<char>('a' + random() % 3);
        }
        const TextSpan span = spanOf(inserted);
        history.record(text.replace(pointOf(units, from), pointOf(units, to), span), kind, pointOf(units, caret));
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
        const std::size_t caretBefore = caret;
        caret = from + put.size();
        if (from == to && put.empty()) continue;  // no edit: no step
        if (groupOpen && groupHasRecord) {
          records[done - 1].after = after;
          records[done - 1].redoCaret = caret;
        } else {
          // A new edit drops what was undone; one made while something could
          // be redone, or on a saved text, starts a step of its own.
          const bool mayJoin = !groupOpen && kind != Kind::Other && done > 0 && done == records.size() &&
                               clean != done && records[done - 1].kind == kind;
          records.resize(done);
          if (clean != kNone && clean > done) clean = kNone;
          records.push_back({units, after, caretBefore, caret, groupOpen ? Kind::Other : kind, mayJoin});
          ++done;
          groupHasRecord = groupOpen;
        }
        if (groupOpen && --groupEditsLeft == 0) {
          history.endGroup();
          groupOpen = false;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorv
