// What a screen reader learns of each control of the window, read through
// QAccessible as assistive technology reads it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "editor/editor_form.h"
#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/qt_window.h"
#include "reader/reader_form.h"
#include "text_view/text_view.h"

namespace {

using sorv::QtWindow;

// Null when QAccessible has no interface for the object; the tests assert on that before using it.
QAccessibleInterface* accessibleOf(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

TEST(Accessibility, EveryControlHasAJapaneseNameAndADescription) {
  // Both forms are built with the key panel enabled and shown, so that every control listed below
  // exists and is read from a shown window.
  for (const sorv::FormLayout* form : {&sorv::editor::kEditorForm, &sorv::reader::kReaderForm}) {
    QtWindow window(*form, QStringLiteral("quillbex"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setPanelEnabled(true);
    window.setPanelVisible(true);
    sorv::KeyPanelFrame* panel = window.keyPanel();
    QToolButton* toggle = panel->keyBox()->echoToggleButton();
    ASSERT_NE(toggle, nullptr);

    // Each control with the Japanese name and the role assistive technology must read from it;
    // which is also the label of any failure.
    const struct {
      QObject* control;
      QString name;
      QAccessible::Role role;
    } controls[] = {
        {window.textArea(), QStringLiteral("本文"), QAccessible::EditableText},
        {panel, QStringLiteral("キーの変更"), QAccessible::Grouping},
        {panel->keyBox(), QStringLiteral("キー"), QAccessible::EditableText},
        // A check box: checked while the key is shown.
        {toggle, QStringLiteral("キーを表示"), QAccessible::CheckBox},
        {panel->button(), QStringLiteral("登録"), QAccessible::Button},
    };
    for (const auto& c : controls) {
      const std::string which = c.name.toStdString();
      QAccessibleInterface* face = accessibleOf(c.control);
      ASSERT_NE(face, nullptr) << which;
      EXPECT_EQ(face->text(QAccessible::Name), c.name) << which;
      EXPECT_EQ(face->role(), c.role) << which;
      const QString description = face->text(QAccessible::Description);
      EXPECT_FALSE(description.isEmpty()) << which;
      // Japanese, not a placeholder in English: its first character is no ASCII.
      EXPECT_GT(description.isEmpty() ? 0 : description.front().unicode(), 0x7F) << which;
    }
  }
}

TEST(Accessibility, ThePromptLabelsTheKeyBox) {
  // The window is never shown here; the buddy and the accessible label relation must hold without
  // it.
  QtWindow window(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  sorv::KeyPanelFrame* panel = window.keyPanel();
  EXPECT_EQ(panel->label()->buddy(), panel->keyBox());

  bool labelled = false;
  // The check passes if any label relation points at the prompt label; relations to other objects
  // are ignored.
  for (const auto& [other, relation] : accessibleOf(panel->keyBox())->relations(QAccessible::Label)) {
    labelled = labelled || other->object() == panel->label();
  }
  EXPECT_TRUE(labelled) << "the key box names no label";
}

// The toggle keeps its name; whether the key is shown is its checked state.
TEST(Accessibility, TheShowKeyToggleTellsItsStateByBeingChecked) {
  QtWindow window(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  sorv::KeyBox* keyBox = window.keyPanel()->keyBox();
  QToolButton* toggle = keyBox->echoToggleButton();
  ASSERT_NE(toggle, nullptr);
  QAccessibleInterface* face = accessibleOf(toggle);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->state().checkable);

  // Setting each state through echoToggle must show at once in the button's checked state and in
  // the box's echo mode, while the name stays the same.
  for (const bool shown : {true, false}) {
    keyBox->echoToggle()->setChecked(shown);
    EXPECT_EQ(face->state().checked, shown);
    EXPECT_EQ(keyBox->echoMode() == QLineEdit::Normal, shown);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("キーを表示"));
  }
}

}  // namespace
