// The key panel (Frame1): a borderless panel over the text area with the
// prompt (Label1), the key box (Text2) and the button (Command1).
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace sorv {

class KeyBox;

// Label1's text; it begins with an ideographic space.
inline const QString kKeyPrompt = QStringLiteral("　キーを半角１０文字以内で入力してください。");

class KeyPanelFrame : public QFrame {
  Q_OBJECT

 public:
  // Placed at its fixed place in `parent`; disabled and hidden.
  explicit KeyPanelFrame(QWidget* parent);

  QLabel* label() const { return label_; }
  KeyBox* keyBox() const { return keyBox_; }
  QPushButton* button() const { return button_; }

 private:
  QLabel* label_;
  KeyBox* keyBox_;
  QPushButton* button_;
};

}  // namespace sorv
