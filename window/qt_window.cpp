#include "window/qt_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <stdexcept>

#include "codec/cp932_codec.h"
#include "text_view/text_view_memory.h"
#include "window/qt_strings.h"
#include "window/file_drop_filter.h"
#include "window/form_font.h"
#include "window/input_during_load.h"
#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/menu_builder.h"
#include "window/message_box.h"
#include "window/file_name_text.h"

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

  text1_ = new TextView(client);
  text1_->setFont(formFont(12));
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

  connect(text1_, &TextView::contentsChanged, this, &QtWindow::textChanged);
  connect(text1_, &TextView::memoryExhausted, this, [this] {
    showMessage("メモリが足りなくなったため、この操作を取りやめました。\r"
                "貼り付けや元に戻す操作は、もっと小さな範囲に分けて行ってください。",
                MessageStyle::WarningOk);
  });
  connect(frame1_->button(), &QPushButton::clicked, this, &QtWindow::keyButtonPressed);
  // Tab is a character of the text, so Ctrl+Tab and Ctrl+Shift+Tab lead
  // between the text and the panel's controls. Belonging to the panel, they
  // work only while it is shown and enabled. X reports Shift+Tab as Backtab.
  auto* forward = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), frame1_);
  auto* backward = new QShortcut(frame1_);
  backward->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
  connect(forward, &QShortcut::activated, this, [this] { focusNextPrevChild(true); });
  connect(backward, &QShortcut::activated, this, [this] { focusNextPrevChild(false); });
  // The viewport is where the edit control takes its drops; a scroll area
  // hands the platform's drags to the first widget up from the pointer that
  // accepts drops, which must be the viewport for the filter to see them.
  text1_->viewport()->setAcceptDrops(true);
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

namespace {

// The text area's bytes, chunk by chunk, as they stand while they are read.
class ChunksOf final : public TextSource {
 public:
  explicit ChunksOf(const ChunkedText& text) noexcept : text_(text) {}
  void forEachPiece(const std::function<void(std::string_view)>& onPiece) const override {
    text_.forEachChunk(onPiece);
  }

 private:
  const ChunkedText& text_;
};

}  // namespace

// A save of the largest text takes well under a second, so it shows no
// progress; it runs in this handler, so nothing edits the text meanwhile.
std::unique_ptr<TextSource> QtWindow::textToSave(std::string_view) {
  // What cp932Text() refuses, refused before a byte is written.
  if (std::optional<UnencodableCharacter> refused = text1_->document().text().firstRefusal()) throw *refused;
  return std::make_unique<ChunksOf>(text1_->text());
}

UndecodableBytes QtWindow::setLoadedText(std::string_view text, std::string_view fileName) {
  return takeLoadedText(text, fileName, [&](const Cp932Scan& scan) { return text1_->setCp932Text(text, scan); });
}

UndecodableBytes QtWindow::setLoadedText(LoadBuffer&& text, std::string_view fileName) {
  return takeLoadedText(text.bytes(), fileName,
                        [&](const Cp932Scan& scan) { return text1_->setCp932Text(std::move(text), scan); });
}

UndecodableBytes QtWindow::takeLoadedText(std::string_view text, std::string_view fileName,
                                          const std::function<UndecodableBytes(const Cp932Scan&)>& take) {
  // The load ran in this handler and the window did not answer meanwhile:
  // what the user typed or clicked then waits in the queue, and would land
  // in the loaded text (at its start) the moment the handler returns.
  try {
    // Counted before the view takes anything, so a text too large for this
    // machine is refused with its figures and the view stays as it was; the
    // one reading that counts also finds what forms no character.
    const Cp932Scan scan = scanCp932(text);
    refuseLoadBeyond(textViewCountsOf(text, scan), fileName, loadBudget(currentMemoryLimits()));
    const UndecodableBytes undecodable = take(scan);
    dropInputQueuedFor(*this);
    return undecodable;
  } catch (...) {
    dropInputQueuedFor(*this);
    throw;
  }
}

void QtWindow::setTextSize(int width, int height) { text1_->resize(width, height); }

void QtWindow::setPanelEnabled(bool enabled) {
  if (!enabled) keyboardOutOfPanel();
  frame1_->setEnabled(enabled);
  if (enabled) keyboardIntoPanel();
}

void QtWindow::setPanelVisible(bool visible) {
  if (!visible) keyboardOutOfPanel();
  frame1_->setVisible(visible);
  if (visible) {
    frame1_->raise();
    keyboardIntoPanel();
  }
}

void QtWindow::keyboardIntoPanel() {
  if (frame1_->isHidden() || !frame1_->isEnabled()) return;
  // Selected, the key box's text is replaced by the first letter typed.
  frame1_->keyBox()->setFocus(Qt::OtherFocusReason);
  frame1_->keyBox()->selectAll();
}

void QtWindow::keyboardOutOfPanel() {
  // Qt would pass the keyboard of a control it hides to the next one in the
  // tab order, or to none; the text area keeps its caret while it is away.
  QWidget* focus = focusWidget();
  if (focus != nullptr && frame1_->isAncestorOf(focus)) text1_->setFocus(Qt::OtherFocusReason);
}

void QtWindow::keyButtonPressed() {
  emit keyButtonClicked();
  // A refused key leaves the panel open, its box emptied for another try.
  keyboardIntoPanel();
}

std::string QtWindow::keyBoxText() const { return encodeCp932(utf16Of(frame1_->keyBox()->text()), RawBytes::Refuse); }

void QtWindow::setKeyBoxText(std::string_view text) {
  const DecodedText decoded = decodeCp932(text);
  frame1_->keyBox()->setText(fromUtf16(decoded.text));
}

void QtWindow::setDialogFilter(std::string_view filter) { commonDialog1_.setFilter(filter); }

void QtWindow::setDialogStart(std::string_view folder, std::string_view name) {
  commonDialog1_.setStart(folder, name);
}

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
