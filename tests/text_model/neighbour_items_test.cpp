/*
 * Checks keepsNeighbourItems against a table of edits, each giving the bytes before, the bytes
 * written and the bytes after, with whether the items on each side still read as they did. A kept
 * lead byte meeting a byte it can pair with, or a lone CR meeting a lone LF, expects false. Whole
 * characters meeting, a lead byte before a space, or a CR beside a CRLF, expects true.
 */
#include "text_model/neighbour_items.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sorv {
namespace {

struct NeighbourCase {
  const char* name;
  std::string before;
  std::string inserted;
  std::string after;
  // True when the edit leaves its neighbouring items read as before.
  bool kept;
};

// Prints only the case's name, so failures show no raw bytes.
void PrintTo(const NeighbourCase& edit, std::ostream* out) { *out << edit.name; }

class NeighbourItems : public testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourItems, TellAnEditThatWouldReadThemOtherwise) {
  const NeighbourCase& edit = GetParam();
  EXPECT_EQ(keepsNeighbourItems(edit.before, edit.inserted, edit.after), edit.kept);
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Edits, NeighbourItems,
    testing::Values(NeighbourCase{"OrdinaryCharacters", "a", "", "b", true},
                    NeighbourCase{"TwoByteCharactersMeet", "\x82\xa0", "", "\x82\xa2", true},
                    NeighbourCase{"KeptLeadByteMeetsATrailByte", "\x82", "", "\xa0", false},
                    NeighbourCase{"KeptLeadByteMeetsASpace", "\x82", "", " ", true},
                    NeighbourCase{"TypedTrailByteJoinsAKeptLeadByte", "\x82", "A", "", false},
                    NeighbourCase{"TypedLeadByteAloneSwallowsWhatFollows", "", "\x82", "A", false},
                    NeighbourCase{"LoneCrMeetsLoneLf", "\r", "", "\n", false},
                    NeighbourCase{"TypedLfAfterALoneCr", "\r", "\n", "", false},
                    NeighbourCase{"CrLfBesideALoneLf", "\r\n", "", "\n", true},
                    NeighbourCase{"LoneCrBeforeACrLf", "\r", "", "\r\n", true},
                    NeighbourCase{"TypedCrLfBetweenCharacters", "a", "\r\n", "b", true},
                    NeighbourCase{"AtTheStartAndEnd", "", "\x82\xa0", "", true}),
    [](const testing::TestParamInfo<NeighbourCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
