// Drops on the window as each program's main wires them: one local file is
// opened as the file argument would be, anything else is left to the edit
// control or refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "next_modal.h"
#include "shared/cipher_file.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_window.h"
#include "window/form.h"
#include "window/file_name_text.h"
#include "reader/document_state.h"
#include "reader/reader_form.h"
#include "reader/reader_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "message_catcher.h"
#include "text_view_probe.h"

namespace {

using sorv::QtWindow;
using sorv::testkit::ScratchFolder;

// 日本語のテキスト CR LF 二行目 CR LF
const std::string kText =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\r\n\x93\xF1\x8D\x73\x96\xDA\r\n";

void writeCipher(const std::string& path) {
  sorv::CipherFileWriter::write(path, kText, std::get<sorv::CipherKey>(sorv::acceptKey("quillbex")));
}

QUrl urlOf(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

// What a drop did: whether the widget took the drag and then the drop.
struct DropResult {
  bool entered;
  bool dropped;
};

// Drags `data` over the middle of the text area and drops it, as the
// platform delivers a drag to the widget under the pointer.
DropResult dropOn(QtWindow& window, const QMimeData& data, Qt::DropActions actions = Qt::CopyAction) {
  QWidget* target = window.textArea()->viewport();
  // The platform hands a drag to the first widget up from the pointer that
  // accepts drops: anything else would take it from the viewport.
  EXPECT_TRUE(target->acceptDrops());
  const QPoint middle = target->rect().center();
  QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return {false, false};
  QDragMoveEvent move(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return {true, drop.isAccepted()};
}


// A program's window as its main starts it, shown.
template <class State>
class Program {
 public:
  Program(const sorv::FormLayout& layout, void (*start)(sorv::Form<State>&))
      : form(layout, QStringLiteral("quillbex")) {
    start(form);
    form.window().show();
  }
  sorv::Form<State> form;
};

std::unique_ptr<Program<sorv::editor::DocumentState>> editor() {
  return std::make_unique<Program<sorv::editor::DocumentState>>(sorv::editor::kEditorForm,
                                                                 sorv::editor::startEditorWindow);
}

TEST(FileDrop, OneLocalFileIsOpenedAnythingElseIsTheEditControlsOrRefused) {
  ScratchFolder folder;
  const std::string cipher = folder.file("日記.mqd");
  writeCipher(cipher);
  const std::string other = folder.file("other.mqd");
  writeCipher(other);

  const struct Case {
    const char* description;
    std::function<void(QMimeData&)> offer;
    Qt::DropActions actions;
    bool taken;                // the drag was accepted and the drop taken
    const char* textArea;      // afterwards, in UTF-8; nullptr for the deciphered file
    std::string caption;
  } cases[] = {
      {"one local cipher file", [&](QMimeData& d) { d.setUrls({urlOf(cipher)}); }, Qt::CopyAction,
       true, nullptr, cipher + " - Sorvane"},
      {"one local file that a move was offered for too",
       [&](QMimeData& d) { d.setUrls({urlOf(cipher)}); }, Qt::CopyAction | Qt::MoveAction, true,
       nullptr, cipher + " - Sorvane"},
      {"one local file offered only to be moved", [&](QMimeData& d) { d.setUrls({urlOf(cipher)}); },
       Qt::MoveAction, false, "", "Sorvane"},
      {"text", [](QMimeData& d) { d.setText(QStringLiteral("挿入した文")); }, Qt::CopyAction,
       true, "挿入した文", "Sorvane"},
      {"two local files", [&](QMimeData& d) { d.setUrls({urlOf(cipher), urlOf(other)}); },
       Qt::CopyAction, false, "", "Sorvane"},
      {"a local file and a remote one",
       [&](QMimeData& d) { d.setUrls({urlOf(cipher), QUrl(QStringLiteral("https://example.org/a.mqd"))}); },
       Qt::CopyAction, false, "", "Sorvane"},
      {"a remote address: the edit control types it",
       [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.org/a.mqd"))}); },
       Qt::CopyAction, true, "https://example.org/a.mqd", "Sorvane"},
  };
  for (const auto& c : cases) {
    auto program = editor();
    QtWindow& window = program->form.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    c.offer(data);

    const DropResult result = dropOn(window, data, c.actions);
    EXPECT_EQ(result.entered && result.dropped, c.taken) << c.description;
    if (c.textArea == nullptr) {
      EXPECT_EQ(window.text(), kText) << c.description;
    } else {
      EXPECT_EQ(sorv::test::shownText(*window.textArea()).toStdString(), c.textArea) << c.description;
    }
    EXPECT_EQ(window.windowTitle().toStdString(), c.caption) << c.description;
    EXPECT_EQ(program->form.state().path, c.caption == "Sorvane" ? "無題" : cipher) << c.description;
  }
}

TEST(FileDrop, ADroppedFileThatCannotBeReadWarnsAndLeavesTheWindowAsItWas) {
  ScratchFolder folder;
  auto program = editor();
  QtWindow& window = program->form.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QString warning;
  sorv::test::answerNextMessage(QMessageBox::Ok, warning);
  QMimeData data;
  data.setUrls({urlOf(folder.file("gone.txt"))});
  dropOn(window, data);
  EXPECT_TRUE(warning.contains(QString::fromStdString(folder.file("gone.txt")))) << warning.toStdString();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvane"));
  EXPECT_EQ(sorv::test::shownText(*window.textArea()), QString());
}

TEST(FileDrop, TheReaderDeciphersADroppedFileWhateverItsName) {
  ScratchFolder folder;
  const std::string path = folder.file("note.txt");
  writeCipher(path);
  Program<sorv::reader::DocumentState> program(sorv::reader::kReaderForm, sorv::reader::startReaderWindow);
  QtWindow& window = program.form.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMimeData data;
  data.setUrls({urlOf(path)});
  EXPECT_TRUE(dropOn(window, data).dropped);
  EXPECT_EQ(window.text(), kText);
  EXPECT_EQ(window.windowTitle().toStdString(), path + " - Sorvane");
}

using sorv::test::whenModalOpens;

using sorv::test::MessageCatcher;

// A file archived on Windows: テスト.txt in a folder フォルダ, both named in
// code page 932, as a file manager hands it over: percent escapes of its bytes.
TEST(FileDrop, AFileNamedInCodePage932IsOpenedAndSavedByItsBytes) {
  ScratchFolder folder;
  const std::string inner = folder.file("\x83\x74\x83\x48\x83\x8B\x83\x5F");
  std::filesystem::create_directory(inner);
  const std::string path = inner + "/x\x83\x65\x83\x58\x83\x67.txt";
  sorv::testkit::writeBytes(path, kText);
  const std::string shown = folder.path().string() + "/フォルダ/xテスト.txt";

  auto program = editor();
  QtWindow& window = program->form.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"),
               "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
  MessageCatcher messages;
  EXPECT_TRUE(dropOn(window, data).dropped);
  EXPECT_EQ(window.text(), kText);
  EXPECT_EQ(program->form.state().path, path);
  EXPECT_EQ(window.windowTitle().toStdString(), shown + " - Sorvane");

  // A save to the name the dialog gives writes those bytes, not a name of U+FFFD.
  window.setText("\x90\x56\x82\xB5\x82\xA2\r\n");  // 新しい
  whenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(sorv::fileNameString(path.substr(folder.path().string().size() + 1)));
    static_cast<QDialog*>(dialog)->accept();
  });
  window.command("TSAVE")->trigger();
  EXPECT_EQ(sorv::testkit::readBytes(path), "\x90\x56\x82\xB5\x82\xA2\r\n");
  EXPECT_EQ(folder.listing(), "\x83\x74\x83\x48\x83\x8B\x83\x5F\n");
  EXPECT_EQ(window.windowTitle().toStdString(), shown + " - Sorvane");
  EXPECT_EQ(messages.texts, QStringList{}) << "the load or the save warned";

  // A name that fails to load is named so in the warning too.
  std::filesystem::remove(path);
  EXPECT_TRUE(dropOn(window, data).dropped);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts.first().contains(QString::fromStdString(shown))) << messages.texts.first().toStdString();
}

// The save dialog starts in the folder of the file the window holds, with its
// name filled in as it reads; kept, that name saves back to the file's own
// bytes, and a name typed over it is the one typed.
TEST(FileDrop, TheSaveDialogOffersTheFilesOwnNameAndKeepsItsBytes) {
  for (const bool keep : {true, false}) {
    ScratchFolder folder;
    const std::string path = folder.file("x\x83\x65\x83\x58\x83\x67.txt");  // xテスト.txt in code page 932
    sorv::testkit::writeBytes(path, kText);
    auto program = editor();
    QtWindow& window = program->form.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    MessageCatcher messages;
    ASSERT_TRUE(dropOn(window, data).dropped);
    ASSERT_EQ(window.text(), kText);

    window.setText("\x90\x56\x82\xB5\x82\xA2\r\n");  // 新しい
    QString offered;
    QString startFolder;
    whenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      startFolder = dialog->directory().absolutePath();
      offered = dialog->selectedFiles().value(0);
      if (!keep) dialog->selectFile(QStringLiteral("other.txt"));
      static_cast<QDialog*>(dialog)->accept();
    });
    window.command("TSAVE")->trigger();

