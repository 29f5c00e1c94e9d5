// The key panel used from the keyboard alone, in both programs: キーの変更
// gives the key box the keyboard, Return presses 登録, and Ctrl+Tab moves
// between the text and the panel. Run on the offscreen platform and, under
// Xvfb, on X itself with each key pressed through the server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/qt_window.h"
#include "message_catcher.h"
#include "text_view_probe.h"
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

      sorv::test::MessageCatcher messages;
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
      // A refused key says why in a box, which the catcher closes.
      if (!c.accepted) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000)) << which << ": no message";
      }

      if (c.accepted) {
        EXPECT_TRUE(messages.texts.isEmpty()) << which;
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

// A refused key says why, then leaves the panel open with the box empty and
// the old key in force. Keys that hold what the masked box hides arrive by
// paste, as they do from a password manager or a mail.
TEST(KeyPanelKeyboard, ARefusedKeySaysWhyAndKeepsTheOldKey) {
  const struct {
    const char* what;
    QString pasted;
    const char* reason;  // how the message begins
  } cases[] = {
      {"eleven characters", QStringLiteral("k1234567890"), "キーが１０文字を超えています。"},
      {"a full-width letter", QStringLiteral("ab\uFF43"), "キーに半角でない文字（全角文字）が含まれています。"},
      {"a character Shift-JIS cannot hold", QStringLiteral("ab\u00E9"),
       "キーに半角でない文字（シフトJISで表せない文字）が含まれています。"},
      {"a TAB", QStringLiteral("ab\tcd"), "キーに制御文字（タブや改行など）が含まれています。"},
      {"an escape character", QStringLiteral("ab\x1B" "cd"), "キーに制御文字（タブや改行など）が含まれています。"},
      {"a trailing space", QStringLiteral("abcd "), "キーの先頭か末尾に空白があります。"},
      {"a leading space", QStringLiteral(" abcd"), "キーの先頭か末尾に空白があります。"},
      {"nothing", QString(), "キーが入力されていません。"},
  };
  for (const std::string program : sorv::test::kPrograms) {
    for (const auto& c : cases) {
      const std::string which = program + ": " + c.what;
      auto wired = started(program);
      QtWindow& window = wired->window();
      sorv::KeyBox* box = window.keyPanel()->keyBox();
      chooseChangeKey(window);
      QApplication::clipboard()->setText(c.pasted);
      box->selectAll();
      box->paste();
      ASSERT_EQ(box->text(), c.pasted) << which << ": the box holds what was pasted";
      sorv::test::MessageCatcher messages;

      QTest::mouseClick(window.keyPanel()->button(), Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000)) << which << ": no message";
      EXPECT_EQ(messages.texts.size(), 1) << which;

      EXPECT_TRUE(messages.texts[0].startsWith(QString::fromUtf8(c.reason))) << which << ": " << messages.texts[0].toStdString();
      EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("キーは変更していません"))) << which;
      EXPECT_EQ(box->text(), QString()) << which;
      EXPECT_TRUE(window.keyPanel()->isVisible()) << which;
      EXPECT_EQ(wired->key(), sorv::test::keyOf("quillbex")) << which;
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
