// Text copied in the text view reaches another X client: a second process
// (sorv_clipboard_text) reads the X clipboard while this one answers its
// request from the promise the copy left there.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <ostream>
#include <string>

#include "text_view/text_view.h"

namespace sorv {
namespace {

struct CopyCase {
  const char* name;
  std::string bytes;
  std::size_t anchor;
  std::size_t caret;
  QByteArray received;  // as UTF-8
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

// あ three hundred thousand times, over what one X request carries, so that
// the text goes in pieces (INCR).
std::string manyA() {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += "\x82\xA0";
  return bytes;
}

QByteArray manyAInUtf8() {
  QByteArray text;
  for (int i = 0; i < 300000; ++i) text += "\xE3\x81\x82";
  return text;
}

class ClipboardToAnotherClient : public testing::TestWithParam<CopyCase> {};

TEST_P(ClipboardToAnotherClient, ReceivesTheCopiedText) {
  const CopyCase& c = GetParam();
  TextView view;
  view.resize(400, 200);
  view.setCp932Text(c.bytes);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  view.setSelection({c.anchor, 0}, {c.caret, 0});
  view.copy();

  QProcess reader;
  reader.start(QStringLiteral(SORV_CLIPBOARD_TEXT), {});
  ASSERT_TRUE(reader.waitForStarted());
  // This process must go on answering the X server while the other reads.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(reader.exitCode(), 0);
  const QByteArray received = reader.readAllStandardOutput();
  EXPECT_EQ(received.size(), c.received.size());
  EXPECT_TRUE(received == c.received) << received.left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Copies, ClipboardToAnotherClient,
                         testing::Values(CopyCase{"Plain", "ab\r\ncd", 1, 6, "b\ncd"},
                                         // か, な (0x82A9, 0x82C8), half-width カ (0xB6).
                                         CopyCase{"Kana", "\x82\xA9\x82\xC8\xB6", 0, 5,
                                                  "\xE3\x81\x8B\xE3\x81\xAA\xEF\xBD\xB6"},
                                         // a, a lead byte with no trail byte, a lone CR, b: each
                                         // kept byte as U+FFFD.
                                         CopyCase{"KeptBytes", "a\x82 \rb", 0, 5,
                                                  "a\xEF\xBF\xBD \xEF\xBF\xBD"
                                                  "b"},
                                         CopyCase{"NothingSelectedLeavesWhatWasThere", "ab", 1, 1, "before"},
                                         CopyCase{"LongerThanOneRequest", manyA(), 0, 600000, manyAInUtf8()}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
