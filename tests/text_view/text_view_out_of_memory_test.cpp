// A paste and a copy that the address space cannot hold, in a child process:
// the program goes on, the text is as it was and the failure is reported.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <string>
#include <string_view>

#include "child_process.h"
#include "shown_view.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

bool limitAddressSpace(std::uint64_t more) {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + more);
  const rlimit value{limit, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_AS, &value) == 0;
}

TEST(TextViewOutOfMemory, APasteOrCopyBeyondTheAddressSpaceIsGivenUpAndReported) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps beyond any address-space limit";
  const struct {
    const char* description;
    std::string text;
    QString clipboard;
    QKeyCombination key;
  } cases[] = {
      // 64 Mi characters of UTF-16: their code page 932 copy does not fit in 16 MiB.
      {"paste", "kept", QString(64 * 1024 * 1024, u'a'), Qt::CTRL | Qt::Key_V},
      // 48 MiB copied before the limit (a copy takes no memory), then pasted
      // under it: the UTF-16 of it needs 96 MiB.
      {"copy", std::string(48 * kMiB, 'b'), QStringLiteral("old"), Qt::CTRL | Qt::Key_V},
  };
  for (const auto& c : cases) {
    const std::string result = testing::runInChild({}, [&] {
      auto view = shownView(c.text);
      view->selectAll();
      if (c.key.key() == Qt::Key_V) view->setSelection({c.text.size(), 0}, {c.text.size(), 0});
      QGuiApplication::clipboard()->setText(c.clipboard);
      if (std::string_view(c.description) == "copy") {
        view->selectAll();
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        view->setSelection({c.text.size(), 0}, {c.text.size(), 0});
      }
      QSignalSpy reported(view.get(), &TextView::memoryExhausted);
      if (!limitAddressSpace(16 * kMiB)) return std::string("cannot limit the address space");
      QTest::keyClick(view.get(), c.key.key(), c.key.keyboardModifiers());
      // The report is queued behind the key's handling.
      const bool wasReported = reported.wait(5000);
      // Room again for the check's own copy of the text.
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      ::setrlimit(RLIMIT_AS, &unlimited);
      if (!wasReported) return std::string("no report");
      std::string wrong;
      if (view->cp932Text() != c.text) wrong += "the text changed; ";
      return wrong;
    });
    EXPECT_EQ(result, "") << c.description;
  }
}

}  // namespace
}  // namespace sorv
