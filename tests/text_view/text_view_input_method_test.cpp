// Japanese typed into the own text view through a real input method: fcitx5
// with Mozc, on X, the keys pressed through the server's XTEST extension. The
// preedit is laid out in the line, so what follows the caret moves aside; the
// candidate window opens by the caret; Space and Return commit the code page
// 932 bytes at the caret. Run by tests/window/with_input_method.sh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "text_view/text_view.h"
#include "typed_keys.h"

namespace {

using sorv::test::typeKey;
using sorv::test::typeLetters;

// Lines above the caret's, so a window placed at the view's corner is told
// from one placed at the caret; the caret goes before "tail".
const std::string kBefore = "abc\r\n\r\nxyz ";
const std::string kAfter = "tail\r\nlast";
const std::string kNihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語

class InputMethodRecord : public QObject {
 public:
  explicit InputMethodRecord(QWidget* target) { target->installEventFilter(this); }
  QString preedit;
  QString committed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::InputMethod) {
      const auto* method = static_cast<QInputMethodEvent*>(event);
      preedit = method->preeditString();
      committed += method->commitString();
    }
    return QObject::eventFilter(watched, event);
  }
};

bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > milliseconds) return false;
    QTest::qWait(20);
  }
  return true;
}

QString askFcitx(const QStringList& arguments) {
  QProcess remote;
  remote.start(QStringLiteral("fcitx5-remote"), arguments);
  if (!remote.waitForFinished(5000)) return QStringLiteral("(no answer)");
  return QString::fromLocal8Bit(remote.readAllStandardOutput()).trimmed();
}

struct ShownWindow {
  QString line;
  QRect frame;
};

// The windows of other clients shown on the screen, from xwininfo.
std::vector<ShownWindow> othersShown() {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  std::vector<ShownWindow> shown;
  if (!tree.waitForFinished(5000)) return shown;
  static const QRegularExpression child(
      QStringLiteral(R"(^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+([+-]\d+)([+-]\d+)\s*$)"));
  const QStringList lines = QString::fromLocal8Bit(tree.readAllStandardOutput()).split(u'\n');
  for (const QString& line : lines) {
    const QRegularExpressionMatch match = child.match(line);
    if (!match.hasMatch()) continue;
    bool ok = false;
    const WId id = match.captured(1).toULongLong(&ok, 16);
    if (!ok || QWidget::find(id) != nullptr) continue;
    QProcess state;
    state.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)});
    if (!state.waitForFinished(5000)) continue;
    if (!state.readAllStandardOutput().contains("Map State: IsViewable")) continue;
    shown.push_back({line.trimmed(), QRect(match.captured(4).toInt(), match.captured(5).toInt(),
                                           match.captured(2).toInt(), match.captured(3).toInt())});
  }
  return shown;
}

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
  std::vector<ShownWindow> candidates;
  ASSERT_TRUE(waitFor(
      [&] {
        candidates = othersShown();
        return !candidates.empty();
      },
      5000))
      << "no candidate window was shown";
  for (const ShownWindow& candidate : candidates) {
    EXPECT_LE(std::abs(candidate.frame.top() - preeditOnScreen.bottom()), line)
        << candidate.line.toStdString() << "; the preedit is at " << preeditOnScreen.x() << ","
        << preeditOnScreen.y();
    EXPECT_TRUE(candidate.frame.left() >= preeditOnScreen.left() - line &&
                candidate.frame.left() <= preeditOnScreen.right() + line)
        << candidate.line.toStdString() << "; the preedit is at " << preeditOnScreen.x() << ","
        << preeditOnScreen.y();
  }

  typeKey(view, Qt::Key_Space);
  EXPECT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("日本語"); }, 10000))
      << "preedit after Space: " << record.preedit.toStdString();
  typeKey(view, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !record.committed.isEmpty(); }, 10000)) << "Return committed nothing";
  EXPECT_EQ(record.committed, QStringLiteral("日本語"));
  EXPECT_EQ(view.text().all(), kBefore + kNihongo + kAfter);
  EXPECT_EQ(view.caret(), kBefore.size() + kNihongo.size());
}

}  // namespace
