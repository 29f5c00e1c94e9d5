// Both ways a save puts new contents in place, through real child processes:
// renaming a new file over the old one, and writing in place where a rename
// would change the file. A KILL at any step, once the next start has finished
// what it left, leaves the old or the new contents and nothing else.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "child_process.h"
#include "shared/atomic_file_writer.h"
#include "shared/file_error.h"
#include "shared/save_errors.h"
#include "shared/save_record.h"
#include "shared/text_file.h"
#include "state_folder_scope.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using testing::ChildLimits;
using testing::runInChild;
using testing::StateFolderScope;
using testkit::readBytes;
using testkit::ScratchFolder;
using testkit::writeBytes;

constexpr uid_t kNobody = 65534;
const std::string kOld = "old \x93\xFA\x96\x7B\x8C\xEA\r\n";  // old 日本語

// Larger than the writer's buffer, so that the writes cross it.
std::string newContents() {
  std::string text;
  while (text.size() < 1500000) text += "\x82\xA0\x82\xA2\x82\xA4 new\r\n";  // あいう new
  return text;
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path);
  return info;
}

// Saves `contents` to `path` in a child process (as nobody when `asNobody`
// and the test runs as root), which KILLs itself when the save reaches
// `killAt`. Returns what went wrong, empty when the child ended as expected.
std::string saveInChild(const std::string& path, const std::string& contents, const std::string& stateFolder,
                        std::optional<SaveStep> killAt, bool asNobody, bool withoutNamelessFile = false,
                        std::optional<SaveMethod> expectedMethod = std::nullopt) {
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (asNobody && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    try {
      SaveOptions options;
      options.stateFolder = stateFolder;
      options.withoutNamelessFile = withoutNamelessFile;
      options.afterStep = [&](SaveStep step) {
        if (step == killAt) ::raise(SIGKILL);
      };
      AtomicFileWriter writer(path, options);
      if (expectedMethod && writer.method() != *expectedMethod) ::_exit(4);
      writer.write(contents);
      writer.commit();
    } catch (const std::exception& error) {
      (void)!::write(2, error.what(), std::strlen(error.what()));
      ::_exit(5);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (killAt) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "";
    return "the save never reached its step (status " + std::to_string(status) + ")";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return "the save chose the other method";
  return "the save failed (status " + std::to_string(status) + ")";
}

struct Layout {
  const char* description;
  SaveMethod method;
  bool asNobody;
  bool withoutNamelessFile;
  // Lays out the folder; returns the file the save names.
  std::function<std::string(const ScratchFolder&)> arrange;
};

const Layout kLayouts[] = {
    {"new file renamed over the old one", SaveMethod::Rename, false, false,
     [](const ScratchFolder& f) {
       writeBytes(f.file("memo.txt"), kOld);
       return f.file("memo.txt");
     }},
    {"named temporary, where the file system has no nameless files", SaveMethod::Rename, false, true,
     [](const ScratchFolder& f) {
       writeBytes(f.file("memo.txt"), kOld);
       return f.file("memo.txt");
     }},
    {"in place: two hard links", SaveMethod::InPlace, false, false,
     [](const ScratchFolder& f) {
       writeBytes(f.file("memo.txt"), kOld);
       fs::create_hard_link(f.file("memo.txt"), f.file("other name.txt"));
       return f.file("memo.txt");
     }},
};

// Every step of both paths: KILL there, then start again; the file holds the
// old or the new contents, whole, and neither its folder nor the state
// folder holds anything more than before.
TEST(SavePaths, AKillAtAnyStepLeavesTheOldOrTheNewContentsAndNothingElse) {
  const std::pair<SaveStep, const char*> steps[] = {
      {SaveStep::TemporaryMade, "nameless file made"}, {SaveStep::TemporaryWritten, "new contents synced"},
      {SaveStep::TemporaryNamed, "temporary named"},   {SaveStep::Renamed, "renamed"},
      {SaveStep::CopyMade, "old contents copied"},     {SaveStep::TargetWritten, "target written"},
      {SaveStep::TargetSynced, "target synced"},
  };
  const std::string contents = newContents();
  for (const auto& layout : kLayouts) {
    for (const auto& [step, stepName] : steps) {
      const bool onPath = (layout.method == SaveMethod::Rename) == (step < SaveStep::CopyMade);
      if (!onPath) continue;
      const std::string where = std::string(layout.description) + " / KILL when " + stepName;
      const StateFolderScope state;
      ScratchFolder folder;
      const std::string path = layout.arrange(folder);
      const std::string listing = folder.listing();
      const ino_t inode = statOf(path).st_ino;

      EXPECT_EQ(saveInChild(path, contents, state.folder(), step, false, layout.withoutNamelessFile), "") << where;
      const std::vector<std::string> problems = finishInterruptedSaves(state.folder());

      EXPECT_TRUE(problems.empty()) << where << ": " << (problems.empty() ? "" : problems[0]);
      const std::string now = readBytes(path);
      EXPECT_TRUE(now == kOld || now == contents) << where << ": " << now.size() << " bytes";
      EXPECT_EQ(folder.listing(), listing) << where;
      EXPECT_EQ(state.listing(), "") << where;
      if (layout.method == SaveMethod::InPlace) {
        EXPECT_EQ(statOf(path).st_ino, inode) << where;
      }
    }
  }
}

// A file replaced by another program after a KILL cut its save in place
// short is no longer the file the copy belongs to: the next start leaves it
// alone, keeps the copy and says where.
TEST(SavePaths, TheNextStartKeepsTheCopyWhenTheFileIsNoLongerTheSame) {
  const StateFolderScope state;
  ScratchFolder folder;
  const std::string path = folder.file("a.txt");
  writeBytes(path, kOld);
  fs::create_hard_link(path, folder.file("b.txt"));
  ASSERT_EQ(saveInChild(path, newContents(), state.folder(), SaveStep::TargetWritten, false), "");
  writeBytes(path + ".other", "another program's\r\n");
  fs::rename(path + ".other", path);

  const std::vector<std::string> problems = finishInterruptedSaves(state.folder());

  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(readBytes(path), "another program's\r\n");
  const std::string listing = state.listing();
  ASSERT_EQ(listing.find(".record"), std::string::npos) << listing;
  const std::string copy = state.folder() + "/" + listing.substr(0, listing.find('\n'));
  EXPECT_TRUE(copy.ends_with(".copy")) << listing;
  EXPECT_EQ(readBytes(copy), kOld);
  EXPECT_NE(problems[0].find(copy), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find(path), std::string::npos) << problems[0];
}

// A start while another program's save is under way leaves that save alone.
TEST(SavePaths, TheNextStartLeavesASaveUnderWayAlone) {
  const StateFolderScope state;
  ScratchFolder folder;
  writeBytes(folder.file("memo.txt"), kOld);
  fs::create_hard_link(folder.file("memo.txt"), folder.file("b.txt"));
  SaveOptions options;
  options.stateFolder = state.folder();
  std::vector<std::string> problems;
  options.afterStep = [&](SaveStep step) {
    if (step == SaveStep::TargetWritten) problems = finishInterruptedSaves(state.folder());
  };
  AtomicFileWriter writer(folder.file("memo.txt"), options);
  writer.write("new\r\n");
  writer.commit();
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(readBytes(folder.file("b.txt")), "new\r\n");
  EXPECT_EQ(state.listing(), "");
}

// Where a rename would change the file, the save writes it in place: it keeps
// its inode, owner, group, mode and links, and the copy of its old contents
// is gone afterwards.
TEST(SavePaths, WritesInPlaceWhereARenameWouldChangeTheFile) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* description;
    bool asNobody;
    std::function<std::string(const ScratchFolder&)> arrange;
  };
  const Case cases[] = {
      {"hard links", false,
       [](const ScratchFolder& f) {
         writeBytes(f.file("a.txt"), kOld);
         fs::create_hard_link(f.file("a.txt"), f.file("b.txt"));
         return f.file("a.txt");
       }},
      {"folder without write permission", true,
       [root](const ScratchFolder& f) {
         fs::create_directory(f.file("locked"));
         writeBytes(f.file("locked/mine.txt"), kOld);
         if (root && ::chown(f.file("locked/mine.txt").c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown");
         ::chmod(f.file("locked").c_str(), 0555);
         return f.file("locked/mine.txt");
       }},
      {"file of another owner that the saver may write", true,
       [root](const ScratchFolder& f) {
         writeBytes(f.file("shared.txt"), kOld);
         ::chmod(f.file("shared.txt").c_str(), 0666);
         // Without root, nobody owns it: the saver is someone else either way.
         if (!root) return f.file("shared.txt");
         if (::chown(f.file("shared.txt").c_str(), 4242, 4242) != 0) throw std::runtime_error("chown");
         return f.file("shared.txt");
       }},
  };
  const std::string contents = newContents();
  for (const auto& c : cases) {
    if (c.asNobody && !root) continue;  // needs a second user to save as
    const StateFolderScope state(kNobody);
    ScratchFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const std::string path = c.arrange(folder);
    const struct stat before = statOf(path);
    const std::string listing = folder.listing();

    EXPECT_EQ(saveInChild(path, contents, state.folder(), std::nullopt, c.asNobody, false, SaveMethod::InPlace), "")
        << c.description;

    const struct stat after = statOf(path);
    EXPECT_TRUE(readBytes(path) == contents) << c.description << ": the new contents are not there";
    EXPECT_EQ(after.st_ino, before.st_ino) << c.description;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.description;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.description;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.description;
    EXPECT_EQ(after.st_nlink, before.st_nlink) << c.description;
    EXPECT_EQ(folder.listing(), listing) << c.description;
    EXPECT_EQ(state.listing(), "") << c.description;
    ::chmod(folder.file("locked").c_str(), 0755);
  }
}

// A save in place that fails while it rewrites the file puts the old contents
// back; when even that fails, the message names the copy that holds them.
TEST(SavePaths, AFailedSaveInPlaceKeepsTheOldContents) {
  for (const bool restoreFails : {false, true}) {
    const std::string where = restoreFails ? "the old contents cannot go back" : "the old contents go back";
    const StateFolderScope state;
    ScratchFolder folder;
    const std::string path = folder.file("a.txt");
    writeBytes(path, kOld);
    fs::create_hard_link(path, folder.file("b.txt"));
    const std::string result = runInChild(ChildLimits{}, [&]() -> std::string {
      SaveOptions options;
      options.stateFolder = state.folder();
      options.afterStep = [&](SaveStep step) {
        if (step != SaveStep::TargetWritten) return;
        if (restoreFails) {
          // The disk is now full, as the writer sees it: even the old
          // contents no longer fit.
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{4, 4};
          ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        throw FileError(path, FileError::Operation::Write, ENOSPC);
      };
      try {
        AtomicFileWriter writer(path, options);
        writer.write(newContents());
        writer.commit();
        return "the save succeeded";
      } catch (const SaveLeftCopy& error) {
        if (!restoreFails) return "the old contents were not put back";
        if (readBytes(error.copy()) != kOld) return "the copy does not hold the old contents";
        if (error.path() != path) return "the error names " + error.path();
        return "";
      } catch (const FileError& error) {
        if (restoreFails) return std::string("no copy named: ") + error.what();
        return error.errorNumber() == ENOSPC ? "" : "errno " + std::to_string(error.errorNumber());
      }
    });
    EXPECT_EQ(result, "") << where;
    if (!restoreFails) {
      EXPECT_EQ(readBytes(path), kOld) << where;
      EXPECT_EQ(state.listing(), "") << where;
    } else {
      // Only the copy is left; no note makes the next start undo a later save.
      ASSERT_EQ(state.listing().find(".record"), std::string::npos) << where << ": " << state.listing();
      ASSERT_NE(state.listing().find(".copy"), std::string::npos) << where << ": " << state.listing();
    }
  }
}

// A file whose path is near PATH_MAX loads; the temporary file's name must
// not make the save's path longer than that.
TEST(SavePaths, AFileThatLoadsNearPathMaxAlsoSaves) {
  ScratchFolder folder;
  std::string path = folder.path().string();
  // Folders up to PATH_MAX - 1 bytes in all, holding a name shorter than
  // any temporary name would be.
  const std::string name = "f.txt";
  const std::string part(200, 'd');
  while (path.size() + 2 + NAME_MAX + name.size() < PATH_MAX - 1) {
    path += "/" + part;
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path.size();
  }
  path += "/" + std::string(PATH_MAX - 1 - path.size() - 2 - name.size(), 'd');
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path.size();
  path += "/" + name;
  ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
  writeBytes(path, kOld);
  ASSERT_EQ(TextFileReader::load(path).text, kOld);

  TextFileWriter::write(path, "new\r\n");
  EXPECT_EQ(readBytes(path), "new\r\n");
  const std::string inner = path.substr(0, path.rfind('/'));
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(inner)) ++names;
  EXPECT_EQ(names, 1u);
}

}  // namespace
}  // namespace sorv
