// Japanese typed into the editor's text area through a real input method:
// fcitx5 with Mozc, on X, as an ordinary user, the keys pressed through the
// server's XTEST extension. Romaji become an inline preedit, Space converts
// it, Return commits it, and the save holds the code page 932 bytes of the
// result; the candidate window opens by the caret. Run by
// with_input_method.sh, which starts the X server, the bus and fcitx5.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "input_method_probe.h"
#include "typed_keys.h"
#include "window/qt_window.h"
#include "wired_program.h"

namespace {

using sorv::QtWindow;
using sorv::test::askFcitx;
using sorv::test::InputMethodRecord;
using sorv::test::typeKey;
using sorv::test::waitFor;
using sorv::test::typeLetters;

// Typed before the input method is on, over lines of their own, so that a
// window placed at the text area's corner is told from one placed at the caret.
const std::string kBefore = "abc\r\n\r\nxyz ";
const std::string kNihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語

// The smallest rectangle holding every pixel in which `after` differs from
// `before`, in the images' pixels; empty if none does.
QRect changedArea(const QImage& before, const QImage& after) {
  QRect changed;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

TEST(InputMethod, RomajiThroughMozcShowInlineConvertCommitAndSaveAsCodePage932) {
  // The harness drops root's rights; an input method is a user's.
  EXPECT_NE(geteuid(), 0u) << "run as root: start it through with_input_method.sh";
  // A blinking caret would change the picture of the line by itself.
  QApplication::setCursorFlashTime(0);

  auto wired = sorv::test::wireProgram("sorvane");
  QtWindow& window = wired->window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QWidget* area = window.textArea();
  ASSERT_EQ(QApplication::focusWidget(), area);
  InputMethodRecord record(area);

  // The module makes its input context over the bus once the window has the
  // keyboard; fcitx5 says 1 for one that is off, and passes keys on as they
  // came.
  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("1"); }, 10000))
      << "fcitx5 holds no input context of this window that is off; fcitx5-remote says "
      << askFcitx({}).toStdString();
  typeLetters(window, "abc");
  typeKey(window, Qt::Key_Return);
  typeKey(window, Qt::Key_Return);
  typeLetters(window, "xyz");
  typeKey(window, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return window.text() == kBefore; }, 5000)) << "typed with the input method off";
  QCoreApplication::processEvents();
  const QImage before = area->grab().toImage();

  // Ctrl+Space, fcitx5's trigger key, turns the input method on.
  typeKey(window, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("2"); }, 10000))
      << "Ctrl+Space did not turn the input method on; fcitx5-remote says " << askFcitx({}).toStdString();
  ASSERT_EQ(askFcitx({QStringLiteral("-n")}), QStringLiteral("mozc"));

  typeLetters(window, "nihongo");
  ASSERT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("にほんご"); }, 10000))
      << "preedit: " << record.preedit.toStdString();
  EXPECT_EQ(record.committed, QString());
  EXPECT_EQ(window.text(), kBefore) << "the preedit reached the text before it was committed";

  // The preedit is drawn in the text: what changed in the text area is one
  // line high and at least half as wide as its four characters. The caret
  // the text area reports to the input method is on that line.
  QCoreApplication::processEvents();
  const QImage shown = area->grab().toImage();
  ASSERT_EQ(shown.size(), before.size());
  const qreal scale = shown.devicePixelRatio();
  const QRect changed = changedArea(before, shown);
  const QRect ink(QPoint(int(changed.left() / scale), int(changed.top() / scale)),
                  QPoint(int(changed.right() / scale), int(changed.bottom() / scale)));
  const int preeditWidth = area->fontMetrics().horizontalAdvance(QStringLiteral("にほんご"));
  const int line = area->fontMetrics().height();
  ASSERT_GE(ink.width(), preeditWidth / 2) << "the preedit is not drawn in the text area";
  EXPECT_LE(ink.height(), 2 * line) << "more than the preedit's line changed";
  const QRect caretNow = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_TRUE(ink.adjusted(-line, 0, line, 0).contains(caretNow.center()))
      << "the caret reported, " << caretNow.x() << "," << caretNow.y() << ", is not by the preedit drawn at "
      << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();

  // fcitx5 shows Mozc's candidates in a window of its own, placed by that
  // caret: below the preedit's line, its left edge within the preedit's
  // width. Every such window is looked at, whichever Mozc opens first.
  const QRect inkOnScreen(area->mapToGlobal(ink.topLeft()), ink.size());
  sorv::test::expectCandidatesBy(inkOnScreen, line);

  typeKey(window, Qt::Key_Space);
  EXPECT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("日本語"); }, 10000))
      << "preedit after Space: " << record.preedit.toStdString();
  EXPECT_EQ(window.text(), kBefore);
  typeKey(window, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !record.committed.isEmpty(); }, 10000)) << "Return committed nothing";
  EXPECT_EQ(record.committed, QStringLiteral("日本語"));
  EXPECT_EQ(record.preedit, QString());

  // Saved as the editor saves a text file, without its dialog.
  sorv::testkit::ScratchFolder folder;
  const std::string file = folder.file("nihongo.txt");
  std::string path;
  std::optional<sorv::KnownFile> known;
  sorv::runFileCommandOn(sorv::FileCommand::TSAVE, window, path, wired->key(), known, file);
  // The save ends the last line with CR LF, as it ends every line.
  EXPECT_EQ(sorv::testkit::readBytes(file), kBefore + kNihongo + "\r\n");
}

}  // namespace
