// Japanese typed into the editor's text area through a real input method:
// fcitx5 with Mozc, on X, as an ordinary user, the keys pressed through the
// server's XTEST extension. Romaji become an inline preedit, Space converts
// it, Return commits it, and the save holds the code page 932 bytes of the
// result; the candidate window opens by the caret. Run by
// with_input_method.sh, which starts the X server, the bus and fcitx5.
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
#include <optional>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "typed_keys.h"
#include "window/qt_window.h"
#include "wired_program.h"

namespace {

using sorv::QtWindow;
using sorv::test::typeKey;
using sorv::test::typeLetters;

// Text before the caret, over lines of their own, so that a window placed at
// the text area's corner is told from one placed at the caret.
const std::string kBefore = "abc\r\n\r\nxyz ";
const std::string kNihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語

// What the input method sends the widget that has the keyboard.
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

// Handles events until `done` holds or `milliseconds` have passed.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > milliseconds) return false;
    QTest::qWait(20);
  }
  return true;
}

// fcitx5-remote's answer about the input context with the keyboard.
QString askFcitx(const QStringList& arguments) {
  QProcess remote;
  remote.start(QStringLiteral("fcitx5-remote"), arguments);
  if (!remote.waitForFinished(5000)) return QStringLiteral("(no answer)");
  return QString::fromLocal8Bit(remote.readAllStandardOutput()).trimmed();
}

// A top-level window of another client, shown, in root coordinates.
struct ShownWindow {
  QString line;  // xwininfo's line, for messages
  QRect frame;
};

// The windows on the screen that are not this program's, from xwininfo.
std::vector<ShownWindow> othersShown() {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  std::vector<ShownWindow> shown;
  if (!tree.waitForFinished(5000)) return shown;
  // 0x600003 "Fcitx5 Input Window": ("..." "...")  157x65+144+139  +144+139
  static const QRegularExpression child(QStringLiteral(R"(^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+([+-]\d+)([+-]\d+)\s*$)"));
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

// Columns of `band` in which `after` differs from `before`.
int changedColumns(const QImage& before, const QImage& after, const QRect& band) {
  int changed = 0;
  for (int x = band.left(); x <= band.right(); ++x) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
      if (before.pixel(x, y) != after.pixel(x, y)) {
        ++changed;
        break;
      }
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
  window.setText(kBefore);
  QWidget* area = window.textArea();
  area->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), area);
  QTextCursor end = window.textArea()->textCursor();
  end.movePosition(QTextCursor::End);
  window.textArea()->setTextCursor(end);
  InputMethodRecord record(area);
  QCoreApplication::processEvents();
  const QRect caret = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  ASSERT_TRUE(caret.isValid()) << "the text area gives no caret rectangle";
  const QImage before = area->grab().toImage();

  // Ctrl+Space, fcitx5's trigger key, turns the input method on.
  // The module makes its input context over the bus once the window has the
  // keyboard; fcitx5 says 1 for one that is off.
  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("1"); }, 10000))
      << "fcitx5 holds no input context of this window that is off; fcitx5-remote says "
      << askFcitx({}).toStdString();
  typeKey(window, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(waitFor([] { return askFcitx({}) == QStringLiteral("2"); }, 10000))
      << "Ctrl+Space did not turn the input method on; fcitx5-remote says " << askFcitx({}).toStdString();
  ASSERT_EQ(askFcitx({QStringLiteral("-n")}), QStringLiteral("mozc"));

  typeLetters(window, "nihongo");
  ASSERT_TRUE(waitFor([&] { return record.preedit == QStringLiteral("にほんご"); }, 10000))
      << "preedit: " << record.preedit.toStdString();
  EXPECT_EQ(record.committed, QString());
  EXPECT_EQ(window.text(), kBefore) << "the preedit reached the text before it was committed";

  // The preedit is drawn in the line, after the caret, over at least half
  // the width its four characters take.
  QCoreApplication::processEvents();
  const QImage shown = area->grab().toImage();
  ASSERT_EQ(shown.size(), before.size());
  const qreal scale = shown.devicePixelRatio();
  const QRect band(QPoint(int(caret.left() * scale), int((caret.top() + 1) * scale)),
                   QPoint(shown.width() - 1, int((caret.bottom() - 1) * scale)));
  const int preeditWidth = int(area->fontMetrics().horizontalAdvance(QStringLiteral("にほんご")) * scale);
  EXPECT_GE(changedColumns(before, shown, band), preeditWidth / 2)
      << "the preedit is not drawn in the text area's line";

  // fcitx5 shows Mozc's candidates in a window of its own, placed by the
  // caret the text area reports: below the line, its left edge near the
  // caret. Every candidate window is looked at, whichever Mozc opens first.
  const QRect caretNow = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QRect caretOnScreen(area->mapToGlobal(caretNow.topLeft()), caretNow.size());
  const int line = area->fontMetrics().height();
  std::vector<ShownWindow> candidates;
  ASSERT_TRUE(waitFor(
      [&] {
        candidates = othersShown();
        return !candidates.empty();
      },
      5000))
      << "no candidate window was shown";
  for (const ShownWindow& candidate : candidates) {
    EXPECT_LE(std::abs(candidate.frame.top() - caretOnScreen.bottom()), line)
        << candidate.line.toStdString() << "; caret " << caretOnScreen.x() << "," << caretOnScreen.y() << " "
        << caretOnScreen.width() << "x" << caretOnScreen.height();
    EXPECT_LE(std::abs(candidate.frame.left() - caretOnScreen.left()), preeditWidth + line)
        << candidate.line.toStdString() << "; caret " << caretOnScreen.x() << "," << caretOnScreen.y();
  }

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
