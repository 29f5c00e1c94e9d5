// The key panel used from the keyboard alone, in both programs: キーの変更
// gives the key box the keyboard, Return presses 登録, and Ctrl+Tab moves
// between the text and the panel. Run on the offscreen platform and, under
// Xvfb, on X itself with each key pressed through the server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/qt_window.h"
#include "text_area_probe.h"
#include "typed_keys.h"
#include "wired_program.h"

namespace {

using sorv::QtWindow;
using sorv::test::typeKey;
using sorv::test::typeLetters;

using sorv::test::kCaret;
using sorv::test::kText;
using sorv::test::started;

void chooseChangeKey(QtWindow& window) {
  window.command("IDKEY")->trigger();
  QCoreApplication::processEvents();
}

TEST(KeyPanelKeyboard, ChangeKeyGivesTheKeyBoxTheKeyboardWithItsTextSelected) {
  for (const std::string program : sorv::test::kPrograms) {
    auto wired = started(program);
    QtWindow& window = wired->window();
    sorv::KeyBox* box = window.keyPanel()->keyBox();

    chooseChangeKey(window);
    EXPECT_TRUE(window.keyPanel()->isVisible()) << program;
    EXPECT_EQ(QApplication::focusWidget(), box) << program;
    EXPECT_EQ(box->selectedText(), QStringLiteral("quillbex")) << program;

    // Typing replaces the old key and leaves the text alone.
    typeLetters(window, "k2");
    EXPECT_EQ(box->text(), QStringLiteral("k2")) << program;
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), kText) << program;
  }
}

TEST(KeyPanelKeyboard, ReturnPressesTheButtonAndTheKeyboardGoesWhereTheAnswerLeadsIt) {
  enum class Press { Return, KeypadEnter, Click };
  const struct {
    const char* what;
    const char* typed;  // empty: the selected old key is deleted instead
    Press press;
    bool accepted;
  } cases[] = {
      {"Return, a key of three", "abc", Press::Return, true},
      {"keypad Enter, a key of ten", "k123456789", Press::KeypadEnter, true},
      {"Return, a key of eleven", "k1234567890", Press::Return, false},
      {"Return, an empty key", "", Press::Return, false},
      {"a click on the button, a key of eleven", "k1234567890", Press::Click, false},
  };
  for (const std::string program : sorv::test::kPrograms) {
    for (const auto& c : cases) {
      const std::string which = program + ": " + c.what;
      auto wired = started(program);
      QtWindow& window = wired->window();
      sorv::KeyBox* box = window.keyPanel()->keyBox();
      chooseChangeKey(window);
      ASSERT_EQ(QApplication::focusWidget(), box) << which;

      if (*c.typed == '\0') {
        typeKey(window, Qt::Key_Backspace);
      } else {
        typeLetters(window, c.typed);
      }
      switch (c.press) {
        case Press::Return: typeKey(window, Qt::Key_Return); break;
        case Press::KeypadEnter: typeKey(window, Qt::Key_Enter, Qt::KeypadModifier); break;
        case Press::Click: QTest::mouseClick(window.keyPanel()->button(), Qt::LeftButton); break;
      }
      QCoreApplication::processEvents();

      if (c.accepted) {
        EXPECT_EQ(wired->key(), sorv::test::keyOf(c.typed)) << which;
        EXPECT_FALSE(window.keyPanel()->isVisible()) << which;
        EXPECT_EQ(QApplication::focusWidget(), window.textArea()) << which;
        EXPECT_EQ(sorv::test::caretIndex(*window.textArea()), kCaret) << which;
        typeLetters(window, "x");
        EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("abcxdef")) << which;
      } else {
        EXPECT_EQ(wired->key(), sorv::test::keyOf("quillbex")) << which;
        EXPECT_TRUE(window.keyPanel()->isVisible()) << which;
        EXPECT_EQ(QApplication::focusWidget(), box) << which;
        typeLetters(window, "z");
        EXPECT_EQ(box->text(), QStringLiteral("z")) << which;
        EXPECT_EQ(sorv::test::shownText(*window.textArea()), kText) << which;
      }
    }
  }
}

TEST(KeyPanelKeyboard, CtrlTabMovesBetweenTheTextAndThePanelWhileItIsShown) {
  for (const std::string program : sorv::test::kPrograms) {
    auto wired = started(program);
    QtWindow& window = wired->window();
    QWidget* text = window.textArea();
    sorv::KeyBox* box = window.keyPanel()->keyBox();
    QWidget* button = window.keyPanel()->button();
    chooseChangeKey(window);

    const struct {
      Qt::KeyboardModifiers modifiers;
      QWidget* reached;
    } steps[] = {
        {Qt::ControlModifier, button},
        {Qt::ControlModifier, text},
        {Qt::ControlModifier, box},
        {Qt::ControlModifier | Qt::ShiftModifier, text},
        {Qt::ControlModifier | Qt::ShiftModifier, button},
        {Qt::ControlModifier | Qt::ShiftModifier, box},
        {Qt::ControlModifier | Qt::ShiftModifier, text},
    };
    int step = 0;
    for (const auto& s : steps) {
      typeKey(window, Qt::Key_Tab, s.modifiers);
      EXPECT_EQ(QApplication::focusWidget(), s.reached) << program << ", step " << step++;
    }
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), kText) << program;
    EXPECT_EQ(sorv::test::caretIndex(*window.textArea()), kCaret) << program;

    // In the text, Tab is a character, the panel open or not.
    typeKey(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text) << program;
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("abc\tdef")) << program;

    // Back in the key box, its text is selected as when the panel opened.
    typeKey(window, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), box) << program;
    EXPECT_EQ(box->selectedText(), QStringLiteral("quillbex")) << program;
    typeKey(window, Qt::Key_Return);
    ASSERT_FALSE(window.keyPanel()->isVisible()) << program;

    // With the panel closed, Ctrl+Tab leads nowhere and types nothing.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
      typeKey(window, Qt::Key_Tab, modifiers);
      EXPECT_EQ(QApplication::focusWidget(), text) << program;
    }
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("abc\tdef")) << program;
  }
}

}  // namespace