    const QString folderName = QString::fromStdString(folder.path().string());
    EXPECT_EQ(startFolder, folderName) << keep;
    EXPECT_EQ(offered, folderName + QStringLiteral("/xテスト.txt")) << keep;
    if (keep) {
      EXPECT_EQ(sorv::testkit::readBytes(path), "\x90\x56\x82\xB5\x82\xA2\r\n");
      EXPECT_EQ(folder.listing(), "x\x83\x65\x83\x58\x83\x67.txt\n");
    } else {
      EXPECT_EQ(sorv::testkit::readBytes(path), kText);
      EXPECT_EQ(sorv::testkit::readBytes(folder.file("other.txt")), "\x90\x56\x82\xB5\x82\xA2\r\n");
    }
    EXPECT_EQ(messages.texts, QStringList{}) << keep;
  }
}

TEST(FileDrop, TheCaptionShowsANameInTheEncodingItIsIn) {
  auto program = editor();
  QtWindow& window = program->form.window();
  const struct {
    std::string caption;
    const char* shown;
  } cases[] = {
      {"/tmp/日記.txt - Sorvane", "/tmp/日記.txt - Sorvane"},
      {"/tmp/\x93\xFA\x8B\x4C.txt - Sorvane", "/tmp/日記.txt - Sorvane"},
      // Each folder in its own encoding.
      {"/日記/\x93\xFA\x8B\x4C.txt - Sorvane", "/日記/日記.txt - Sorvane"},
      // Neither UTF-8 nor code page 932: a lead byte before a space.
      {"/tmp/a\x81 b.txt - Sorvane", "/tmp/a\\x81 b.txt - Sorvane"},
  };
  for (const auto& c : cases) {
    window.setCaption(c.caption);
    EXPECT_EQ(window.windowTitle().toStdString(), c.shown);
  }
}

}  // namespace
