// The view lays its text out afresh when its font or its width changes: the
// first row of a long line ends elsewhere.
#include <gtest/gtest.h>

#include <QFont>
#include <QTest>
#include <functional>
#include <string>

#include "text_view/text_view.h"

namespace sorv {
namespace {

// Where End from the text's start puts the caret: the end of the first row.
std::size_t firstRowEnd(TextView& view) {
  view.setSelection({}, {});
  QTest::keyClick(&view, Qt::Key_End);
  return view.caret().byte;
}

TEST(TextViewRelayout, AFontChangeOrAResizeMovesWhereTheFirstRowEnds) {
  std::string line;
  while (line.size() < 2000) line += "lorem ipsum dolor ";
  const struct {
    const char* what;
    std::function<void(TextView&)> change;
    bool rowShorter;  // the first row holds less after the change
  } cases[] = {
      {"a larger font",
       [](TextView& view) {
         QFont font = view.font();
         font.setPointSizeF(font.pointSizeF() * 2);
         view.setFont(font);
       },
       true},
      {"a smaller font",
       [](TextView& view) {
         QFont font = view.font();
         font.setPointSizeF(font.pointSizeF() / 2);
         view.setFont(font);
       },
       false},
      {"a narrower view", [](TextView& view) { view.resize(view.width() / 2, view.height()); }, true},
      {"a wider view", [](TextView& view) { view.resize(view.width() * 2, view.height()); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextView view;
    view.resize(400, 200);
    view.setCp932Text(line);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::size_t before = firstRowEnd(view);
    ASSERT_GT(before, 0U);
    c.change(view);
    const std::size_t after = firstRowEnd(view);
    if (c.rowShorter) {
      EXPECT_LT(after, before);
    } else {
      EXPECT_GT(after, before);
    }
  }
}

}  // namespace
}  // namespace sorv
