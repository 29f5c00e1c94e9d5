// What the real-window input method tests ask of fcitx5 and the X server:
// what the input method sent a widget, the state fcitx5 tells, the windows
// other clients show (its candidate window among them).
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QInputMethodEvent>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <vector>

namespace sorv::test {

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
inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > milliseconds) return false;
    QTest::qWait(20);
  }
  return true;
}

// fcitx5-remote's answer about the input context with the keyboard.
inline QString askFcitx(const QStringList& arguments) {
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
inline std::vector<ShownWindow> othersShown() {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  std::vector<ShownWindow> shown;
  if (!tree.waitForFinished(5000)) return shown;
  // 0x600003 "Fcitx5 Input Window": ("..." "...")  157x65+144+139  +144+139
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

// Expects the candidate windows the input method shows (at least one, within
// five seconds) below the preedit's line, their left edge by the preedit:
// `preedit` in root coordinates, `line` the height of a line. Every such
// window is looked at, whichever Mozc opens first.
inline void expectCandidatesBy(const QRect& preedit, int line) {
  std::vector<ShownWindow> candidates;
  ASSERT_TRUE(waitFor(
      [&] {
        candidates = othersShown();
        return !candidates.empty();
      },
      5000))
      << "no candidate window was shown";
  for (const ShownWindow& candidate : candidates) {
    EXPECT_LE(std::abs(candidate.frame.top() - preedit.bottom()), line)
        << candidate.line.toStdString() << "; the preedit is at " << preedit.x() << "," << preedit.y() << " "
        << preedit.width() << "x" << preedit.height();
    EXPECT_TRUE(candidate.frame.left() >= preedit.left() - line && candidate.frame.left() <= preedit.right() + line)
        << candidate.line.toStdString() << "; the preedit is at " << preedit.x() << "," << preedit.y() << " "
        << preedit.width() << "x" << preedit.height();
  }
}

}  // namespace sorv::test
