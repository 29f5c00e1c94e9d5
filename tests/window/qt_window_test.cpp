/*
 * Tests QtWindow on its own, built from a small form with one ファイル menu and its exit entry. The
 * fixture builds a fresh window for each test and shows it, waiting until it is exposed so that
 * geometry, focus and painting are real. The tests cover where the window, the text area and the
 * key panel are placed and how they are drawn. They also cover how text crosses between the code
 * page's bytes and the view, with its change signal and its reports of bytes that are no
 * character, and how message boxes, file dialogs and closing behave. Modal windows are handled
 * through whenModalOpens, armed before the call that opens them, because that call does not return
 * until the window is closed.
 */
#include "next_modal.h"
#include "window/qt_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/file_commands.h"
#include "child_process.h"
#include "shared/load_exceeds_memory.h"
#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "text_view_probe.h"

namespace {

using sorv::MessageButton;
using sorv::MessageStyle;
using sorv::QtWindow;

// The third field names the menu an entry belongs to, empty for one on the bar, and the fourth is
// the shortcut.
constexpr std::array kMenu{
    sorv::MenuEntry{"IDFILES", "ファイル", ""},
    sorv::MenuEntry{"exit", "終了", "IDFILES", "Ctrl+E"},
};
// A text area narrower than the client area, as the reader has, shows that
// the two sizes are kept apart.
constexpr sorv::FormLayout kForm{649, 465, 633, 465, kMenu};

using sorv::test::whenModalOpens;

// A member window is built anew for each test, and SetUp's ASSERT ends the test early if the
// window is never exposed.
class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  sorv::TextView* text1() const { return window.textArea(); }
  sorv::KeyPanelFrame* frame1() const { return window.keyPanel(); }

  // The second argument appears as the key box's starting text, as
  // LaysOutTheKeyPanelDisabledAndHidden checks.
  QtWindow window{kForm, QStringLiteral("quillbex")};
};

