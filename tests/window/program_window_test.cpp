// The two programs' windows as their mains build them: menus, the exit
// shortcut, icons, and a picture of each for a person to look at.
#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "next_modal.h"
#include "editor/document_state.h"
#include "started_program.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "editor/editor_window.h"
#include "window/form.h"
#include "window/key_panel_frame.h"
#include "reader/document_state.h"
#include "reader/reader_form.h"
#include "reader/reader_handlers.h"
#include "reader/reader_window.h"
#include "text_view/text_view.h"

namespace {

using sorv::QtWindow;

// "name:caption" per item, a menu's items in brackets, a shortcut in parentheses.
std::string describe(const QList<QAction*>& actions) {
  // Walks the actions in order, putting ", " between items; a submenu's action is described by its
  // menu's object name and title and then its own items, recursively, so nesting shows as nested
  // brackets.
  std::string out;
  for (QAction* action : actions) {
    if (!out.empty()) out += ", ";
    if (QMenu* menu = action->menu()) {
      out += menu->objectName().toStdString() + ":" + menu->title().toStdString() + "[" +
             describe(menu->actions()) + "]";
      continue;
    }
    // A separator has no text of its own, so it is written as "-"; in the expected strings below,
    // each separator's object name is SEP.
    out += action->objectName().toStdString() + ":" +
           (action->isSeparator() ? std::string("-") : action->text().toStdString());
    if (!action->shortcut().isEmpty()) {
      // PortableText gives the same spelling on every platform, such as Ctrl+E, so the expected
      // strings need no per-platform form.
      out += "(" + action->shortcut().toString(QKeySequence::PortableText).toStdString() + ")";
    }
  }
  return out;
}

TEST(ProgramWindowTest, MenusHaveTheirCaptionsNamesAndShortcut) {
  struct Program {
    const char* name;
    const sorv::FormLayout& form;
    std::string menu;
  };
  // The editor's bar carries ファイル and the version command side by side, the reader's only ファイル;
  // both end ファイル with a separator and exit on Ctrl+E.
  const Program programs[] = {
      {"sorvane", sorv::editor::kEditorForm,
       "IDFILES:ファイル[IDNEW:新規作成, IDTEXT:テキストファイル[TSAVE:保存, TLOAD:読込], "
       "IDMQN:暗号ファイル[MSAVE:保存, MLOAD:読込], IDKEY:キーの変更, SEP:-, exit:終了(Ctrl+E)], "
       "IDVER:バージョン"},
      {"sorvread", sorv::reader::kReaderForm,
       "IDFILES:ファイル[IDSAVE:テキストファイル保存, IDLOAD:暗号ファイル読込, IDKEY:キーの変更, "
       "SEP:-, "
       "exit:終了(Ctrl+E)]"},
  };
  for (const auto& program : programs) {
    QtWindow window(program.form, QStringLiteral("quillbex"));
    EXPECT_EQ(describe(window.menuBar()->actions()), program.menu) << program.name;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvane")) << program.name;
  }
}

TEST(ProgramWindowTest, VersionIsACommandOfTheMenuBarItself) {
  QtWindow window(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  // command finds an action by object name, whether it sits in a menu or on the bar itself; an
  // unknown name throws rather than giving null.
  QAction* version = window.command("IDVER");
  EXPECT_EQ(version->menu(), nullptr);
  EXPECT_TRUE(window.menuBar()->actions().contains(version));
  EXPECT_THROW(window.command("IDNONE"), std::invalid_argument);
}

TEST(ProgramWindowTest, ClientAreasHaveTheirProgramsSizes) {
  struct Program {
    const sorv::FormLayout& form;
    QSize client;
    QSize text;
  };
  // The reader's text area is one pixel narrower than its client area, 633 against 634, while the
  // editor's fills its client area exactly.
  for (const auto& [form, client, text] :
       {Program{sorv::editor::kEditorForm, {649, 465}, {649, 465}},
        Program{sorv::reader::kReaderForm, {634, 465}, {633, 465}}}) {
    QtWindow window(form, QStringLiteral("quillbex"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.centralWidget()->size(), client);
    EXPECT_EQ(window.textArea()->size(), text);
    EXPECT_EQ(window.pos(), QPoint(250, 155));
  }
}

using sorv::test::answerNextMessage;

// Sent to the text area, so the shortcut is pressed from where the text is typed.
void pressCtrlE(QtWindow& window) {
  QTest::keyClick(window.textArea(), Qt::Key_E, Qt::ControlModifier);
}

using sorv::test::startProgram;

// The editor asks kExitQuestion and the reader kUnsavedEditsQuestion, as the rows below expect.
const QString kExitQuestion = QStringLiteral("内容が変更されています。\n終了しますか？");
const QString kUnsavedEditsQuestion =
    QStringLiteral("内容が変更されています。\n保存していない変更は失われます。続けますか？");

// The order must match the names in how below, which is indexed by the enumerator's value.
enum class Ending { CtrlE, ExitCommand, Frame };

// Exit (Ctrl+E or the menu) and the window's frame, with and without edits:
// each program's own question, or none; Cancel keeps the window and its text.
TEST(ProgramExit, EachWayOfEndingAsksOnlyAfterEdits) {
  const struct {
    const char* program;
    const char* typed;
    Ending ending;
    QMessageBox::StandardButton answer;
    const QString* question;  // nothing when none is asked
    bool stays;
  } cases[] = {
      {"sorvane", "", Ending::CtrlE, QMessageBox::Cancel, nullptr, false},
      {"sorvane", "memo", Ending::CtrlE, QMessageBox::Cancel, &kExitQuestion, true},
      {"sorvane", "memo", Ending::CtrlE, QMessageBox::Ok, &kExitQuestion, false},
      {"sorvane", "memo", Ending::Frame, QMessageBox::Cancel, &kExitQuestion, true},
      {"sorvread", "", Ending::CtrlE, QMessageBox::Cancel, nullptr, false},
      {"sorvread", "memo", Ending::Frame, QMessageBox::Cancel, &kUnsavedEditsQuestion, true},
      {"sorvread", "memo", Ending::ExitCommand, QMessageBox::Cancel, &kUnsavedEditsQuestion, true},
      {"sorvread", "memo", Ending::ExitCommand, QMessageBox::Ok, &kUnsavedEditsQuestion, false},
  };
  const char* const how[] = {"Ctrl+E", "Exit", "the frame"};
  for (const auto& c : cases) {
    const std::string row = std::string(c.program) + ", typed \"" + c.typed + "\", " +
                            how[static_cast<int>(c.ending)] + ", " + (c.answer == QMessageBox::Ok ? "OK" : "Cancel");
    auto started = startProgram(c.program);
    QtWindow& window = started->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << row;
    window.textArea()->setFocus();
    // With an empty typed string nothing is entered, so the window has no edits and no question is
    // expected.
    QTest::keyClicks(window.textArea(), c.typed);

    QString asked;
    // Armed before the ending because the question opens in its own event loop inside the trigger
    // or close call and would otherwise wait for a click; the shown text lands in asked.
    if (c.question != nullptr) answerNextMessage(c.answer, asked);
    switch (c.ending) {
      case Ending::CtrlE:
        pressCtrlE(window);
        break;
      case Ending::ExitCommand:
        window.command("exit")->trigger();
        break;
      case Ending::Frame:
        window.close();
        break;
    }
    // asked stays empty when no answer was armed, so a row without a question expects an empty
    // string.
    EXPECT_EQ(asked, c.question != nullptr ? *c.question : QString()) << row;
    EXPECT_EQ(window.isVisible(), c.stays) << row;
    // The text reads back as typed in every row, whether the window stayed or closed.
    EXPECT_EQ(window.text(), c.typed) << row;
  }
}

TEST(ProgramWindowTest, IconsRender) {
  for (const char* file :
       {SORV_SOURCE_DIR "/editor/sorvane.svg", SORV_SOURCE_DIR "/reader/sorvread.svg"}) {
    const QImage image = QIcon(QString::fromUtf8(file)).pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull()) << file;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    // More than a quarter of the 4096 pixels, that is over 1024, must have any opacity, so an icon
    // that renders blank or nearly so fails.
    EXPECT_GT(opaque, 64 * 64 / 4) << file;
  }
}

// Saves a picture of each window with the key panel open into the build
// folder, for a person to check that no caption is cut off or drawn in a
// fallback face; the test itself checks that the panel was drawn.
TEST(ProgramWindowTest, PicturesWithTheKeyPanelOpen) {
  struct Program {
    const char* file;
    const sorv::FormLayout& form;
  };
  for (const auto& [file, form] : {Program{"grab-sorvane.png", sorv::editor::kEditorForm},
                                   Program{"grab-sorvread.png", sorv::reader::kReaderForm}}) {
    QtWindow window(form, QStringLiteral("quillbex"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setTextSize(window.clientWidth(), window.clientHeight());
    // 日本語のテキスト CR LF 二行目
    window.setText(
        "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\r\n\x93\xF1\x8D\x73\x96"
        "\xDA");
    window.setPanelEnabled(true);
    window.setPanelVisible(true);
    QTest::qWait(50);

    const QImage picture = window.grab().toImage();
    const std::string path = std::string(SORV_TEST_OUTPUT_DIR) + "/" + file;
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;

    const QPoint panel = window.keyPanel()->mapTo(&window, QPoint(0, 0));
    // Two pixels in from the panel's corner; the colour there is taken as the panel's background
    // for the label scan below.
    const QColor panelColour = picture.pixelColor(panel + QPoint(2, 2));
    EXPECT_NE(panelColour, QColor(Qt::white))
        << file << ": the panel shows through to the text area";
    // The label's geometry is relative to the panel, so it is moved by the panel's offset into
    // picture coordinates.
    const QRect label = window.keyPanel()->label()->geometry().translated(panel);
    bool inked = false;
    // Stops at the first pixel that differs from the panel's background; a label that drew no text
    // leaves every pixel equal to it.
    for (int y = label.top(); y <= label.bottom() && !inked; ++y) {
      for (int x = label.left(); x <= label.right() && !inked; ++x)
        inked = picture.pixelColor(x, y) != panelColour;
    }
    EXPECT_TRUE(inked) << file << ": the label drew nothing";
  }
}

}  // namespace
