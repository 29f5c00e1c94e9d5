// The own text view's caret: blinking at the platform's rate, steady while
// keys come, and not shown without the focus.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include "shown_view.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// Whether the caret is drawn: spaces around it, so any ink there is the caret's.
bool caretDrawn(TextView& view) {
  const QRect caret =
      static_cast<QWidget&>(view).inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(-view.viewport()->pos()).adjusted(-1, 0, 1, 0);
  const QImage image = view.viewport()->grab(caret).toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) return true;
    }
  }
  return false;
}

class TextViewCaret : public testing::Test {
 protected:
  void TearDown() override { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }

 private:
  int flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
};

TEST_F(TextViewCaret, BlinksStopsForKeysAndHidesWithoutFocus) {
  QGuiApplication::styleHints()->setCursorFlashTime(1000);  // on 500 ms, off 500 ms
  auto view = shownView("      ");
  view->setSelection({2, 0}, {2, 0});
  ASSERT_TRUE(view->hasFocus());
  EXPECT_TRUE(caretDrawn(*view));
  // A key shows it at once and starts the cycle anew: off half a cycle
  // later, not before, since the timer never fires early by more than its
  // coarse slack, and a busy machine may only make it late.
  QElapsedTimer clock;
  clock.start();
  QTest::keyClick(view.get(), Qt::Key_Right);
  EXPECT_TRUE(caretDrawn(*view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !caretDrawn(*view); }, 10000));
  EXPECT_GE(clock.elapsed(), 450);
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_TRUE(caretDrawn(*view));
  view->clearFocus();
  EXPECT_FALSE(caretDrawn(*view));
  view->setFocus();
  EXPECT_TRUE(caretDrawn(*view));
  // No flash time: a steady caret, still drawn after what was half a cycle.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  EXPECT_FALSE(QTest::qWaitFor([&] { return !caretDrawn(*view); }, 650));
  EXPECT_TRUE(caretDrawn(*view));
}

}  // namespace
}  // namespace sorv
