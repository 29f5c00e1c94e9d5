// A link another user planted in a shared sticky folder (as /tmp) must not
// lead a save to one of the saver's own files, whatever fs.protected_symlinks
// says; links the saver or the folder's owner made still work.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "program_session.h"

namespace sorv::editor {
namespace {

namespace fs = std::filesystem;
using testing::ChildLimits;
using testing::EditorSession;
using testing::runInChild;
using testkit::readBytes;
using testkit::writeBytes;

constexpr uid_t kNobody = 65534;  // the saver
constexpr uid_t kStranger = 4242;  // another user, who plants links

struct LinkCase {
  const char* description;
  const char* folder;   // where the link lies: "shared" (1777, root's) or "plain" (0755, root's)
  const char* target;   // what it points to
  uid_t owner;          // who owns the link
  const char* saved;    // the name the saver chooses, inside the link's folder
  bool refused;
};

TEST(UnsafeLink, ASaveRefusesALinkAnotherUserPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to other users and save as nobody";
  const LinkCase cases[] = {
      {"stranger's link to the saver's file", "shared", "../home/profile", kStranger, "notes.txt", true},
      {"stranger's link to the saver's folder", "shared", "../home", kStranger, "notes/profile", true},
      {"the saver's own link", "shared", "../home/profile", kNobody, "notes.txt", false},
      {"the shared folder's owner's link", "shared", "../home/profile", 0, "notes.txt", false},
      {"stranger's link in a folder only its owner writes", "plain", "../home/profile", kStranger, "notes.txt",
       false},
  };
  for (const auto& c : cases) {
    EditorSession session;
    const fs::path root = session.folder.path();
    ::chmod(root.c_str(), 0755);
    fs::create_directory(root / "home");
    writeBytes(root / "home" / "profile", "profile\r\n");
    ASSERT_EQ(::chown((root / "home").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((root / "home" / "profile").c_str(), kNobody, kNobody), 0);
    fs::create_directory(root / "shared");
    ::chmod((root / "shared").c_str(), 01777);
    fs::create_directory(root / "plain");
    const fs::path link = root / c.folder / (std::string(c.saved).find('/') == std::string::npos ? "notes.txt" : "notes");
    fs::create_symlink(c.target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    const std::string chosen = (root / c.folder / c.saved).string();
    const std::string listing = session.folder.listing();

    const std::string result = runInChild(ChildLimits{.dropRoot = true}, [&]() -> std::string {
      session.type("new");
      session.window.chosenFile = chosen;
      TSAVE_Click(session.state, session.window);
      if (!c.refused) return session.window.messages.empty() ? "" : "refused: " + session.window.messages[0].text;
      if (session.window.messages.size() != 1) return "no message";
      const std::string& text = session.window.messages[0].text;
      if (text.find("シンボリックリンク") == std::string::npos) return "the message says: " + text;
      if (text.find("\r" + link.string() + "\r") == std::string::npos) return "the message does not name the link: " + text;
      if (session.window.caption != "Sorvane") return "the caption changed";
      return "";
    });

    EXPECT_EQ(result, "") << c.description;
    EXPECT_EQ(readBytes(root / "home" / "profile"), c.refused ? "profile\r\n" : "new\r\n") << c.description;
    EXPECT_TRUE(fs::is_symlink(link)) << c.description;
    EXPECT_EQ(session.folder.listing(), listing) << c.description;
    std::string names;
    for (const auto& entry : fs::directory_iterator(root / "home")) names += entry.path().filename().string() + " ";
    EXPECT_EQ(names, "profile ") << c.description;
  }
}

}  // namespace
}  // namespace sorv::editor
