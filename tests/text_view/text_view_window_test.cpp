// The window holding the own text view: a file of millions of empty lines
// loads through the editor's command, and the key box takes no byte's
// stand-in as a key character. (What a file loads into the window goes back
// byte for byte: qt_window_test.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "app/file_commands.h"
#include "shared/cipher_key.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "window/qt_window.h"
#include "repeated_text.h"

namespace {

using sorv::QtWindow;
using sorv::repeated;

constexpr std::array kMenu{sorv::MenuEntry{"IDFILES", "ファイル", ""}};
constexpr sorv::FormLayout kForm{649, 465, 649, 465, kMenu};

// Any message box that opens while a command runs fails the test and is
// closed, so that a refusal cannot hang it.
void failOnMessage() {
  QTimer::singleShot(0, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "a message: " << box->text().toStdString();
      box->accept();
    }
  });
}

// Twenty million empty lines, 40 MB: the plain text edit had to refuse them
// (2 GB and minutes); the view holds them, and an ordinary file loads after.
TEST(TextViewWindow, AFileOfTwentyMillionEmptyLinesLoadsThroughTheEditorsCommand) {
  sorv::testkit::ScratchFolder folder;
  const std::string lines = folder.file("lines.txt");
  const std::string linesText = repeated("\r\n", 20'000'000);
  sorv::testkit::writeBytes(lines, linesText);
  const std::string ordinary = folder.file("ordinary.txt");
  const std::string ordinaryText = repeated("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD abc\r\n", 50'000);  // 日本語の文章
  sorv::testkit::writeBytes(ordinary, ordinaryText);

  QtWindow window{kForm, QStringLiteral("quillbex")};
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const sorv::CipherKey key = std::get<sorv::CipherKey>(sorv::acceptKey("quillbex"));
  std::string path = "open.txt";
  window.setText("open\r\ntext");
  QSignalSpy changes(&window, &QtWindow::textChanged);
  std::optional<sorv::KnownFile> known;

  failOnMessage();
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(sorv::runFileCommandOn(sorv::FileCommand::TLOAD, window, path, key, known, lines),
            sorv::CommandOutcome::Done);
  std::printf("20,000,000 empty lines loaded in %lld ms\n", static_cast<long long>(took.elapsed()));
  EXPECT_EQ(path, lines);
  EXPECT_EQ(window.windowTitle(), QString::fromStdString(lines + " - Sorvane"));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(window.textArea()->lineCount(), 20'000'001);
  // Shown at its end as at its start.
  QTest::keyClick(window.textArea(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(window.textArea(), QStringLiteral("z"));
  EXPECT_TRUE(window.text() == linesText + "z") << "the text saved is not the lines loaded with a z after them";

  failOnMessage();
  EXPECT_EQ(sorv::runFileCommandOn(sorv::FileCommand::TLOAD, window, path, key, known, ordinary),
            sorv::CommandOutcome::Done);
  EXPECT_EQ(window.text(), ordinaryText);
  EXPECT_EQ(path, ordinary);
  EXPECT_EQ(changes.count(), 3);
}

// The key is typed: a byte's stand-in that another program put in the key
// box, or U+FFFD, is no character of a key, and never becomes the byte it
// stood for.
TEST(TextViewWindow, AStandInInTheKeyBoxIsNoKeyCharacter) {
  for (const QString& typed : {QStringLiteral("ab\uF741"), QStringLiteral("ab\uFFFD")}) {
    QtWindow window(kForm, typed);
    EXPECT_THROW((void)window.keyBoxText(), sorv::UnencodableCharacter) << typed.toStdString();
  }
}

}  // namespace
