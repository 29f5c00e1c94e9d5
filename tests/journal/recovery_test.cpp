// Work a journal kept comes back only onto the very file it was made on,
// and a refusal says why and names the journal kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/journal_messages.h"
#include "journal/recovery.h"
#include "shared/cipher_file.h"
#include "shared/file_identity.h"
#include "shared/text_file.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

CipherKey keyOf(std::string_view typed) { return std::get<CipherKey>(acceptKey(typed)); }

JournalEdit typing(std::size_t at, std::string bytes) { return {{at, 0}, {at, 0}, {std::move(bytes), {}, {}}}; }

// The base records the file's identity as it is now, or an empty identity when there is no such
// file, as for new text; its one edit types "typed" at textBytes, the end of the base.
JournalContents journalOf(JournalBase::Kind kind, const std::string& path, std::size_t textBytes) {
  JournalContents contents;
  contents.header.program = "sorvane";
  contents.header.base = {kind, path, currentIdentity(path).value_or(FileIdentity{}), textBytes};
  contents.edits = {typing(textBytes, "typed")};
  return contents;
}

TEST(Recovery, ReplaysOntoTheFileItWasMadeOnPlainOrCipher) {
  testkit::ScratchFolder folder;
  const CipherKey key = keyOf("quillbex");
  const std::string plain = folder.file("memo.txt");
  testkit::writeBytes(plain, "base\r\n");
  // "base\r\n" is six bytes, so the insertion at 6 appends, giving "base\r\ntyped".
  const RecoveredWork fromPlain = recoverWork(journalOf(JournalBase::Kind::PlainFile, plain, 6), key);
  EXPECT_EQ("base\r\ntyped", fromPlain.text.bytes().all());
  ASSERT_TRUE(fromPlain.base.has_value());
  EXPECT_EQ(plain, fromPlain.base->path);
  EXPECT_FALSE(fromPlain.base->ciphered);

  const std::string cipher = folder.file("memo.mqd");
  // The cipher file is written with the same key, which recovery needs to read the base.
  CipherFileWriter::write(cipher, "base\r\n", key);
  const RecoveredWork fromCipher = recoverWork(journalOf(JournalBase::Kind::CipherFile, cipher, 6), key);
  EXPECT_EQ("base\r\ntyped", fromCipher.text.bytes().all());
  EXPECT_TRUE(fromCipher.base->ciphered);

  // New text has no base file, so replay starts from an empty text and no base is returned.
  JournalContents fresh = journalOf(JournalBase::Kind::NewText, "", 0);
  EXPECT_EQ("typed", recoverWork(fresh, key).text.bytes().all());
  EXPECT_FALSE(recoverWork(fresh, key).base.has_value());
}

TEST(Recovery, AFileChangedOrGoneSinceIsRefusedWithTheJournalNamed) {
  testkit::ScratchFolder folder;
  const CipherKey key = keyOf("quillbex");
  const std::string path = folder.file("memo.txt");
  struct Case {
    const char* description;
    void (*change)(const std::string& path);
  };
  // The file differs by content at the same size, by size, by absence, or by being another file
  // under the same name: the rename swaps the entry, so identity differs though the bytes match.
  const Case cases[] = {
      {"rewritten, same size", [](const std::string& p) { testkit::writeBytes(p, "BASE\r\n"); }},
      {"grown", [](const std::string& p) { testkit::writeBytes(p, "base\r\nmore\r\n"); }},
      {"removed", [](const std::string& p) { ::unlink(p.c_str()); }},
      {"replaced by another file", [](const std::string& p) {
         testkit::writeBytes(p + ".new", "base\r\n");
         ::rename((p + ".new").c_str(), p.c_str());
       }},
  };
  for (const Case& c : cases) {
    testkit::writeBytes(path, "base\r\n");
    // The modification time is to the nanosecond, but a rewrite within the
    // file system's granularity keeps it: take the journal's from the past.
    JournalContents contents = journalOf(JournalBase::Kind::PlainFile, path, 6);
    // Back-dates the modification time ten seconds in the journal and on the file, so any later
    // rewrite gives a newer time; times[0] is access, times[1] modification.
    contents.header.base.identity.modifiedSeconds -= 10;
    struct timespec times[2] = {{contents.header.base.identity.modifiedSeconds, 0},
                                {contents.header.base.identity.modifiedSeconds,
                                 contents.header.base.identity.modifiedNanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    // Unchanged, the file must recover before each change is tried.
    ASSERT_NO_THROW(recoverWork(contents, key)) << c.description << ": the journal's own base";
    c.change(path);
    // The change must make recovery throw JournalNotReplayable with BaseChanged and the file's
    // path.
    try {
      recoverWork(contents, key);
      ADD_FAILURE() << c.description << ": replayed onto another version";
    } catch (const JournalNotReplayable& refused) {
      EXPECT_EQ(JournalNotReplayable::Reason::BaseChanged, refused.reason()) << c.description;
      EXPECT_EQ(path, refused.path()) << c.description;
    }
    // recoveryFailureOf runs the action and turns its refusal into a message naming both the file
    // and the journal.
    const std::optional<std::string> message =
        recoveryFailureOf([&] { recoverWork(contents, key); }, "/state/sorvane/x.journal");
    ASSERT_TRUE(message.has_value()) << c.description;
    EXPECT_NE(std::string::npos, message->find(path)) << c.description;
    EXPECT_NE(std::string::npos, message->find("/state/sorvane/x.journal")) << c.description;
  }
}

TEST(Recovery, EditsThatDoNotFitTheirBaseAreRefused) {
  JournalContents contents;
  // The header is left default; replayOnto takes the base text directly, and byte 50 lies past
  // "short".
  contents.edits = {typing(0, "ok"), typing(50, "past the end")};
  EXPECT_THROW(replayOnto(contents, "short"), JournalNotReplayable);
  // An action that throws nothing gives no message.
  EXPECT_FALSE(recoveryFailureOf([] {}, "j").has_value());
}

}  // namespace
}  // namespace sorv
