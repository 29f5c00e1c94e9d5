/*
 * Checks that nameFiltersFromFilter turns a filter of description|patterns pairs, with patterns
 * split by ";", into Qt name filters of the form "description (patterns joined by spaces)". Blanks
 * around patterns are dropped, and so are a trailing description and pairs with no pattern.
 */
#include "window/dialog_filter.h"

#include <gtest/gtest.h>

#include <string_view>

#include "app/file_commands.h"

namespace {

struct FilterCase {
  const char* what;
  std::string_view filter;
  QStringList expected;
};

// Example: "Text| *.txt ; *.log |All|*" gives "Text (*.txt *.log)" and "All (*)"; an empty
// description still gets its leading space.
const FilterCase kCases[] = {
    {"the text filter: two pairs, the second with two patterns",
     sorv::kTextFilter,
     {QStringLiteral("テキストファイル(*.txt) (*.txt)"),
      QStringLiteral("ハイパーテキストファイル(*.html,*.htm) (*.html *.htm)")}},
    {"the cipher filter", sorv::kCipherFilter, {QStringLiteral("暗号ファイル(*.mqd) (*.mqd)")}},
    {"blanks around patterns are dropped",
     "Text| *.txt ; *.log |All|*",
     {QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*)")}},
    {"an empty filter offers no filter", "", {}},
    {"a description without its pattern part is left out",
     "Text|*.txt|Orphan",
     {QStringLiteral("Text (*.txt)")}},
    {"a pair without any pattern is left out",
     "None|; |Text|*.txt",
     {QStringLiteral("Text (*.txt)")}},
    {"an empty description keeps its patterns", "|*.mqd", {QStringLiteral(" (*.mqd)")}},
};

TEST(DialogFilterTest, TurnsPairsIntoNameFilters) {
  for (const auto& row : kCases) {
    EXPECT_EQ(sorv::nameFiltersFromFilter(row.filter), row.expected) << row.what;
  }
}

}  // namespace