TEST_F(QtWindowTest, PlacesTheWindowAndTheTextArea) {
  EXPECT_EQ(window.pos(), QPoint(250, 155));
  EXPECT_EQ(window.clientWidth(), 649);
  EXPECT_EQ(window.clientHeight(), 465);
  // The menu bar is above the client area, not over it.
  EXPECT_EQ(window.centralWidget()->y(), window.menuBar()->height());
  EXPECT_EQ(text1()->geometry(), QRect(0, 0, 633, 465));
  // The vertical scroll bar is always shown and the horizontal one never.
  EXPECT_EQ(text1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(text1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(text1()->palette().color(QPalette::Base), QColor(Qt::white));
  // After show, the keyboard is in the text area without any click.
  EXPECT_EQ(QApplication::focusWidget(), text1());
}

TEST_F(QtWindowTest, LaysOutTheKeyPanelDisabledAndHidden) {
  struct Placed {
    QWidget* control;
    QRect geometry;
  };
  // The panel's rectangle is in central-widget coordinates, and its three controls' rectangles are
  // in the panel's own.
  const Placed placed[] = {
      {frame1(), QRect(96, 32, 201, 105)},
      {frame1()->label(), QRect(8, 16, 185, 33)},
      {frame1()->keyBox(), QRect(8, 64, 129, 25)},
      {frame1()->button(), QRect(136, 64, 57, 25)},
  };
  for (const auto& [control, geometry] : placed) {
    EXPECT_EQ(control->geometry(), geometry) << control->objectName().toStdString();
  }
  EXPECT_EQ(frame1()->parentWidget(), window.centralWidget());
  EXPECT_EQ(frame1()->frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(frame1()->isVisible());
  EXPECT_FALSE(frame1()->isEnabled());
  EXPECT_EQ(frame1()->label()->text(),
            QStringLiteral("　キーを半角１０文字以内で入力してください。"));
  EXPECT_TRUE(frame1()->label()->wordWrap());
  EXPECT_EQ(frame1()->button()->text(), QStringLiteral("登録"));
  // The key box starts with the text given to the window's constructor.
  EXPECT_EQ(frame1()->keyBox()->text(), QStringLiteral("quillbex"));
}

TEST_F(QtWindowTest, TheKeyPanelLiesOverTheTextAreaAndStaysPutOnResize) {
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
  EXPECT_TRUE(frame1()->isVisible());
  EXPECT_TRUE(frame1()->isEnabled());
  // childAt finds the topmost widget at the panel's centre; that it is the panel or one of its
  // children shows the panel is stacked above the text area.
  QWidget* onTop = window.centralWidget()->childAt(frame1()->geometry().center());
  EXPECT_TRUE(onTop == frame1() || frame1()->isAncestorOf(onTop));

  QSignalSpy resized(&window, &QtWindow::resized);
  // The sizes run both smaller and larger than the form's and end at 649 by 465; the panel keeps
  // its rectangle and stays visible throughout.
  for (QSize size : {QSize(120, 90), QSize(900, 700), QSize(649, 465)}) {
    window.resize(size);
    // Lets the queued resize events be handled before the geometry is read.
    QTest::qWait(0);
    EXPECT_EQ(frame1()->geometry(), QRect(96, 32, 201, 105))
        << size.width() << "x" << size.height();
    EXPECT_TRUE(frame1()->isVisible());
  }
  // At least one resized signal per size; more are allowed.
  EXPECT_GE(resized.count(), 3);

  window.setPanelVisible(false);
  window.setPanelEnabled(false);
  EXPECT_FALSE(frame1()->isVisible());
  EXPECT_FALSE(frame1()->isEnabled());
}

TEST_F(QtWindowTest, ClientSizeFollowsTheWindowAndSetTextSizeFitsTheTextArea) {
  window.resize(800, 600);
  QTest::qWait(0);
  EXPECT_EQ(window.clientWidth(), 800);
  // The client height is the window's height less the menu bar's, here 600 minus that height.
  EXPECT_EQ(window.clientHeight(), 600 - window.menuBar()->height());
  window.setTextSize(window.clientWidth(), window.clientHeight());
  EXPECT_EQ(text1()->size(), window.centralWidget()->size());
}

TEST_F(QtWindowTest, EveryFontIsTheJapaneseGothicFace) {
  struct Expected {
    QWidget* control;
    qreal points;
  };
  const Expected expected[] = {
      {text1(), 12},
      {frame1(), 14.25},
      {frame1()->label(), 12},
      {frame1()->keyBox(), 14.25},
      {frame1()->button(), 12},
      // The menu bar keeps the desktop's own size, as every other program's.
      {window.menuBar(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF()},
  };
  for (const auto& [control, points] : expected) {
    // QFontInfo gives the face actually matched, while font().family() keeps the name asked for;
    // both are checked, along with the point size asked for.
    const QFontInfo used(control->font());
    EXPECT_EQ(control->font().family(), QStringLiteral("ＭＳ Ｐゴシック"))
        << control->objectName().toStdString();
    EXPECT_EQ(used.family(), QStringLiteral("IPAPGothic")) << control->objectName().toStdString();
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), points) << control->objectName().toStdString();
  }
}

TEST_F(QtWindowTest, NoCaptionOfThePanelIsCutOff) {
  QLabel* label = frame1()->label();
  // For a word-wrapped label, heightForWidth at its own width is the height its text needs, which
  // must not exceed the height it has.
  EXPECT_LE(label->heightForWidth(label->width()), label->height());
  QPushButton* button = frame1()->button();
  // Eight pixels are left for the button's frame and margins.
  EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8);
  // A line edit draws its text clipped to the contents rectangle its style
  // leaves inside the frame; the font's whole line must fit in it.
  QLineEdit* keyBox = frame1()->keyBox();
  // Filled in the way QLineEdit fills the option for its own painting, so the style returns the
  // same contents rectangle the box draws into.
  QStyleOptionFrame panel;
  panel.initFrom(keyBox);
  panel.rect = keyBox->rect();
  panel.lineWidth = keyBox->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, keyBox);
  panel.state |= QStyle::State_Sunken;
  const QRect contents =
      keyBox->style()->subElementRect(QStyle::SE_LineEditContents, &panel, keyBox);
  EXPECT_GE(contents.height(), keyBox->fontMetrics().height());
}

