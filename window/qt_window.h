// The main window (Form1) of either program: the text area, the key panel over
// it, the menu bar and the file dialog, behind the WindowOps the logic calls.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <string_view>

#include "window/file_dialog.h"
#include "window/form_layout.h"
#include "shared/window_ops.h"
#include "text_view/text_view.h"

class QAction;

namespace sorv {

class KeyPanelFrame;

class QtWindow : public QMainWindow, public WindowOps {
  Q_OBJECT

 public:
  // Builds every control of `form`, the key box holding `keyBoxText`; the
  // window is placed but not shown, and the key panel is disabled and hidden.
  QtWindow(const FormLayout& form, const QString& keyBoxText, QWidget* parent = nullptr);

  // The command of the menu named `name`. Throws std::invalid_argument when
  // there is none, so a misspelt name stops the program at start-up.
  QAction* command(std::string_view name) const;

  // Asked when the window is closed by its frame; the close goes ahead when
  // it returns true. Without one, the window closes at once.
  void setCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }

  TextView* textArea() const { return text1_; }
  KeyPanelFrame* keyPanel() const { return frame1_; }

  // WindowOps.
  void setCaption(std::string_view caption) override;
  int clientWidth() const override;
  int clientHeight() const override;
  std::string text() const override;
  UndecodableBytes setText(std::string_view text) override;
  std::unique_ptr<TextSource> textToSave(std::string_view fileName) override;
  UndecodableBytes setLoadedText(std::string_view text, std::string_view fileName) override;
  UndecodableBytes setLoadedText(LoadBuffer&& text, std::string_view fileName) override;
  void setTextSize(int width, int height) override;
  void setPanelEnabled(bool enabled) override;
  void setPanelVisible(bool visible) override;
  std::string keyBoxText() const override;
  void setKeyBoxText(std::string_view text) override;
  void setDialogFilter(std::string_view filter) override;
  void setDialogStart(std::string_view folder, std::string_view name) override;
  void showOpenDialog() override;
  void showSaveDialog() override;
  std::string dialogFileName() const override;
  MessageButton showMessage(std::string_view text, MessageStyle style) override;
  void endProgram() override;

 signals:
  void resized();           // Form_Resize
  void textChanged();       // Text1_Change
  void keyButtonClicked();  // Command1_Click
  // One local file was dropped on the text area: its absolute path, in the
  // file system's bytes.
  void fileDropped(const QByteArray& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // setLoadedText's checks before `take` gives the view the text.
  UndecodableBytes takeLoadedText(std::string_view text, std::string_view fileName,
                                  const std::function<UndecodableBytes(const Cp932Scan&)>& take);
  // Gives the keyboard back to `had` after a dialog or message box, or to the
  // text area when `had` is gone or hidden.
  void restoreFocus(QWidget* had);
  // The keyboard follows the key panel: into its key box, text selected, when
  // it is shown and enabled; back to the text area when it closes while the
  // keyboard was in it.
  void keyboardIntoPanel();
  void keyboardOutOfPanel();
  // Command1 pressed: Command1_Click, then the keyboard to the key box if the
  // panel is still open.
  void keyButtonPressed();

  TextView* text1_;
  KeyPanelFrame* frame1_;
  FileDialog commonDialog1_;
  std::function<bool()> closeQuery_;
  bool ending_ = false;
  bool shownBefore_ = false;
};

}  // namespace sorv
