// Loads and saves in a child process whose address space is too small for
// them: each is refused with a message, the process goes on, the text stays
// and the file on disk is untouched.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "program_session.h"

namespace sorv::editor {
namespace {

using testing::EditorSession;

// The address space this process has mapped, from /proc/self/statm.
std::uint64_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Lets the process map `more` bytes beyond what it has mapped now.
bool limitAddressSpace(std::uint64_t more) {
  const rlim_t limit = static_cast<rlim_t>(mappedBytes() + more);
  const rlimit value{limit, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_AS, &value) == 0;
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// What went wrong, or "" when the command was refused as it should be.
// A load asks first about the typed text (the recording window answers OK);
// the refusal is the last message.
std::string refusedAndKept(EditorSession& session, const std::string& text, std::size_t messages,
                           const char* message) {
  std::string wrong;
  if (session.window.messages.size() != messages) {
    std::string all;
    for (const auto& shown : session.window.messages) all += shown.text + " / ";
    return std::to_string(session.window.messages.size()) + " messages: " + all;
  }
  const auto& shown = session.window.messages.back();
  if (shown.style != MessageStyle::WarningOk || !shown.text.starts_with(message)) {
    wrong += "message: " + shown.text + "; ";
  }
  if (session.window.textArea != text) wrong += "the text changed; ";
  if (session.state.path != "無題") wrong += "the path became " + session.state.path + "; ";
  return wrong;
}

TEST(MemoryExhausted, ALoadBeyondTheAddressSpaceIsRefusedAndTheTextKept) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps beyond any address-space limit";
  for (const auto command : {TLOAD_Click, MLOAD_Click}) {
    const std::string result = testing::runInChild({}, [command] {
      EditorSession session;
      session.type("kept\r\n");
      // 160 MiB of NULs: below the read limit, far beyond the room left.
      testkit::writeBytes(session.folder.file("big.txt"), "");
      std::filesystem::resize_file(session.folder.file("big.txt"), 160 * kMiB);
      if (!limitAddressSpace(32 * kMiB)) return std::string("cannot limit the address space");
      session.run(command, "big.txt");
      return refusedAndKept(session, "kept\r\n", 2, "メモリが足りなくなったため読み込みませんでした。");
    });
    EXPECT_EQ(result, "");
  }
}

TEST(MemoryExhausted, ASaveBeyondTheAddressSpaceIsRefusedAndTheFileUntouched) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps beyond any address-space limit";
  for (const auto command : {TSAVE_Click, MSAVE_Click}) {
    const std::string result = testing::runInChild({}, [command] {
      EditorSession session;
      // 96 MiB typed: the save's copy of it cannot be had in 32 MiB.
      std::string typed(96 * kMiB, 'a');
      session.type(typed);
      const std::string old = "old contents\r\n";
      const std::string target = session.folder.file("memo.txt");
      testkit::writeBytes(target, old);
      if (!limitAddressSpace(32 * kMiB)) return std::string("cannot limit the address space");
      session.run(command, "memo.txt");
      std::string wrong = refusedAndKept(session, typed, 1, "メモリが足りなくなったため保存しませんでした。");
      typed = std::string();
      if (testkit::readBytes(target) != old) wrong += "the file changed; ";
      std::size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(session.folder.path())) {
        (void)entry;
        ++files;
      }
      if (files != 1) wrong += std::to_string(files) + " files in the folder; ";
      return wrong;
    });
    EXPECT_EQ(result, "");
  }
}

}  // namespace
}  // namespace sorv::editor
