// Journal files in the state folder: made private, never through a planted
// link, held while their window lives, read back whole, compacted, removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testkit/file_bytes.h"
#include "journal/journal_file.h"
#include "journal/journal_writer.h"
#include "journal/state_folder.h"
#include "testkit/scratch_folder.h"
#include "shared/file_error.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// Unwraps the CipherKey alternative of what acceptKey returns; std::get throws
// std::bad_variant_access if the typed text was refused, so a test given a refused key stops there
// instead of running without a key.
CipherKey keyOf(std::string_view typed) { return std::get<CipherKey>(acceptKey(typed)); }

// Keeps only the permission bits (mask 07777) so checks like 0700 ignore the file-type bits; lstat
// looks at a link itself, not its target, and a failed call is reported with the path while the
// zeroed mode is still returned.
unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
  return info.st_mode & 07777;
}

// An insertion at byte `at`: both ends are the same point with second coordinate zero, and the
// span holds only `bytes`, with no uncoded characters, seams or kept bytes.
JournalEdit typing(std::size_t at, std::string bytes) { return {{at, 0}, {at, 0}, {std::move(bytes), {}, {}}}; }

TEST(StateFolder, IsMadePrivateAndNeverAPlantedLink) {
  testkit::ScratchFolder scratch;
  // The path lies three levels down, so open must create every missing parent; the checks below
  // expect both the innermost folder and the top "state" folder at 0700.
  const std::string state = scratch.file("state/deep/sorvane");
  const StateFolder folder = StateFolder::open(state);
  EXPECT_EQ(0700u, modeOf(state));
  EXPECT_EQ(0700u, modeOf(scratch.file("state")));
  // An existing folder open to others is closed to them.
  fs::create_directory(scratch.file("open"));
  ::chmod(scratch.file("open").c_str(), 0777);
  // The returned folder is dropped; only the side effect, tightening the 0777 folder to 0700, is
  // checked.
  StateFolder::open(scratch.file("open"));
  EXPECT_EQ(0700u, modeOf(scratch.file("open")));
  // A link put where the folder should be is not followed.
  fs::create_directory(scratch.file("elsewhere"));
  fs::create_directory_symlink(scratch.file("elsewhere"), scratch.file("planted"));
  // Opening through the link must throw FileError rather than use the folder it points to.
  EXPECT_THROW(StateFolder::open(scratch.file("planted")), FileError);
}

TEST(StateFolder, FollowsXdgStateHomeAndHome) {
  testkit::ScratchFolder scratch;
  const char* oldState = std::getenv("XDG_STATE_HOME");
  // Whether the variable was set is kept apart from its value, so the end of the test can unset it
  // again instead of leaving it empty.
  const std::string savedState = oldState ? oldState : "";
  ::setenv("XDG_STATE_HOME", scratch.file("xdg").c_str(), 1);
  // With an absolute XDG_STATE_HOME the default folder is the program's name directly under it.
  EXPECT_EQ(scratch.file("xdg") + "/sorvane", StateFolder::openDefault().path());
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
  ::setenv("HOME", scratch.file("home").c_str(), 1);
  // A relative XDG_STATE_HOME is passed over and the folder falls back to HOME/.local/state plus
  // the program's name; openDefault also creates it, as the next check shows.
  EXPECT_EQ(scratch.file("home") + "/.local/state/sorvane", StateFolder::openDefault().path());
  EXPECT_TRUE(fs::is_directory(scratch.file("home/.local/state/sorvane")));
  ::setenv("HOME", savedHome.c_str(), 1);
  if (oldState) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");
}

