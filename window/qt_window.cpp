#include "qt_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <stdexcept>

#include "cp932_codec.h"
#include "file_drop_filter.h"
#include "file_name_text.h"
#include "form_font.h"
#include "key_box.h"
#include "key_panel_frame.h"
#include "menu_builder.h"
#include "message_box.h"
#include "qt_strings.h"
#include "text_area_edit.h"
#include "work_progress.h"

namespace sorv {
QtWindow::QtWindow(const FormLayout& form, const QString& keyBoxText, QWidget* parent)
    : QMainWindow(parent), commonDialog1_(this) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Sorvane"));

  // The client area holds its controls at fixed places, not in a layout: the
  // text area is sized by Form_Resize and the key panel never moves.
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);

  text1_ = new TextAreaEdit(client);
  text1_->setGeometry(0, 0, form.textWidth, form.textHeight);
  text1_->setAccessibleName(QStringLiteral("本文"));
  text1_->setAccessibleDescription(
      QStringLiteral("編集する日本語の文章。ファイルをここへドロップすると読み込みます。"));

  frame1_ = new KeyPanelFrame(client);
  frame1_->raise();
  frame1_->keyBox()->setText(keyBoxText);

  setTabOrder(text1_, frame1_->keyBox());
  setTabOrder(frame1_->keyBox(), frame1_->button());
  text1_->setFocus();

  buildMenuBar(*menuBar(), form.menu);

  connect(text1_, &TextAreaEdit::contentsChanged, this, &QtWindow::textChanged);
  connect(frame1_->button(), &QPushButton::clicked, this, &QtWindow::keyButtonClicked);
  // The viewport is where the edit control takes its drops.
  auto* drops = new FileDropFilter(text1_->viewport());
  connect(drops, &FileDropFilter::fileDropped, this, &QtWindow::fileDropped);

  move(250, 155);
  resize(form.clientWidth, form.clientHeight + menuBar()->heightForWidth(form.clientWidth));
}

QAction* QtWindow::command(std::string_view name) const {
  auto* action = findChild<QAction*>(fromUtf8(name));
  if (!action) throw std::invalid_argument("no menu command named " + std::string(name));
  return action;
}

void QtWindow::setCaption(std::string_view caption) {
  // "[*]" is Qt's mark for the modified flag; a file name may hold it.
  setWindowTitle(readableText(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

int QtWindow::clientWidth() const { return centralWidget()->width(); }

int QtWindow::clientHeight() const { return centralWidget()->height(); }

std::string QtWindow::text() const { return text1_->cp932Text(); }

UndecodableBytes QtWindow::setText(std::string_view text) { return text1_->setCp932Text(text); }

std::string QtWindow::textToSave(std::string_view fileName) {
  WorkProgress progress(this, WorkProgress::Work::Save, readableText(fileName));
  return text1_->cp932Text(&progress);
}

UndecodableBytes QtWindow::setLoadedText(std::string_view text, std::string_view fileName) {
  WorkProgress progress(this, WorkProgress::Work::Load, readableText(fileName));
  return text1_->setCp932Text(text, &progress);
}

void QtWindow::setTextSize(int width, int height) { text1_->resize(width, height); }

void QtWindow::setPanelEnabled(bool enabled) { frame1_->setEnabled(enabled); }

void QtWindow::setPanelVisible(bool visible) {
  frame1_->setVisible(visible);
  if (visible) frame1_->raise();
}

std::string QtWindow::keyBoxText() const { return encodeCp932(utf16Of(frame1_->keyBox()->text()), RawBytes::Refuse); }

void QtWindow::setKeyBoxText(std::string_view text) {
  const DecodedText decoded = decodeCp932(text);
  frame1_->keyBox()->setText(fromUtf16(decoded.text));
}

void QtWindow::setDialogFilter(std::string_view filter) { commonDialog1_.setFilter(filter); }

void QtWindow::showOpenDialog() {
  QWidget* had = focusWidget();
  commonDialog1_.showOpen();
  restoreFocus(had);
}

void QtWindow::showSaveDialog() {
  QWidget* had = focusWidget();
  commonDialog1_.showSave();
  restoreFocus(had);
}

std::string QtWindow::dialogFileName() const { return commonDialog1_.fileName(); }

MessageButton QtWindow::showMessage(std::string_view text, MessageStyle style) {
  QWidget* had = focusWidget();
  const MessageButton pressed = showMessageBox(this, text, style);
  restoreFocus(had);
  return pressed;
}

void QtWindow::restoreFocus(QWidget* had) {
  if (!isVisible()) return;
  // Whether the window gets the keyboard back when its dialog closes is up to
  // the window manager and the platform (the offscreen one does not give it);
  // taken back here, the next key typed goes where the user left off.
  activateWindow();
  QWidget* target = had != nullptr && had->isVisible() && had->isEnabled() ? had : text1_;
  target->setFocus(Qt::OtherFocusReason);
}

void QtWindow::endProgram() {
  ending_ = true;
  close();
  // Outside any event loop, exit() would do nothing but make every later
  // loop, a dialog's included, return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void QtWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  emit resized();
}

void QtWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window manager gives a new window the keyboard; a bare X server does
  // not, and the keys typed first would go wherever the pointer is.
  if (!shownBefore_ && !event->spontaneous()) {
    shownBefore_ = true;
    activateWindow();
  }
}

void QtWindow::closeEvent(QCloseEvent* event) {
  if (ending_ || !closeQuery_ || closeQuery_()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace sorv
