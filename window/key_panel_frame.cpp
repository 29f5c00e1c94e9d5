#include "window/key_panel_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>

#include "window/form_font.h"
#include "window/key_box.h"
#include "window/prompt_label.h"

namespace sorv {
namespace {

// Qt gives a plain QFrame the role of a border, which screen readers on Linux
// take for a window frame; the panel is a group of controls.
QAccessibleInterface* accessiblePanel(const QString& className, QObject* object) {
  if (className != QLatin1String(KeyPanelFrame::staticMetaObject.className())) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

}  // namespace

KeyPanelFrame::KeyPanelFrame(QWidget* parent)
    : QFrame(parent),
      label_(new PromptLabel(this)),
      keyBox_(new KeyBox(this)),
      button_(new QPushButton(this)) {
  // Positions in logical pixels; the panel is not in a layout, so it stays
  // where it is whatever the window's size.
  setObjectName(QStringLiteral("Frame1"));
  setFrameShape(QFrame::NoFrame);
  setGeometry(96, 32, 201, 105);
  setFont(formFont(14.25));
  setAutoFillBackground(true);

  label_->setObjectName(QStringLiteral("Label1"));
  label_->setGeometry(8, 16, 185, 33);
  label_->setFont(formFont(12));
  label_->setText(kKeyPrompt);

  keyBox_->setObjectName(QStringLiteral("Text2"));
  keyBox_->setGeometry(8, 64, 129, 25);
  keyBox_->setFont(formFont(14.25));

  button_->setObjectName(QStringLiteral("Command1"));
  button_->setGeometry(136, 64, 57, 25);
  button_->setFont(formFont(12));
  button_->setText(QStringLiteral("登録"));

  // The panel is named after the menu command that opens it; the prompt
  // labels the key box, which a screen reader then reads with it. Qt keeps
  // one entry per factory, however many panels install it.
  QAccessible::installFactory(accessiblePanel);
  setAccessibleName(QStringLiteral("キーの変更"));
  setAccessibleDescription(
      QStringLiteral("新しいキーを入力して［登録］を押すと、そのキーに変わります。"));
  label_->setBuddy(keyBox_);
  button_->setAccessibleDescription(QStringLiteral("入力したキーを登録します。"));

  // Return in the key box is a press of 登録, as Return presses the default
  // button of a dialog: the key is typed and sent without leaving the box.
  connect(keyBox_, &QLineEdit::returnPressed, button_, &QPushButton::click);

  setEnabled(false);
  hide();
}

}  // namespace sorv