TEST_F(QtWindowTest, ALongestKeyFitsTheKeyBoxMaskedOrNot) {
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
  sorv::KeyBox* keyBox = frame1()->keyBox();
  // A box too narrow for its text scrolls it to keep the cursor in view, so
  // the picture with the cursor at the end differs from the one with the
  // cursor at the start. Without focus no cursor is drawn; an opened panel
  // gives the box the keyboard, so it is taken away here.
  keyBox->clearFocus();
  // The first key is ten ordinary letters and the second ten wide ones, each as long as the
  // label's ten-character limit allows.
  for (const QString& key : {QStringLiteral("quillbexqu"), QStringLiteral("MMMMMMMMMM")}) {
    keyBox->setText(key);
    for (bool shown : {false, true}) {
      keyBox->echoToggle()->setChecked(shown);
      keyBox->setCursorPosition(0);
      const QImage atStart = keyBox->grab().toImage();
      keyBox->setCursorPosition(static_cast<int>(key.size()));
      const QImage atEnd = keyBox->grab().toImage();
      // Every case must look the same at both cursor positions except the shown ten Ms, whose two
      // pictures are not compared.
      if (!shown || key != QStringLiteral("MMMMMMMMMM")) {
        EXPECT_EQ(atStart, atEnd) << key.toStdString() << (shown ? " shown" : " masked");
      }
    }
  }
}

TEST_F(QtWindowTest, TypingRaisesTheChangeOncePerEdit) {
  QSignalSpy changes(&window, &QtWindow::textChanged);
  // Each typed character is one change, so two here.
  QTest::keyClicks(text1(), "ab");
  EXPECT_EQ(changes.count(), 2);
  // A key event with no key code but a text is typed as one edit, the third.
  QTest::sendKeyEvent(QTest::Click, text1(), Qt::Key_unknown, QStringLiteral("鍵"), Qt::NoModifier);
  EXPECT_EQ(changes.count(), 3);
  QTest::keyClick(text1(), Qt::Key_Return);
  QTest::keyClick(text1(), Qt::Key_Backspace);
  // Return and Backspace are one change each, five in all.
  EXPECT_EQ(changes.count(), 5);
  QTest::keyClick(text1(), Qt::Key_Left);
  EXPECT_EQ(changes.count(), 5) << "moving the cursor changes nothing";
  // text() gives bytes in the code page, not UTF-8: the character typed as text comes back as two
  // bytes after ab, and the line break is gone again after Backspace.
  EXPECT_EQ(window.text(), "ab\x8C\xAE");
}

TEST_F(QtWindowTest, SettingTheTextRaisesTheChangeOnlyWhenTheContentsDiffer) {
  QSignalSpy changes(&window, &QtWindow::textChanged);
  struct Step {
    const char* what;
    std::string text;
    int changesAfter;
  };
  // changesAfter counts every change since the spy began, so each row adds one or none.
  const Step steps[] = {
      {"empty over empty", "", 0},
      {"a text over empty", "\x93\xFA\x96\x7B\r\nabc", 1},
      {"the same text again", "\x93\xFA\x96\x7B\r\nabc", 1},
      {"the same length, other characters", "\x93\xFA\x96\x7B\r\nabd", 2},
      {"the same characters, a line break moved",
       "\x93\xFA\x96\x7B"
       "a\r\nbd",
       3},
      {"a longer text",
       "\x93\xFA\x96\x7B"
       "a\r\nbd\r\n",
       4},
      {"empty again", "", 5},
      // Lines longer than a block are held in several; the same characters
      // with a real line break where one block ends are another text.
      {"a line held in blocks", std::string(5000, 'a'), 6},
      {"that line again", std::string(5000, 'a'), 6},
      {"a line break where its first block ends", std::string(4096, 'a') + "\r\n" + std::string(904, 'a'), 7},
      {"the one line again", std::string(5000, 'a'), 8},
  };
  // In the last rows the 5000 letters are split 4096 + 904 around a CR LF and then joined again,
  // so each of those two sets raises a change although the letters are the same.
  for (const auto& step : steps) {
    window.setText(step.text);
    EXPECT_EQ(changes.count(), step.changesAfter) << step.what;
  }
}

