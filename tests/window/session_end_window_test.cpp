// Each program's window, started as its main starts it, at the end of the
// desktop session: a session manager of the test's own asks it over XSMP to
// save itself for a logout, and hears whether it asked the user, whether it
// cancelled the logout, and whether its save went through. Needs an X server:
// Qt speaks to a session manager only on X.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "started_program.h"
#include "editor/editor_form.h"
#include "editor/editor_window.h"
#include "reader/reader_form.h"
#include "reader/reader_window.h"
#include "start/application_setup.h"
#include "test_session_manager.h"
#include "text_view/text_view.h"

QT_BEGIN_NAMESPACE
// Failures show the text rather than its code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

sorv::test::TestSessionManager* manager = nullptr;

// Presses `press` on every message box that shows while it lives, and keeps
// each box's text.
class MessageAnswerer : public QObject {
 public:
  explicit MessageAnswerer(QMessageBox::StandardButton press) : press_(press) { qApp->installEventFilter(this); }
  ~MessageAnswerer() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      texts << box->text();
      // Pressed once the box runs its own event loop.
      QTimer::singleShot(0, box, [box, press = press_] { box->button(press)->click(); });
    }
    return false;
  }

 private:
  QMessageBox::StandardButton press_;
};

// What the session manager hears from the program, up to its answer to the
// save; what came before it when none comes within 20 s.
std::vector<std::string> heardUntilTheSaveIsDone() {
  std::vector<std::string> heard;
  // What came is the answer: a time-out shows as what is missing from it.
  (void)QTest::qWaitFor(
      [&] {
        for (std::string line; !(line = manager->nextHeard()).empty();) heard.push_back(line);
        return !heard.empty() && heard.back().rfind("save-done", 0) == 0;
      },
      20000);
  return heard;
}

using sorv::test::startProgram;

const QString kUnsavedEditsQuestion =
    QStringLiteral("内容が変更されています。\n保存していない変更は失われます。続けますか？");

TEST(SessionEndWindow, TheLogoutIsCancelledOnlyWhenTheUserKeepsTheEdits) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "Qt has a session manager on X only";
  ASSERT_FALSE(qApp->sessionId().isEmpty()) << "the test did not register with its session manager";
  const struct {
    const char* description;
    bool edited;
    bool mayInteract;                     // whether the manager lets the program ask
    QMessageBox::StandardButton answer;   // the user's, should the program ask
    std::vector<std::string> heard;       // by the manager
    bool asks;                            // the unsaved edits' question at the logout
    bool closeAsks;                       // a question when the window is closed after it
  } cases[] = {
      {"nothing edited", false, true, QMessageBox::Cancel, {"save-done success"}, false, false},
      {"edited, the user gives the edits up", true, true, QMessageBox::Ok,
       {"interact-request", "interact-done go on", "save-done success"}, true, false},
      {"edited, the user keeps them", true, true, QMessageBox::Cancel,
       {"interact-request", "interact-done cancel", "save-done failure"}, true, true},
      {"edited, no leave to ask", true, false, QMessageBox::Cancel, {"save-done success"}, false, false},
  };
  for (const char* program : {"sorvane", "sorvread"}) {
    for (const auto& c : cases) {
      const std::string where = std::string(program) + ", " + c.description;
      auto started = startProgram(program);
      sorv::QtWindow& window = started->window();
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << where;
      if (c.edited) QTest::keyClicks(window.textArea(), "memo");

      QStringList asked;
      {
        MessageAnswerer answerer(c.answer);
        manager->startLogout(c.mayInteract);
        EXPECT_EQ(heardUntilTheSaveIsDone(), c.heard) << where;
        asked = answerer.texts;
      }
      EXPECT_EQ(asked, c.asks ? QStringList{kUnsavedEditsQuestion} : QStringList{}) << where;

      MessageAnswerer keep(QMessageBox::Cancel);
      window.close();
      EXPECT_EQ(!keep.texts.isEmpty(), c.closeAsks) << where;
      EXPECT_EQ(window.isVisible(), c.closeAsks) << where;
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before the application: Qt registers with the manager as it starts.
  sorv::test::TestSessionManager sessionManager;
  manager = &sessionManager;
  qputenv("SESSION_MANAGER", QByteArray::fromStdString(sessionManager.address()));
  QApplication app(argc, argv);
  sorv::prepareApplication(app, QStringLiteral("sorv-session-test"));
  return RUN_ALL_TESTS();
}
