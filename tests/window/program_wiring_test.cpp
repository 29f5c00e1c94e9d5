// Each program's window as its main starts it: every command of the menu,
// the key button, a change of the text and a resize reach their handlers,
// so a connection missing from the programs' start-up fails here. (A drop
// and a close by the frame are driven through the same start-up in
// file_drop_test and program_window_test.)
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>

#include "editor/editor_form.h"
#include "editor/editor_window.h"
#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "reader/reader_form.h"
#include "reader/reader_window.h"
#include "text_view/text_view.h"

QT_BEGIN_NAMESPACE
// Failures show the text rather than its code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using sorv::QtWindow;

// What a command showed in a window of its own, which the test then closed.
struct Shown {
  QString kind;     // "file dialog", "message box" or empty for none
  bool save = false;
  QString filters;  // a file dialog's name filters, joined by "|"
  QString text;     // a message box's text
};

// Watches for the modal window that the next command opens in an event loop
// of its own, notes what it is and closes it as Cancel would.
class ModalWatch {
 public:
  ModalWatch() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      poll_.stop();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        shown.kind = QStringLiteral("file dialog");
        shown.save = dialog->acceptMode() == QFileDialog::AcceptSave;
        shown.filters = dialog->nameFilters().join(u'|');
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown.kind = QStringLiteral("message box");
        shown.text = box->text();
      } else {
        shown.kind = QString::fromLatin1(modal->metaObject()->className());
      }
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    poll_.start(5);
  }

  Shown shown;

 private:
  QTimer poll_;
};

// The dialog's filters: each description, then its patterns as the dialog
// matches them.
const QString kTextFilters =
    QStringLiteral("テキストファイル(*.txt) (*.txt)|ハイパーテキストファイル(*.html,*.htm) (*.html *.htm)");
const QString kCipherFilters = QStringLiteral("暗号ファイル(*.mqd) (*.mqd)");

struct CommandCase {
  const char* command;
  const char* kind;  // what shows: "file dialog", "message box" or ""
  bool save;
  const QString* filters;
  const char* caption;  // the caption afterwards
};

// Runs every case on a window of `program`, started afresh for each.
template <class Window>
void runCommands(const sorv::FormLayout& layout, void (*start)(Window&), const char* program,
                 std::initializer_list<CommandCase> cases) {
  for (const CommandCase& c : cases) {
    const std::string row = std::string(program) + " " + c.command;
    Window form(layout, QStringLiteral("quillbex"));
    start(form);
    QtWindow& window = form.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << row;
    ModalWatch watch;
    window.command(c.command)->trigger();
    EXPECT_EQ(watch.shown.kind, QString::fromUtf8(c.kind)) << row;
    if (c.filters != nullptr) {
      EXPECT_EQ(watch.shown.save, c.save) << row;
      EXPECT_EQ(watch.shown.filters, *c.filters) << row;
    }
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption)) << row;
  }
}

TEST(ProgramWiring, EveryMenuCommandOfTheEditorReachesItsHandler) {
  using namespace sorv::editor;
  runCommands<EditorWindow>(kEditorForm, startEditorWindow, "sorvane",
                            {
                                {"IDNEW", "", false, nullptr, "無題 - Sorvane"},
                                {"TSAVE", "file dialog", true, &kTextFilters, " - Sorvane"},
                                {"TLOAD", "file dialog", false, &kTextFilters, " - Sorvane"},
                                {"MSAVE", "file dialog", true, &kCipherFilters, " - Sorvane"},
                                {"MLOAD", "file dialog", false, &kCipherFilters, " - Sorvane"},
                                {"IDVER", "message box", false, nullptr, "Sorvane"},
                            });
}

TEST(ProgramWiring, EveryMenuCommandOfTheReaderReachesItsHandler) {
  using namespace sorv::reader;
  runCommands<ReaderWindow>(kReaderForm, startReaderWindow, "sorvread",
                            {
                                {"IDSAVE", "file dialog", true, &kTextFilters, " - Sorvane"},
                                {"IDLOAD", "file dialog", false, &kCipherFilters, " - Sorvane"},
                            });
}

// The key panel opens from the menu and its button applies the key; a change
// of the text marks it edited; Exit ends the window; a resize reaches the
// text area.
template <class Window>
void checkPanelTextExitAndResize(const sorv::FormLayout& layout, void (*start)(Window&), const char* program,
                                 bool (*edited)(const Window&)) {
  Window form(layout, QStringLiteral("quillbex"));
  start(form);
  QtWindow& window = form.window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << program;

  window.command("IDKEY")->trigger();
  EXPECT_TRUE(window.keyPanel()->isVisible()) << program;
  window.keyPanel()->keyBox()->setText(QStringLiteral("abc"));
  window.keyPanel()->button()->click();
  EXPECT_EQ(form.state().key, std::get<sorv::CipherKey>(sorv::acceptKey("abc"))) << program;
  EXPECT_FALSE(window.keyPanel()->isVisible()) << program;

  EXPECT_FALSE(edited(form)) << program;
  window.textArea()->setFocus();
  QTest::keyClicks(window.textArea(), "memo");
  EXPECT_TRUE(edited(form)) << program;

  window.resize(420, 300);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.textArea()->width() == window.clientWidth(); })) << program;
  EXPECT_EQ(window.textArea()->height(), window.clientHeight()) << program;

  // Exit with edits asks first; Cancel keeps the window.
  ModalWatch watch;
  window.command("exit")->trigger();
  EXPECT_EQ(watch.shown.kind, QStringLiteral("message box")) << program;
  EXPECT_TRUE(window.isVisible()) << program;
}

TEST(ProgramWiring, TheKeyPanelTheTextExitAndResizeReachTheirHandlers) {
  checkPanelTextExitAndResize<sorv::editor::EditorWindow>(
      sorv::editor::kEditorForm, sorv::editor::startEditorWindow, "sorvane",
      [](const sorv::editor::EditorWindow& form) { return form.state().modified; });
  checkPanelTextExitAndResize<sorv::reader::ReaderWindow>(
      sorv::reader::kReaderForm, sorv::reader::startReaderWindow, "sorvread",
      [](const sorv::reader::ReaderWindow& form) { return form.state().unsaved; });
}

TEST(ProgramWiring, ExitEndsAWindowWithoutEditsAtOnce) {
  sorv::editor::EditorWindow editor(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  sorv::editor::startEditorWindow(editor);
  sorv::reader::ReaderWindow reader(sorv::reader::kReaderForm, QStringLiteral("quillbex"));
  sorv::reader::startReaderWindow(reader);
  for (QtWindow* window : {&editor.window(), &reader.window()}) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->command("exit")->trigger();
    EXPECT_FALSE(window->isVisible());
  }
}

TEST(ProgramWiring, EachWindowCarriesItsProgramsIcon) {
  sorv::editor::EditorWindow editor(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  sorv::editor::startEditorWindow(editor);
  sorv::reader::ReaderWindow reader(sorv::reader::kReaderForm, QStringLiteral("quillbex"));
  sorv::reader::startReaderWindow(reader);
  for (QtWindow* window : {&editor.window(), &reader.window()}) {
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
  }
  EXPECT_NE(editor.window().windowIcon().pixmap(32, 32).toImage(),
            reader.window().windowIcon().pixmap(32, 32).toImage());
}

}  // namespace