// What is set goes back byte for byte, with the bytes that are no character
// told by the line of the first.
TEST_F(QtWindowTest, AnUneditedTextGoesBackByteForByteAndItsKeptBytesAreTold) {
  const struct {
    const char* description;
    std::string bytes;
    std::optional<std::size_t> firstLine;  // of a byte that is no character, if any
    std::optional<std::size_t> count;      // of such places, where counted by hand
    std::optional<QString> shown;          // as the view draws it, where checked
  } cases[] = {
      // 日本語 CR LF テキスト CR LF
      {"Japanese text with CR LF", "\x93\xFA\x96\x7B\x8C\xEA\r\n\x83\x65\x83\x4C\x83\x58\x83\x67\r\n",
       std::nullopt, 0, QStringLiteral("日本語\nテキスト\n")},
      // A lead byte before a CR has no trail byte.
      {"lead byte before CR LF on the second line", "ok\r\n\x93\r\n", 2, 1, std::nullopt},
      {"lead byte before a space", "\x82 x\r\n", 1, std::nullopt, std::nullopt},
      {"unassigned pair", "a\x85\x40" "b\r\n", 1, std::nullopt, std::nullopt},
      {"lead byte at the end of a line", "ok\x82\r\nnext\r\n", 1, std::nullopt, std::nullopt},
      {"lead byte at the end of the text", "ok\r\n\x82", 2, std::nullopt, std::nullopt},
      {"an unassigned pair between あ and い", "\x82\xA0\x85\x40\x82\xA2\r\n", 1, std::nullopt, std::nullopt},
      {"binary with NUL bytes", std::string("ok\r\n\x00\xFF\x81\x0A\x9F\xEF\x40\r\n", 13), 2, std::nullopt,
       std::nullopt},
      // A lone CR or LF is kept as it is, but is none of the bytes a load warns of.
      {"lone CR and LF", "a\rb\nc\r\n", std::nullopt, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const sorv::UndecodableBytes report = window.setText(c.bytes);
    // firstLine counts lines from 1, so a byte on the text's second line reports 2; count is
    // checked only where a row gives it.
    if (c.firstLine) {
      EXPECT_GT(report.count, 0u);
      EXPECT_EQ(report.firstLine, *c.firstLine);
    } else {
      EXPECT_EQ(report.count, 0u);
    }
    if (c.count) {
      EXPECT_EQ(report.count, *c.count);
    }
    if (c.shown) {
      EXPECT_EQ(sorv::test::shownText(*text1()), *c.shown);
    }
    // Every row's bytes come back unchanged, NULs and lone CR or LF included; the binary row is
    // built with an explicit length of 13 so its NUL byte is part of the string.
    EXPECT_EQ(window.text(), c.bytes);
  }
}

TEST_F(QtWindowTest, LinesTypedWithEnterLeaveAsCrLf) {
  text1()->setFocus();
  QTest::keyClicks(text1(), "ab");
  QTest::keyClick(text1(), Qt::Key_Return);
  QTest::keyClicks(text1(), "c");
  // Return is stored as CR LF, not as the view's own line break.
  EXPECT_EQ(window.text(), "ab\r\nc");
}

TEST_F(QtWindowTest, TextTheCodePageCannotHoldIsReportedWithItsPlace) {
  window.setText("ok\r\n");
  QTest::keyClick(text1(), Qt::Key_End, Qt::ControlModifier);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"x\U0001F600"));
  QApplication::sendEvent(text1(), &typed);
  try {
    (void)window.text();
    FAIL() << "an emoji was encoded";
  } catch (const sorv::UnencodableCharacter& error) {
    EXPECT_EQ(error.line(), 2u);
    EXPECT_EQ(error.column(), 2u);
    EXPECT_EQ(error.codePoint(), 0x1F600u);
  }
}

TEST_F(QtWindowTest, TheKeyBoxCrossesInTheCodePage) {
  // setKeyBoxText decodes code-page bytes for the box and keyBoxText encodes them back, so the
  // same bytes return.
  window.setKeyBoxText(
      "\x82\xA0"
      "bc");  // あbc
  EXPECT_EQ(frame1()->keyBox()->text(), QStringLiteral("あbc"));
  EXPECT_EQ(window.keyBoxText(),
            "\x82\xA0"
            "bc");
  frame1()->keyBox()->setText(QStringLiteral("k\U0001F511"));
  // A character the code page cannot hold throws when the box's text is read, not when it is set.
  EXPECT_THROW((void)window.keyBoxText(), sorv::UnencodableCharacter);
}

