// The text area's estimate of what a load takes, counted before the load
// builds anything: a file of millions of empty lines is refused at once with
// its figures, and ordinary files still load.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <array>
#include <optional>
#include <string>
#include <variant>

#include "shared/cipher_key.h"
#include "app/file_commands.h"
#include "window/qt_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "text_area/text_area_edit.h"
#include "text_area/text_area_memory.h"

namespace {

using sorv::QtWindow;
using sorv::TextAreaCounts;

constexpr std::array kMenu{
    sorv::MenuEntry{"IDFILES", "ファイル", ""},
};
constexpr sorv::FormLayout kForm{649, 465, 649, 465, kMenu};

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The counts against the document a load builds from the same bytes: at
// least the units and blocks it holds, at most one block (and its break) more.
// The lines are the file's, as a message names them.
TEST(LoadMemory, TheCountsAreThoseOfTheDocumentALoadBuilds) {
  const struct {
    const char* description;
    std::string text;
    std::uint64_t lines;
  } cases[] = {
      {"empty", "", 0},
      {"one line without an end", "abc", 1},
      {"CR LF ends a line, none after it", "abc\r\n", 1},
      {"empty lines", repeat("\r\n", 1000), 1000},
      {"a lone CR and a lone LF end lines but no blocks", "a\rb\nc\r\n", 3},
      {"two-byte characters take one unit", "\x93\xFA\x96\x7B\x8C\xEA\r\nabc", 2},  // 日本語
      {"a lead byte before CR LF is a byte of its own", "x\x82\r\ny", 2},
      {"a long line takes several blocks", repeat("abcdefg ", 3000), 1},
      {"a long Japanese line", repeat("\x82\xA0", 20000) + "\r\n", 1},  // あ
  };
  QtWindow window{kForm, QStringLiteral("quillbex")};
  for (const auto& c : cases) {
    const TextAreaCounts counts = sorv::textAreaCountsOf(c.text);
    window.setText(c.text);
    const QTextDocument& document = *window.textArea()->document();
    EXPECT_EQ(counts.lines, c.lines) << c.description;
    // The document's count holds one paragraph separator after its last block.
    const auto units = static_cast<std::uint64_t>(document.characterCount() - 1);
    const auto blocks = static_cast<std::uint64_t>(document.blockCount());
    EXPECT_GE(counts.units, units) << c.description;
    EXPECT_LE(counts.units, units + 1) << c.description;
    EXPECT_GE(counts.blocks, blocks) << c.description;
    EXPECT_LE(counts.blocks, blocks + 1) << c.description;
  }
}

// The text of the open message box, which is then closed with OK.
void readMessageWhenShown(QString& text) {
  QTimer::singleShot(0, [&text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box opened";
      return;
    }
    text = box->text();
    box->accept();
  });
}

// Twenty million empty lines, 40 MB, within the read limit: built, they took
// 2 GB and more than a minute. Refused by their count, before a block is
// made, the open text, its path and caption stay, and the warning gives the
// figures; an ordinary file loads after it as before.
TEST(LoadMemory, AFileOfTwentyMillionEmptyLinesIsRefusedAtOnceAndAnOrdinaryOneLoads) {
  sorv::testkit::ScratchFolder folder;
  const std::string lines = folder.file("lines.txt");
  sorv::testkit::writeBytes(lines, repeat("\r\n", 20'000'000));
  const std::string ordinary = folder.file("ordinary.txt");
  const std::string ordinaryText = repeat("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD abc\r\n", 50'000);  // 日本語の文章
  sorv::testkit::writeBytes(ordinary, ordinaryText);

  QtWindow window{kForm, QStringLiteral("quillbex")};
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const sorv::CipherKey key = std::get<sorv::CipherKey>(sorv::acceptKey("quillbex"));
  std::string path = "open.txt";
  window.setText("open\r\ntext");
  window.setCaption("open.txt - Sorvane");
  QSignalSpy changes(&window, &QtWindow::textChanged);

  QString message;
  readMessageWhenShown(message);
  std::optional<sorv::KnownFile> known;
  // A load builds its text in a document of its own; a refused one never starts it.
  const QTextDocument* shown = window.textArea()->document();
  sorv::runFileCommandOn(sorv::FileCommand::TLOAD, window, path, key, known, lines);

  EXPECT_EQ(window.text(), "open\r\ntext");
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(path, "open.txt");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("open.txt - Sorvane"));
  EXPECT_TRUE(message.contains(QStringLiteral("行数: 20,000,000 行"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("必要なメモリ: 約 "))) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromStdString(lines))) << message.toStdString();
  EXPECT_EQ(window.textArea()->document(), shown);

  sorv::runFileCommandOn(sorv::FileCommand::TLOAD, window, path, key, known, ordinary);
  EXPECT_EQ(window.text(), ordinaryText);
  EXPECT_EQ(path, ordinary);
  EXPECT_EQ(changes.count(), 1);
}

}  // namespace