TEST(JournalWriter, WritesNothingUntilAnEditAndThenAPrivateFileThatReadsBack) {
  testkit::ScratchFolder scratch;
  const StateFolder folder = StateFolder::open(scratch.file("s"));
  const CipherKey key = keyOf("quillbex");
  // The base is new text with no path, identity or bytes; constructing the writer puts nothing on
  // disk.
  JournalWriter writer(folder, "sorvane", {JournalBase::Kind::NewText, "", {}, 0}, key);
  writer.flush();
  // An empty name means no journal file exists yet; a flush with no edits keeps it so.
  EXPECT_TRUE(writer.name().empty());
  EXPECT_TRUE(fs::is_empty(folder.path()));
  // Typed and rubbed out: nothing to write.
  writer.add(typing(0, "a"));
  // Deleting (0,0)..(1,0) with an empty span undoes the one-byte insertion, so the pair cancels
  // and the flush still writes nothing.
  writer.add({{0, 0}, {1, 0}, {}});
  writer.flush();
  EXPECT_TRUE(writer.name().empty());
  // Typing and Backspace over what was typed make one record.
  writer.add(typing(0, "ab"));
  writer.add(typing(2, "c"));
  writer.add({{2, 0}, {3, 0}, {}});
  writer.add(typing(2, "d"));
  writer.flush();
  // name() is relative to the state folder.
  const std::string path = folder.path() + "/" + writer.name();
  EXPECT_EQ(0600u, modeOf(path));
  const std::string bytes = testkit::readBytes(path);
  const JournalContents read = decodeJournal(bytes, key);
  ASSERT_EQ(1u, read.edits.size());
  EXPECT_EQ(typing(0, "abd"), read.edits[0]);
  // Later edits are appended, not the whole journal again.
  writer.add(typing(0, "X"));
  writer.flush();
  // The bytes of the first flush must remain an unchanged prefix, which shows the second flush
  // only appended.
  EXPECT_EQ(bytes, testkit::readBytes(path).substr(0, bytes.size()));
  EXPECT_EQ(2u, decodeJournal(testkit::readBytes(path), key).edits.size());
  // discard removes the journal file, leaving the state folder empty again.
  writer.discard();
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(JournalFile, AJournalIsLeftBehindOnlyOnceItsWindowHasLetGo) {
  testkit::ScratchFolder scratch;
  const StateFolder folder = StateFolder::open(scratch.file("s"));
  const CipherKey key = keyOf("k");
  std::string name;
  {
    // This base is a plain file with a path, a five-number identity and three text bytes.
    JournalWriter writer(folder, "sorvane", {JournalBase::Kind::PlainFile, "/tmp/a.txt", {1, 2, 3, 4, 5}, 3}, key);
    writer.add(typing(0, "x"));
    writer.flush();
    name = writer.name();
    // orphanJournals lists only journals no live writer holds; while this writer is in scope its
    // journal is held, so it is not listed and holdJournal on it must throw.
    EXPECT_TRUE(orphanJournals(folder, "sorvane").empty()) << "held by a live window";
    EXPECT_THROW(holdJournal(folder, name), FileError);
  }
  // The other program's journals are its own; files that are no journal are passed over.
  testkit::writeBytes(folder.path() + "/junk.journal", "not one");
  // The writer's scope has ended, so its journal is now left behind; junk.journal does not decode
  // and is passed over, leaving exactly one.
  const auto found = orphanJournals(folder, "sorvane");
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(name, found[0].name);
  EXPECT_EQ("/tmp/a.txt", found[0].header.base.path);
  // Journals are matched by the program name in their header, so another program's name finds
  // none.
  EXPECT_TRUE(orphanJournals(folder, "sorvread").empty());
  // Taken over, it is held again and goes on where it stopped.
  UniqueFd held = holdJournal(folder, name);
  EXPECT_EQ(1u, readJournal(held.get(), name, key).edits.size());
  // The adopting constructor takes the existing name, the held descriptor and the found header, so
  // later edits go onto the same file instead of a new one.
  JournalWriter adopted(folder, name, std::move(held), found[0].header, key);
  EXPECT_TRUE(orphanJournals(folder, "sorvane").empty());
  adopted.add(typing(1, "y"));
  adopted.flush();
  // The file now holds the first record and the one appended after adoption.
  EXPECT_EQ(2u, decodeJournal(testkit::readBytes(folder.path() + "/" + name), key).edits.size());
}

TEST(JournalFile, APlantedLinkIsNeitherReadNorWrittenThrough) {
  testkit::ScratchFolder scratch;
  const StateFolder folder = StateFolder::open(scratch.file("s"));
  // The target holds a valid header for this program, so the link alone can be why it is refused.
  testkit::writeBytes(scratch.file("target"), encodeHeader({"sorvane", {}}));
  fs::create_symlink(scratch.file("target"), folder.path() + "/planted.journal");
  EXPECT_THROW(holdJournal(folder, "planted.journal"), FileError);
  // A link is not listed as an orphan even though what it points to would decode.
  EXPECT_TRUE(orphanJournals(folder, "sorvane").empty());
}

TEST(JournalWriter, CompactionRewritesTheJournalAsTheTextItDescribes) {
  testkit::ScratchFolder scratch;
  const StateFolder folder = StateFolder::open(scratch.file("s"));
  const CipherKey key = keyOf("k");
  EditedText base;
  base.append("base text\r\n");
  EditedText text = base;
  // textBytes is the base's size: "base text\r\n" is eleven bytes.
  JournalWriter writer(folder, "sorvane", {JournalBase::Kind::PlainFile, "/tmp/b.txt", {}, base.bytes().size()}, key);
  // Letters overwritten and put back: replacements, which never merge.
  for (int i = 0; i < 100000; ++i) {
    const TextPoint at{static_cast<std::size_t>(i % 7), 0};
    const TextPoint after{at.byte + 1, 0};
    // The letter is taken before the overwrite so it can be restored.
    const std::string letter = text.bytes().bytes(at.byte, after.byte);
    text.replace(at, after, {"Z", {}, {}});
    // captureEdit is called after the change, with the replaced range and the point after the new
    // byte.
    writer.add(captureEdit(text, at, after, after));
    // Flushing every thousand rounds writes the records in many appends rather than one.
    if (i % 1000 == 999) writer.flush();
    text.replace(at, after, {letter, {}, {}});
    writer.add(captureEdit(text, at, after, after));
  }
  writer.flush();
  // Two hundred thousand records far outweigh the eleven-byte text, so the writer asks to be
  // compacted.
  ASSERT_TRUE(writer.wantsCompaction(text.bytes().size()));
  text.replace({0, 0}, {0, 0}, {"new ", {}, {}});
  // The text holds one change never given to add; compaction writes the journal from the text
  // itself, so that change must be in it too.
  writer.compact(text);
  EXPECT_FALSE(writer.wantsCompaction(text.bytes().size()));
  const std::string path = folder.path() + "/" + writer.name();
  const JournalContents read = decodeJournal(testkit::readBytes(path), key);
  // Under 100 bytes, the compacted file cannot still hold the replacement records.
  EXPECT_LT(writer.fileBytes(), 100u);
  EditedText replayed = base;
  for (const JournalEdit& edit : read.edits) replayEdit(replayed, edit);
  EXPECT_EQ("new base text\r\n", replayed.bytes().all());
  // Exactly one entry is left, so compaction leaves no second file beside the journal.
  EXPECT_EQ(1u, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
}

}  // namespace
}  // namespace sorv