TEST_F(QtWindowTest, TheKeyBoxMasksTheKeyUntilTheEyeIsPressed) {
  sorv::KeyBox* keyBox = frame1()->keyBox();
  QAction* eye = keyBox->echoToggle();
  EXPECT_EQ(keyBox->echoMode(), QLineEdit::Password);
  ASSERT_TRUE(eye->isCheckable());
  EXPECT_FALSE(eye->isChecked());
  EXPECT_TRUE(keyBox->actions().contains(eye));
  // The icon's cache key stands for the masked picture, so a different key after the toggle shows
  // the icon changed.
  const qint64 maskedIcon = eye->icon().cacheKey();

  eye->trigger();
  EXPECT_EQ(keyBox->echoMode(), QLineEdit::Normal);
  EXPECT_NE(eye->icon().cacheKey(), maskedIcon);
  eye->trigger();
  EXPECT_EQ(keyBox->echoMode(), QLineEdit::Password);
  // Toggling twice returns to masking and leaves the text untouched.
  EXPECT_EQ(keyBox->text(), QStringLiteral("quillbex"));

  // The eye sits at the right end inside the box.
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
  QWidget* button = nullptr;
  // The eye's button is found among the widgets the action is attached to, as the one whose parent
  // is the key box.
  for (QObject* object : eye->associatedObjects()) {
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->parentWidget() == keyBox)
      button = widget;
  }
  ASSERT_NE(button, nullptr);
  // Its left edge lies in the box's right half and its right edge within the box.
  EXPECT_GT(button->geometry().left(), keyBox->width() / 2);
  EXPECT_LE(button->geometry().right(), keyBox->width());
  // A real click on the button, not a trigger, also shows the key.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(keyBox->echoMode(), QLineEdit::Normal);
}

TEST_F(QtWindowTest, TheButtonIsForwarded) {
  QSignalSpy clicks(&window, &QtWindow::keyButtonClicked);
  // The panel is enabled and shown first, as a disabled button would not take the click.
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
  QTest::mouseClick(frame1()->button(), Qt::LeftButton);
  // The panel's button click is forwarded as exactly one keyButtonClicked of the window.
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(QtWindowTest, TheCaptionIsShownAsGivenEvenWithQtsModifiedMark) {
  // The platform window's title is read rather than windowTitle(), since that is what the frame
  // shows; the third caption holds Qt's [*] mark, which must appear literally.
  for (const char* caption :
       {"Sorvane", "/tmp/メモ.txt - Sorvane", "/tmp/a[*]b.txt - Sorvane", " - Sorvane"}) {
    window.setCaption(caption);
    EXPECT_EQ(window.windowHandle()->title().toStdString(), caption);
  }
}

// Names reach the caption and messages with CR and LF already escaped; any
// other control character of a name, in whichever encoding, is escaped here.
TEST_F(QtWindowTest, ControlCharactersOfANameShowEscaped) {
  const struct {
    const char* description;
    std::string caption;
    QString shown;
  } cases[] = {
      {"TAB and ESC in UTF-8", "/tmp/a\tb\x1B.txt - Sorvane", QStringLiteral("/tmp/a\\tb\\x1B.txt - Sorvane")},
      {"NEL, a C1 control, in UTF-8", "/tmp/a\xC2\x85" "b.txt", QStringLiteral("/tmp/a\\xC2\\x85b.txt")},
      {"DEL and NUL-free C0 in Shift-JIS", "/tmp/\x83\x65\x7F\x01.txt",  // テ
       QStringLiteral("/tmp/テ\\x7F\\x01.txt")},
      {"a byte that is neither, and a TAB", "/tmp/\x81 \t.txt", QStringLiteral("/tmp/\\x81 \\t.txt")},
      {"printable names stay", "/tmp/メモ\xC2\xA0.txt", QStringLiteral("/tmp/メモ\u00A0.txt")},
  };
  for (const auto& c : cases) {
    window.setCaption(c.caption);
    EXPECT_EQ(window.windowHandle()->title(), c.shown) << c.description;
  }
  QString shownText;
  // whenModalOpens takes the next modal window that opens, here the message box, and the text
  // shown is copied out of it.
  whenModalOpens([&](QWidget* modal) { shownText = qobject_cast<QMessageBox*>(modal)->text(); });
  window.showMessage("開けませんでした。\r/tmp/a\tb\x1B.txt\r理由: x", MessageStyle::WarningOk);
  // A CR in a message becomes a line break, while the name's TAB and ESC are escaped as in the
  // caption.
  EXPECT_EQ(shownText, QStringLiteral("開けませんでした。\n/tmp/a\\tb\\x1B.txt\n理由: x"));
}

TEST_F(QtWindowTest, MessageBoxesHaveTheTitleIconAndButtonsOfTheirStyle) {
  struct Case {
    MessageStyle style;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    MessageButton expected;
    QMessageBox::StandardButton defaultButton;  // what Return presses; NoButton where there is one button
  };
  const Case cases[] = {
      {MessageStyle::InformationOk, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
       MessageButton::Ok, QMessageBox::NoButton},
      {MessageStyle::OkCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Ok, MessageButton::Ok, QMessageBox::Ok},
      {MessageStyle::OkCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, MessageButton::Cancel, QMessageBox::Ok},
      {MessageStyle::OkCancelDefaultCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Ok, MessageButton::Ok, QMessageBox::Cancel},
      {MessageStyle::OkCancelDefaultCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, MessageButton::Cancel, QMessageBox::Cancel},
      {MessageStyle::WarningOk, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
       MessageButton::Ok, QMessageBox::NoButton},
      {MessageStyle::WarningOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Ok, MessageButton::Ok, QMessageBox::Cancel},
      {MessageStyle::WarningOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, MessageButton::Cancel, QMessageBox::Cancel},
  };
  for (const auto& row : cases) {
    QString shownText;
    // The handler is armed anew for each row before showMessage opens the box.
    whenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Sorvane"));
      EXPECT_EQ(box->icon(), row.icon);
      EXPECT_EQ(box->standardButtons(), row.buttons);
      // PlainText keeps the message's <b> as written instead of making the text bold.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      if (row.defaultButton != QMessageBox::NoButton) {
        EXPECT_EQ(box->defaultButton(), box->button(row.defaultButton));
      }
      shownText = box->text();
      // Clicking the row's button ends the box's event loop, and showMessage returns that button
      // as a MessageButton.
      box->button(row.press)->click();
    });
    EXPECT_EQ(window.showMessage("内容が変更されています。\r終了しますか？ <b>", row.style),
              row.expected);
    EXPECT_EQ(shownText, QStringLiteral("内容が変更されています。\n終了しますか？ <b>"));
  }
}

