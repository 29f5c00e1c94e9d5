// Seams, where an edit put two items side by side that read together would
// read otherwise: they move with the text, go when erased, come back with an
// undo, and a save refuses those a reading of the file would get wrong,
// naming the place as the reference model of the view's edit test does.
#include "text_model/edit_history.h"
#include "text_model/edited_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>

#include "../text_view/edit_model.h"
#include "text_notation.h"

namespace sorv {
namespace {

struct SeamEdit {
  const char* name;
  std::string text;
  TextPoint from;
  TextPoint to;
  std::string inserted;  // its own seams are those its writer decided
  std::string expected;
};

void PrintTo(const SeamEdit& edit, std::ostream* out) { *out << edit.name; }

class EditedTextSeams : public testing::TestWithParam<SeamEdit> {};

TEST_P(EditedTextSeams, MoveWithTheTextGoWhenErasedAndComeBackWithUndo) {
  const SeamEdit& edit = GetParam();
  EditedText text = textOf(edit.text);
  const Edit done = text.replace(edit.from, edit.to, spanOf(edit.inserted));
  EXPECT_EQ(notationOf(text), edit.expected);
  text.undo(done);
  EXPECT_EQ(notationOf(text), edit.text);
  text.redo(done);
  EXPECT_EQ(notationOf(text), edit.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedTextSeams,
    testing::Values(SeamEdit{"TypedBeforeMovesOn", "a\x82|Ab", {0, 0}, {0, 0}, "xy", "xya\x82|Ab"},
                    SeamEdit{"ErasedBeforeMovesBack", "ab\x82|A", {0, 0}, {2, 0}, "", "\x82|A"},
                    SeamEdit{"TypedAfterStays", "\x82|Ab", {3, 0}, {3, 0}, "x", "\x82|Abx"},
                    SeamEdit{"ByteAfterItErased", "\x82|Ab", {1, 0}, {2, 0}, "", "\x82" "b"},
                    SeamEdit{"ByteBeforeItErasedWithANewSeam", "\x82\x82|A", {1, 0}, {2, 0}, "|", "\x82|A"},
                    SeamEdit{"ErasedWithin", "a\r|\nb\x82|@c", {1, 0}, {6, 0}, "", "ac"},
                    SeamEdit{"WrittenOverWithSeamsAtBothEnds", "\x82xy\r", {1, 0}, {3, 0}, "|A|", "\x82|A|\r"},
                    SeamEdit{"ACharacterWithoutACodeWrittenBetween", "\x82|A", {1, 0}, {1, 0}, "#x",
                             "\x82#xA"},
                    SeamEdit{"ACharacterWithoutACodeErasedBetween", "\r#x\n", {1, 0}, {1, 1}, "|", "\r|\n"},
                    SeamEdit{"SeveralAfterMoveTogether", "a\x82|A\r|\n", {0, 0}, {1, 0}, "xyz", "xyz\x82|A\r|\n"},
                    // A byte held kept moves as a seam does; the one after the
                    // edit is held only if its writer says so.
                    SeamEdit{"HeldByteMovesOn", "a^@b", {0, 0}, {0, 0}, "xy", "xya^@b"},
                    SeamEdit{"HeldByteErased", "a^@b^@", {1, 0}, {2, 0}, "", "ab^@"},
                    SeamEdit{"HoldOnTheByteAfterTakenOut", "^@b", {0, 0}, {0, 0}, "x", "x@b"},
                    SeamEdit{"HoldOnTheByteAfterPut", "\x85@", {0, 0}, {1, 0}, "^", "^@"},
                    SeamEdit{"HoldWithinWhatIsWritten", "ab", {1, 0}, {1, 0}, "x^@", "ax^@b"}),
    [](const testing::TestParamInfo<SeamEdit>& info) { return std::string(info.param.name); });

// A run of typing that took a seam out where it began puts it back when undone.
TEST(EditHistorySeams, UndoingATypedRunPutsTheSeamBack) {
  EditedText text = textOf("\x82|A");
  EditHistory history;
  // The typed "x" joins the kept lead byte before it as "A" did: the seam
  // moves to before it.
  history.record(text.replace({1, 0}, {1, 0}, spanOf("|x")), EditHistory::Kind::Typed);
  history.record(text.replace({2, 0}, {2, 0}, spanOf("y")), EditHistory::Kind::Typed);
  EXPECT_EQ(notationOf(text), "\x82|xyA");
  EXPECT_EQ(history.undo(text), (TextPoint{1, 0}));
  EXPECT_EQ(notationOf(text), "\x82|A");
  EXPECT_FALSE(history.canUndo());
  history.redo(text);
  EXPECT_EQ(notationOf(text), "\x82|xyA");
}

// Typing on where a seam stood takes it out: that is a step of its own, so
// that its undo puts the seam back.
TEST(EditHistorySeams, TypingOnOverASeamStartsAStep) {
  EditedText text = textOf("a");
  EditHistory history;
  history.record(text.replace({1, 0}, {1, 0}, spanOf("c|")), EditHistory::Kind::Typed);
  history.record(text.replace({2, 0}, {2, 0}, spanOf("d")), EditHistory::Kind::Typed);
  EXPECT_EQ(notationOf(text), "acd");
  EXPECT_EQ(history.undo(text), (TextPoint{2, 0}));
  EXPECT_EQ(notationOf(text), "ac|");
  history.redo(text);
  EXPECT_EQ(notationOf(text), "acd");
}

struct RefusalCase {
  const char* name;
  std::string text;
  UnencodableCharacter::Reason reason;
  std::size_t line;  // 0 for no refusal
  std::size_t column;
  std::uint32_t codePoint;
  std::optional<unsigned char> keptByte;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class EditedTextRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(EditedTextRefusal, NamesTheFirstPlaceTheFileWouldReadOtherwise) {
  const RefusalCase& refusal = GetParam();
  const EditedText text = textOf(refusal.text);
  const std::optional<UnencodableCharacter> found = text.firstRefusal();
  if (refusal.line == 0) {
    EXPECT_FALSE(found.has_value());
    return;
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->reason(), refusal.reason);
  EXPECT_EQ(found->line(), refusal.line);
  EXPECT_EQ(found->column(), refusal.column);
  EXPECT_EQ(found->codePoint(), refusal.codePoint);
  EXPECT_EQ(found->keptByte(), refusal.keptByte);
}

constexpr auto kJoins = UnencodableCharacter::Reason::JoinsRawByte;
constexpr auto kNoCode = UnencodableCharacter::Reason::NotInCodePage;

INSTANTIATE_TEST_SUITE_P(
    Texts, EditedTextRefusal,
    testing::Values(
        RefusalCase{"NoSeam", "a\x82\r\n\x82\xa0", kJoins, 0, 0, 0, {}},
        // The character the kept byte would join is named.
        RefusalCase{"KeptLeadByteBeforeACharacter", "ab\r\nc\x82|A", kJoins, 2, 3, U'A', {}},
        // Two kept bytes: the first is named, as its byte.
        RefusalCase{"KeptLeadByteBeforeAKeptByte", "\x82|\x82", kJoins, 1, 1, 0xF782, 0x82},
        // 0xA0 alone is a character of its own on Windows.
        RefusalCase{"KeptLeadByteBeforeASingleByteCharacter", "\x82|\xa0", kJoins, 1, 2, 0xF8F0, {}},
        RefusalCase{"LoneCrBeforeALoneLf", "xy\r|\n", kJoins, 1, 3, 0xF70D, '\r'},
        // A pair the code page leaves unassigned reads back as the two kept
        // bytes it was: nothing to refuse.
        RefusalCase{"UnassignedPairOfKeptBytes", "\x85|\x85", kJoins, 0, 0, 0, {}},
        // A run of lead bytes pairs up from its start: here the kept byte
        // before the seam closes a character of the file's reading.
        RefusalCase{"SeamAfterAPairOfLeadBytes", "\x88\x9f|A", kJoins, 0, 0, 0, {}},
        RefusalCase{"SeamAfterAnOddRunOfLeadBytes", "\x88\x9f\x82|A", kJoins, 1, 3, U'A', {}},
        // Columns count items as shown: each kept byte of an unassigned pair is one.
        RefusalCase{"ColumnCountsItemsAcrossAnEarlierSeam", "\x85|\x85\x82|@", kJoins, 1, 4, U'@', {}},
        // The unassigned pair before the seam reads back as it was, but the
        // file's reading then cuts "x" alone, which the text holds as the
        // second kept byte of another unassigned pair.
        RefusalCase{"OutOfStepAfterAnUnassignedPair", "\x85|\x85x", kJoins, 1, 3, 0xF778, 'x'},
        RefusalCase{"CharacterWithoutACodeFirst", "a#x\x82|A", kNoCode, 1, 2, 0x1F600 + 23, {}},
        RefusalCase{"SeamFirst", "\x82|A#x", kJoins, 1, 2, U'A', {}},
        // The bytes past a character without a code are never written.
        RefusalCase{"SeamAfterACharacterWithoutACode", "\x82#xA\r|\n", kNoCode, 1, 2, 0x1F600 + 23, {}},
        // 0xFF ends no character: the first seam reads back as it stands.
        RefusalCase{"OnALaterLine", "\x82|\xff\r\n\r\n\xe0|A", kJoins, 3, 2, U'A', {}},
        // A byte held kept that the file would read as a character, alone or
        // with the byte after it.
        RefusalCase{"HeldByteReadAloneAsACharacter", "ab\r\n^@", kJoins, 2, 1, 0xF740, '@'},
        RefusalCase{"HeldByteAtTheStart", "^@", kJoins, 1, 1, 0xF740, '@'},
        RefusalCase{"HeldLeadByteTakingTheByteAfter", "^\xfc@", kJoins, 1, 2, U'@', {}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The items of `span` as the reference model holds them, worked out from the
// span alone: reading starts afresh at each seam, at each character without
// a code and at each byte held kept and after it; each stretch between reads
// as a file would, a byte held kept is a kept byte.
model::Items itemsOf(const TextSpan& span) {
  std::set<std::size_t> restarts(span.seams.begin(), span.seams.end());
  for (const UncodedCharacter& character : span.uncoded) restarts.insert(character.offset);
  for (const std::size_t byte : span.kept) {
    restarts.insert(byte);
    restarts.insert(byte + 1);
  }
  restarts.insert(span.bytes.size());
  const std::set<std::size_t> kept(span.kept.begin(), span.kept.end());
  model::Items items;
  auto character = span.uncoded.begin();
  std::size_t from = 0;
  for (const std::size_t restart : restarts) {
    if (restart > span.bytes.size()) break;
    for (; character != span.uncoded.end() && character->offset == from; ++character) {
      items.push_back(model::Item::character(character->character));
    }
    if (restart == from) continue;
    if (kept.count(from) != 0) {
      items.push_back(model::Item::kept(static_cast<unsigned char>(span.bytes[from])));
    } else {
      const model::Items read = model::itemsOfFile(std::string_view(span.bytes).substr(from, restart - from));
      items.insert(items.end(), read.begin(), read.end());
    }
    from = restart;
  }
  for (; character != span.uncoded.end(); ++character) items.push_back(model::Item::character(character->character));
  return items;
}

// The save of `span` as a text refuses as the model does, at the same line
// and column.
void agreesWithTheModel(const TextSpan& span) {
  EditedText text(3);
  text.replace({}, {}, span);
  const model::Items items = itemsOf(span);
  const model::Save expected = model::expectedSave(items);
  const std::optional<UnencodableCharacter> found = text.firstRefusal();
  const std::string shown = model::describe(items, expected.refusal ? expected.refusal->item : 0);
  ASSERT_EQ(found.has_value(), expected.refusal.has_value()) << shown;
  if (!found) return;
  ASSERT_EQ(found->reason(), expected.refusal->reason) << shown;
  ASSERT_EQ(found->line(), expected.refusal->line) << shown;
  ASSERT_EQ(found->column(), expected.refusal->column) << shown;
  const model::Item& named = items[expected.refusal->item];
  if (named.kind == model::Item::Kind::Character) {
    ASSERT_EQ(found->codePoint(), named.value) << shown;
  }
}

// Random texts of bytes that join, seams, characters without a code and
// bytes held kept.
TEST(EditedTextRefusalScript, AgreesWithTheReferenceModel) {
  const std::string alphabet[] = {"a", " ", "\r", "\n", "\r\n", "\x82", "\xa0", "\x85", "@", "\x88", "\x9f", "\xe0",
                                  "A", "\xff", "\x82\xa0"};
  std::mt19937 random(932);
  std::mt19937 holds(1932);
  for (int round = 0; round < 20000; ++round) {
    TextSpan span;
    const int pieces = static_cast<int>(random() % 10);
    for (int i = 0; i < pieces; ++i) {
      const unsigned roll = random() % 20;
      if (roll == 0) {
        span.uncoded.push_back({span.bytes.size(), U'\U0001F600'});
      } else if (roll < 6) {
        if (span.seams.empty() || span.seams.back() != span.bytes.size()) span.seams.push_back(span.bytes.size());
      } else {
        span.bytes += alphabet[random() % std::size(alphabet)];
      }
    }
    // A seam never stands where a character without a code does.
    std::erase_if(span.seams, [&](std::size_t seam) {
      return std::any_of(span.uncoded.begin(), span.uncoded.end(),
                         [seam](const UncodedCharacter& character) { return character.offset == seam; });
    });
    ASSERT_NO_FATAL_FAILURE(agreesWithTheModel(span));
    // The same text with some bytes held kept, as an edit leaves the second
    // of an unassigned pair parted from the first: never a CR or an LF.
    for (std::size_t byte = 0; byte < span.bytes.size(); ++byte) {
      if (span.bytes[byte] != '\r' && span.bytes[byte] != '\n' && holds() % 3 == 0) span.kept.push_back(byte);
    }
    if (!span.kept.empty()) {
      ASSERT_NO_FATAL_FAILURE(agreesWithTheModel(span));
    }
  }
}

}  // namespace
}  // namespace sorv
