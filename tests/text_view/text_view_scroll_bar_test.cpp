// The scroll bar of the own text view counts rows: an arrow moves one, the
// trough a page, a text that fits has nothing to scroll, and the thumb reaches
// the end of a long line and of many lines alike.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <ostream>
#include <string>

#include "text_view/text_view.h"
#include "repeated_text.h"

namespace sorv {

void PrintTo(const TextPoint& point, std::ostream* out) { *out << "{" << point.byte << ", " << point.uncoded << "}"; }

namespace {

struct ShownText {
  TextView view;
  explicit ShownText(const std::string& bytes) {
    view.resize(500, 300);
    view.setCp932Text(bytes);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
  }
  // Where row `row` on screen starts (0 the top row), read off the screen.
  TextPoint rowStart(int row) {
    view.viewport()->repaint();
    return view.pointAt(QPointF(0, (row + 0.5) * rowHeight()));
  }
  qreal rowHeight() {
    view.viewport()->repaint();
    return view.itemRect(view.pointAt(QPointF(0, 1))).height();
  }
  // The rows a page holds: as many as fit at the font's line spacing.
  int rowsShown() {
    return static_cast<int>(view.viewport()->height() / QFontMetricsF(view.font()).lineSpacing());
  }
  void act(QAbstractSlider::SliderAction action) {
    view.verticalScrollBar()->triggerAction(action);
    view.viewport()->repaint();
  }
};

// ASCII words with a space between, so that a row of a long line breaks
// between words as rows do.
constexpr std::string_view kWords{"lorem ipsum dolor sit amet "};

TEST(TextViewScrollBar, AnArrowMovesOneRowAndTheTroughAPageInATwentyMebibyteLine) {
  const std::string line = repeated(kWords, std::size_t{20} * 1024 * 1024 / kWords.size());
  ShownText shown(line);
  QScrollBar* bar = shown.view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const int rows = shown.rowsShown();
  ASSERT_GT(rows, 3);
  const TextPoint first = shown.rowStart(0);
  const TextPoint second = shown.rowStart(1);
  const TextPoint lastShown = shown.rowStart(rows - 1);
  const TextPoint belowLast = shown.rowStart(rows);
  ASSERT_LT(first, second);
  ASSERT_LT(second, lastShown);

  shown.act(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(shown.rowStart(0), second) << "down arrow";
  EXPECT_LT(bar->value(), bar->maximum() / 1000) << "the thumb moved by one row of many";
  shown.act(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(shown.rowStart(0), first) << "up arrow";
  EXPECT_EQ(bar->value(), 0);

  shown.act(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(shown.rowStart(0), lastShown) << "trough below the thumb: the last row shown stays in sight";
  EXPECT_GT(bar->value(), 0);
  EXPECT_LT(bar->value(), bar->maximum() / 1000);
  shown.act(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(shown.rowStart(0), belowLast);
  shown.act(QAbstractSlider::SliderSingleStepSub);
  shown.act(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(shown.rowStart(0), first) << "trough above the thumb";
}

TEST(TextViewScrollBar, ATextThatFitsHasNothingToScrollAndOneRowMoreHas) {
  const struct {
    const char* description;
    std::string text;
    bool scrolls;
  } cases[] = {
      {"empty", "", false},
      {"one short line", "a", false},
      {"three lines", "a\r\nb\r\nc", false},
      {"a line that wraps into a few rows", repeated(kWords, 6), false},
      {"two hundred lines", repeated("a\r\n", 200), true},
      {"a line that wraps into a hundred rows", repeated(kWords, 300), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ShownText shown(c.text);
    EXPECT_EQ(shown.view.verticalScrollBar()->maximum() > 0, c.scrolls);
  }
  // As many lines as rows shown fit; one more scrolls.
  ShownText probe("a");
  const int rows = probe.rowsShown();
  std::string fits = repeated("a\r\n", static_cast<std::size_t>(rows) - 1) + "a";
  EXPECT_EQ(ShownText(fits).view.verticalScrollBar()->maximum(), 0) << rows << " lines";
  EXPECT_GT(ShownText(fits + "\r\na").view.verticalScrollBar()->maximum(), 0) << rows + 1 << " lines";
}

TEST(TextViewScrollBar, TheThumbDraggedToTheEndShowsTheLastRowAtTheBottomAndInTheMiddleTheMiddle) {
  const struct {
    const char* description;
    std::string text;
  } cases[] = {
      {"one line of 20 MiB", repeated(kWords, std::size_t{20} * 1024 * 1024 / kWords.size()) + "end"},
      {"twenty million lines", repeated("\r\n", 20'000'000) + "end"},
      {"short lines, one of 2 MiB among them",
       repeated("a\r\n", 100'000) + repeated(kWords, 2 * 1024 * 1024 / kWords.size()) + repeated("\r\nb", 100'000) + "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ShownText shown(c.text);
    QScrollBar* bar = shown.view.verticalScrollBar();
    const std::size_t size = c.text.size();

    bar->setValue(bar->maximum() / 2);
    const std::size_t middle = shown.rowStart(0).byte;
    EXPECT_GT(middle, size / 4);
    EXPECT_LT(middle, size * 3 / 4);

    bar->setValue(bar->maximum());
    shown.view.viewport()->repaint();
    const QRect last = shown.view.itemRect({size - 1, 0});  // the "d" of "end"
    ASSERT_FALSE(last.isEmpty()) << "the last row is on screen";
    EXPECT_GT(last.bottom(), shown.view.viewport()->height() - 2 * shown.rowHeight()) << "at the bottom";
    EXPECT_LT(shown.rowStart(0).byte, size - 3) << "with the rows before it above";
    // A step further down stays there.
    shown.act(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(shown.view.itemRect({size - 1, 0}), last);
  }
}

}  // namespace
}  // namespace sorv