// A load runs in its handler, so what the user types or clicks meanwhile
// waits in the queue: posted here before the load ends, it must not reach
// the loaded text; input after the load is taken as ever.
TEST_F(QtWindowTest, InputQueuedWhileALoadRunsIsDroppedNotTypedIntoTheLoadedText) {
  const std::string loaded = "loaded\r\nsecond\r\n";
  struct Queued {
    const char* description;
    std::function<QEvent*()> make;
    QObject* (*target)(QtWindow&);
  };
  const Queued queued[] = {
      {"a key", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
       [](QtWindow& w) -> QObject* { return w.textArea(); }},
      {"an input method's committed text",
       [] {
         auto* event = new QInputMethodEvent;
         event->setCommitString(QStringLiteral("y"));
         return event;
       },
       [](QtWindow& w) -> QObject* { return w.textArea(); }},
      {"a click on the second line",
       [] {
         return new QMouseEvent(QEvent::MouseButtonPress, QPointF(40, 30), QPointF(40, 30), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
       },
       [](QtWindow& w) -> QObject* { return w.textArea()->viewport(); }},
  };
  for (const auto& event : queued) {
    window.setText("before");
    text1()->setFocus();
    // Posted, not sent, so the event waits in the queue while setLoadedText runs.
    QCoreApplication::postEvent(event.target(window), event.make());
    window.setLoadedText(loaded, "/tmp/loaded.txt");
    // Delivers the queued event after the load; the window must drop it.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.text(), loaded) << event.description;
    QTest::keyClick(text1(), Qt::Key_Z);
    // The new Z lands before the loaded text, so the caret is at the start after a load, and the
    // click queued for the second line did not move it.
    EXPECT_EQ(window.text(), "z" + loaded) << event.description << ": the caret stays at the start";
  }
}

// Under an address-space limit, a load the view could not hold beside what the
// program has is refused before the view takes anything, with the file's
// figures, and the window keeps its text. Run in a child, whose limit the test
// process does not share.
TEST_F(QtWindowTest, ALoadBeyondTheRoomUnderTheAddressSpaceLimitIsRefusedAndTheTextKept) {
  if (sorv::testing::kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps beyond any address-space limit";
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  window.setText("kept");
  // 24 MiB in lines of 8 bytes: the view would hold them twice over and more.
  const std::string line = "abcdef\r\n";
  std::string text;
  text.reserve(24 * kMiB);
  while (text.size() < 24 * kMiB) text += line;
  const std::string result = sorv::testing::runInChild({}, [&]() -> std::string {
    // The first figure of statm is the process's whole size in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // 64 MiB of room: a budget of three quarters of it, 48 MiB.
    const auto limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + 64 * kMiB);
    const rlimit value{limit, RLIM_INFINITY};
    // The soft limit is lowered while the hard limit stays unlimited, which lets it be lifted
    // again below.
    if (::setrlimit(RLIMIT_AS, &value) != 0) return "cannot limit the address space";
    std::string outcome;
    // Each figure of the refusal that differs from what is expected adds a note to outcome, so an
    // empty result means all held.
    try {
      window.setLoadedText(text, "/tmp/lines.txt");
      outcome = "the load went through";
    } catch (const sorv::LoadExceedsMemory& refused) {
      if (refused.path() != "/tmp/lines.txt") outcome += "the refusal names " + refused.path() + "; ";
      if (refused.lines() != 3145728) outcome += "lines " + std::to_string(refused.lines()) + "; ";
      if (refused.budget() > 48 * kMiB) outcome += "budget " + std::to_string(refused.budget()) + "; ";
      if (refused.needed() <= 48 * kMiB) outcome += "needed " + std::to_string(refused.needed()) + "; ";
    } catch (const std::exception& error) {
      outcome = std::string("another failure: ") + error.what();
    }
    // Lifted before the text is read back, so the read itself is not cut short by the limit.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &unlimited);
    // The window keeps its earlier text after the refusal.
    if (window.text() != "kept") outcome += "the text changed";
    return outcome;
  });
  EXPECT_EQ(result, "");
}

TEST_F(QtWindowTest, ClosingByTheFrameAsksTheQueryAndEndProgramDoesNot) {
  int asked = 0;
  bool allow = false;
  // The query counts each time it is asked and answers with allow's current value.
  window.setCloseQuery([&] {
    ++asked;
    return allow;
  });
  window.close();
  EXPECT_EQ(asked, 1);
  // A query that answers false keeps the window open.
  EXPECT_TRUE(window.isVisible());
  allow = true;
  window.close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window.isVisible());

  window.show();
  allow = false;
  // endProgram closes without asking: asked stays at 2 although allow is false.
  window.endProgram();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(QtWindowTest, ClosingWithoutAQueryClosesAtOnce) {
  // With no close query set, close hides the window at once.
  window.close();
  EXPECT_FALSE(window.isVisible());
}

class FileDialogTest : public QtWindowTest {
 protected:
  // A scratch folder of its own for each test, for the files the dialogs choose.
  sorv::testkit::ScratchFolder folder;
};

TEST_F(FileDialogTest, OpenOffersTheFiltersAndGivesTheChosenPathInUtf8) {
  const std::string chosen = folder.file("日記.txt");
  sorv::testkit::writeBytes(chosen, "x");
  sorv::testkit::writeBytes(folder.file("page.htm"), "x");

  // The filter is set before the dialog is shown, which then opens with it.
  window.setDialogFilter(sorv::kTextFilter);
  whenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->nameFilters().size(), 2);
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // What Qt made of the patterns after the descriptions' own parentheses.
    EXPECT_EQ(model->nameFilters(), QStringList{QStringLiteral("*.txt")});
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    EXPECT_EQ(model->nameFilters(),
              (QStringList{QStringLiteral("*.html"), QStringLiteral("*.htm")}));
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QStringLiteral("日記.txt"));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept checks the name
  });
  window.showOpenDialog();
  // dialogFileName gives the chosen path in UTF-8, equal to the folder's own path for that name.
  EXPECT_EQ(window.dialogFileName(), chosen);
}

TEST_F(FileDialogTest, SaveGivesANewNameAndCancelGivesNone) {
  window.setDialogFilter(sorv::kCipherFilter);
  whenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("暗号ファイル(*.mqd) (*.mqd)")});
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QStringLiteral("新しい.mqd"));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept checks the name
  });
  window.showSaveDialog();
  // A save dialog accepts a name for a file that does not exist yet.
  EXPECT_EQ(window.dialogFileName(), folder.file("新しい.mqd"));

  whenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  window.showSaveDialog();
  // Cancel leaves the file name empty, replacing the one chosen before.
  EXPECT_EQ(window.dialogFileName(), "");
}

}  // namespace
