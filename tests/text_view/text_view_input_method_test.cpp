// Japanese typed into the own text view through a real input method: fcitx5
// with Mozc, on X, the keys pressed through the server's XTEST extension. The
// preedit is laid out in the line, so what follows the caret moves aside; the
// candidate window opens by the caret; Space and Return commit the code page
// 932 bytes at the caret. Run by tests/support/with_input_method.sh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "text_view/text_view.h"
#include "input_method_probe.h"
#include "typed_keys.h"

namespace {

using sorv::test::askFcitx;
using sorv::test::InputMethodRecord;
using sorv::test::typeKey;
using sorv::test::waitFor;
using sorv::test::typeLetters;

// Lines above the caret's, so a window placed at the view's corner is told
// from one placed at the caret; the caret goes before "tail".
const std::string kBefore = "abc\r\n\r\nxyz ";
const std::string kAfter = "tail\r\nlast";
const std::string kNihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語

// How far right the ink of `area` in `before` stands in `after`: the shift up
// to `most` at which the fewest of its pixels differ, if few do. The text may
// land a fraction of a pixel elsewhere, which changes the edges' shades only.
int shiftOf(const QImage& before, const QImage& after, const QRect& area, int most) {
  int ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ink += qGray(before.pixel(x, y)) < 160;
  }
  int best = -1;
  int fewest = ink / 10 + 1;
  for (int dx = 0; dx <= most && area.right() + dx < after.width(); ++dx) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        differing += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x + dx, y))) > 100;
      }
    }
    if (differing < fewest) {
      fewest = differing;
      best = dx;
    }
  }
  return best;
}

// The caret the view tells the input method, in the view's coordinates.
QRect caretTold(QWidget& view) { return view.inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

TEST(TextViewInputMethod, PreeditInTheLineCandidatesByTheCaretCommitAtTheCaret) {
  EXPECT_NE(geteuid(), 0u) << "run as root: start it through with_input_method.sh";
  QApplication::setCursorFlashTime(0);

  sorv::TextView view;
  view.resize(600, 300);
  sorv::ChunkedText text;
  text.append(kBefore + kAfter);
  view.setText(std::move(text));
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  view.placeCaret(kBefore.size());
  ASSERT_EQ(QApplication::focusWidget(), &view);
  InputMethodRecord record(&view);

  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("1"); }, 10000))
      << "fcitx5 holds no input context of this window that is off; fcitx5-remote says "
      << askFcitx({}).toStdString();
  QCoreApplication::processEvents();
  const QRect caretBefore = caretTold(view);
  const QImage before = view.grab().toImage();

  typeKey(view, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("2"); }, 10000))
      << "Ctrl+Space did not turn the input method on; fcitx5-remote says " << askFcitx({}).toStdString();
  ASSERT_EQ(askFcitx({QStringLiteral("-n")}), QStringLiteral("mozc"));

  typeLetters(view, "nihongo");
  ASSERT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("にほんご"); }, 10000))
      << "preedit: " << record.preedit.toStdString();
  EXPECT_EQ(view.text().all(), kBefore + kAfter) << "the preedit reached the text before it was committed";

  // "tail", right of the caret, stands unchanged further right by about the
  // preedit's width: the preedit is in the line, not drawn over it.
  QCoreApplication::processEvents();
  const QImage shown = view.grab().toImage();
  ASSERT_EQ(shown.size(), before.size());
  const qreal scale = shown.devicePixelRatio();
  const int preeditWidth = view.fontMetrics().horizontalAdvance(QStringLiteral("にほんご"));
  const int tailWidth = view.fontMetrics().horizontalAdvance(QStringLiteral("tail"));
  const int line = view.fontMetrics().height();
  // Clear of the caret drawn before the tail.
  const QRect tail(int((caretBefore.right() + 3) * scale), int(caretBefore.top() * scale),
                   int(tailWidth * scale), int(caretBefore.height() * scale));
  const int shift = shiftOf(before, shown, tail, int(3 * preeditWidth * scale));
  EXPECT_NEAR(shift / scale, preeditWidth, line / 2) << "the text after the caret did not move aside for the preedit";

  // The caret told the input method is at the preedit's end, on its line.
  const QRect caretNow = caretTold(view);
  EXPECT_NEAR(caretNow.center().y(), caretBefore.center().y(), 2);
  EXPECT_NEAR(caretNow.x(), caretBefore.x() + preeditWidth, line / 2);

  // Mozc's candidates, in a window of fcitx5's, open below that line, their
  // left edge by the preedit.
  const QRect preeditOnScreen(view.mapToGlobal(caretBefore.topLeft()), QSize(preeditWidth, caretBefore.height()));
  sorv::test::expectCandidatesBy(preeditOnScreen, line);

  typeKey(view, Qt::Key_Space);
  EXPECT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("日本語"); }, 10000))
      << "preedit after Space: " << record.preedit.toStdString();
  typeKey(view, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !record.committed.isEmpty(); }, 10000)) << "Return committed nothing";
  EXPECT_EQ(record.committed, QStringLiteral("日本語"));
  EXPECT_EQ(view.text().all(), kBefore + kNihongo + kAfter);
  EXPECT_EQ(view.caret().byte, kBefore.size() + kNihongo.size());
}

}  // namespace
