// The key box (Text2): a line edit that hides the key unless asked to show it.
#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

namespace sorv {

class KeyBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit KeyBox(QWidget* parent = nullptr);

  // The checkable eye at the right end of the box: checked shows the key as
  // typed, unchecked masks it. Starts unchecked.
  QAction* echoToggle() const { return echoToggle_; }
  // The button the box draws for it.
  QToolButton* echoToggleButton() const;

 private:
  void showEcho(bool shown);

  QAction* echoToggle_;
};

}  // namespace sorv
