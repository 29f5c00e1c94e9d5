#include "key_panel_frame.h"

#include <QPushButton>

#include "form_font.h"
#include "key_box.h"
#include "prompt_label.h"

namespace sorv {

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

  setEnabled(false);
  hide();
}

}  // namespace sorv
