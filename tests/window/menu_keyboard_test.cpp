// The menu from the keyboard alone, in both programs: F10 opens ファイル,
// Alt alone puts the keyboard on the menu bar, arrows move, Return chooses,
// Escape leads back to the text with its caret where it was. Run on the
// offscreen platform and, under Xvfb, on X with each key pressed through the
// server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/qt_window.h"
#include "text_view_probe.h"
#include "typed_keys.h"
#include "wired_program.h"

namespace {

using sorv::QtWindow;
using sorv::test::kCaret;
using sorv::test::kText;
using sorv::test::typeKey;

QMenu* filesMenu(QtWindow& window) { return window.findChild<QMenu*>(QStringLiteral("IDFILES")); }

bool waitForPopup(QWidget* popup) {
  return QTest::qWaitFor([popup] { return QApplication::activePopupWidget() == popup; }, 2000);
}

// The keyboard is back in the text, the text and its caret as they were.
void expectBackInTheText(QtWindow& window, const std::string& which) {
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000)) << which;
  EXPECT_EQ(window.menuBar()->activeAction(), nullptr) << which;
  EXPECT_EQ(QApplication::focusWidget(), window.textArea()) << which;
  EXPECT_EQ(sorv::test::caretIndex(*window.textArea()), kCaret) << which;
  sorv::test::typeLetters(window, "x");
  EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("abcxdef")) << which;
}

TEST(MenuKeyboard, F10OpensTheFileMenuAndEscapeLeadsBackToTheText) {
  for (const std::string program : sorv::test::kPrograms) {
    auto wired = sorv::test::started(program);
    QtWindow& window = wired->window();
    QMenu* files = filesMenu(window);
    ASSERT_NE(files, nullptr);

    typeKey(window, Qt::Key_F10);
    ASSERT_TRUE(waitForPopup(files)) << program;
    EXPECT_EQ(window.menuBar()->activeAction(), files->menuAction()) << program;
    EXPECT_EQ(files->activeAction(), files->actions().front()) << program;

    // The first Escape closes the menu and leaves ファイル marked on the bar,
    // the second leaves the bar.
    typeKey(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), window.menuBar()) << program;
    typeKey(window, Qt::Key_Escape);
    expectBackInTheText(window, program);
  }
}

TEST(MenuKeyboard, AltAlonePutsTheKeyboardOnTheMenuBar) {
  const struct {
    const char* what;
    std::function<void(QtWindow&, QMenu*, const std::string&)> then;
  } cases[] = {
      {"Escape",
       [](QtWindow& window, QMenu*, const std::string&) { typeKey(window, Qt::Key_Escape); }},
      {"Return opens ファイル, Escape twice",
       [](QtWindow& window, QMenu* files, const std::string& which) {
         typeKey(window, Qt::Key_Return);
         EXPECT_TRUE(waitForPopup(files)) << which;
         EXPECT_EQ(files->activeAction(), files->actions().front()) << which;
         typeKey(window, Qt::Key_Escape);
         typeKey(window, Qt::Key_Escape);
       }},
      {"Alt again",
       [](QtWindow& window, QMenu*, const std::string&) { sorv::test::tapAlt(window); }},
  };
  for (const std::string program : sorv::test::kPrograms) {
    for (const auto& c : cases) {
      const std::string which = program + ", then " + c.what;
      auto wired = sorv::test::started(program);
      QtWindow& window = wired->window();
      QMenu* files = filesMenu(window);
      ASSERT_NE(files, nullptr);

      sorv::test::tapAlt(window);
      EXPECT_EQ(QApplication::focusWidget(), window.menuBar()) << which;
      EXPECT_EQ(window.menuBar()->activeAction(), files->menuAction()) << which;
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << which;

      c.then(window, files, which);
      expectBackInTheText(window, which);
    }
  }
}

TEST(MenuKeyboard, ArrowsMoveAndReturnChoosesChangeKey) {
  for (const std::string program : sorv::test::kPrograms) {
    auto wired = sorv::test::started(program);
    QtWindow& window = wired->window();
    QMenu* files = filesMenu(window);
    ASSERT_NE(files, nullptr);
    QAction* changeKey = window.command("IDKEY");

    typeKey(window, Qt::Key_F10);
    ASSERT_TRUE(waitForPopup(files)) << program;
    std::vector<QAction*> passed{files->activeAction()};
    while (files->activeAction() != changeKey && passed.size() <= static_cast<std::size_t>(files->actions().size())) {
      typeKey(window, Qt::Key_Down);
      passed.push_back(files->activeAction());
    }
    ASSERT_EQ(files->activeAction(), changeKey) << program;
    // Down comes back up with Up.
    typeKey(window, Qt::Key_Up);
    EXPECT_EQ(files->activeAction(), passed[passed.size() - 2]) << program;
    typeKey(window, Qt::Key_Down);

    typeKey(window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    EXPECT_TRUE(window.keyPanel()->isVisible()) << program;
    EXPECT_EQ(QApplication::focusWidget(), window.keyPanel()->keyBox()) << program;
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), kText) << program;
  }
}

}  // namespace
