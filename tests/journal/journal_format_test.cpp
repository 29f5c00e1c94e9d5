// A journal's records, written and read back, make the same text again:
// its bytes, its characters without a code, its seams and its kept bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/hex_text.h"
#include "journal/journal_edit.h"
#include "journal/journal_format.h"
#include "shared/cipher_key.h"
#include "text_model/edited_text.h"

namespace sorv {
namespace {

// Unwraps the CipherKey from acceptKey's result; std::get throws if the typed text was refused.
CipherKey keyOf(std::string_view typed) { return std::get<CipherKey>(acceptKey(typed)); }

// Bytes are compared as hex so a mismatch shows non-printable bytes; `where` labels each failure
// with its seed and mode.
void expectSameText(const EditedText& expected, const EditedText& actual, const std::string& where) {
  EXPECT_EQ(testkit::hexText(expected.bytes().all()), testkit::hexText(actual.bytes().all())) << where;
  EXPECT_EQ(expected.uncoded().entries(), actual.uncoded().entries()) << where;
  EXPECT_EQ(expected.seams(), actual.seams()) << where;
  EXPECT_EQ(expected.keptBytes(), actual.keptBytes()) << where;
}

// A random edit of `text`: bytes drawn from those that make line breaks,
// halves of two-byte characters and plain letters, sometimes characters
// without a code, seams and kept bytes.
TextSpan randomSpan(std::mt19937& random) {
  // A brace list of chars has no terminating zero, so sizeof is the ten pieces and each is drawn
  // with equal chance.
  static constexpr char kPieces[] = {'a', 'Z', '\r', '\n', '\x82', '\xA0', '\x81', '\x40', '\xFF', 'q'};
  TextSpan span;
  // Zero to five bytes; an empty span over a non-empty range is a pure deletion.
  const std::size_t length = random() % 6;
  for (std::size_t i = 0; i < length; ++i) span.bytes.push_back(kPieces[random() % sizeof kPieces]);
  // Offsets run up to the size inclusive so marks can sit after the last byte; one offset may
  // carry any mix of the three marks.
  for (std::size_t offset = 0; offset <= span.bytes.size(); ++offset) {
    // Chances per offset: one in eight for an uncoded character, one in six for a seam, one in
    // eight for a kept byte.
    if (random() % 8 == 0) span.uncoded.push_back({offset, U'\U0001F600'});
    if (random() % 6 == 0) span.seams.push_back(offset);
    if (random() % 8 == 0) span.kept.push_back(offset);
  }
  return span;
}

TextPoint randomPoint(std::mt19937& random, const EditedText& text, std::size_t from) {
  // The byte is drawn from `from` up to the size inclusive; the +1 lets the point lie at the end
  // and avoids a modulo of zero when `from` equals the size.
  const std::size_t byte = from + random() % (text.bytes().size() - from + 1);
  // The second coordinate runs from zero to the count uncodedAt gives, so a point can fall between
  // uncoded characters at one byte.
  return {byte, random() % (text.uncodedAt(byte) + 1)};
}

struct Script {
  std::vector<JournalEdit> edits;
  EditedText base;
  EditedText edited;
};

// Random edits of a short text, each captured as the journal captures it.
Script randomScript(unsigned seed, int steps) {
  std::mt19937 random(seed);
  Script script;
  // The base has line breaks, high bytes and a last line with no break, giving edits something to
  // split.
  script.base.append("abc\r\n\x82\xA0xyz\r\nlast");
  script.edited = script.base;
  for (int step = 0; step < steps; ++step) {
    TextPoint from = randomPoint(random, script.edited, 0);
    TextPoint to = randomPoint(random, script.edited, from.byte);
    // `to` is drawn from from.byte on, so only its second coordinate can put it before `from`; it
    // is then pulled up to `from`.
    if (to < from) to = from;
    const TextSpan inserted = randomSpan(random);
    const Edit done = script.edited.replace(from, to, inserted);
    // The end of the insertion comes from what replace reports it inserted, its bytes and uncoded
    // characters, not from the span asked for.
    const TextPoint insertedTo = pointAfter(from, done.inserted.bytes.size(), done.inserted.uncoded);
    script.edits.push_back(captureEdit(script.edited, from, to, insertedTo));
  }
  return script;
}

TEST(JournalFormat, RandomEditsReplayedFromTheirRecordsGiveTheSameText) {
  const CipherKey key = keyOf("quillbex");
  // Two hundred seeds of forty steps, each script encoded twice, plain and ciphered.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const Script script = randomScript(seed, 40);
    for (const bool ciphered : {false, true}) {
      JournalHeader header{"sorvane", {}};
      header.base.kind = ciphered ? JournalBase::Kind::CipherFile : JournalBase::Kind::PlainFile;
      // The path holds a non-ASCII byte pair, so the header must carry arbitrary bytes back
      // unchanged.
      header.base.path = "/tmp/x\x83\x65.txt";
      header.base.identity = {1, 2, 3, 4, 5};
      header.base.textBytes = script.base.bytes().size();
      std::string bytes = encodeHeader(header);
      // A null key writes records in the clear; decodeJournal is given the key either way.
      for (const JournalEdit& edit : script.edits) bytes += encodeEdit(edit, ciphered ? &key : nullptr);
      const JournalContents read = decodeJournal(bytes, key);
      const std::string where = "seed " + std::to_string(seed) + (ciphered ? " ciphered" : " plain");
      EXPECT_EQ(header, read.header) << where;
      EXPECT_FALSE(read.tornTail) << where;
      ASSERT_EQ(script.edits.size(), read.edits.size()) << where;
      EditedText replayed = script.base;
      for (const JournalEdit& edit : read.edits) replayEdit(replayed, edit);
      expectSameText(script.edited, replayed, where);
    }
  }
}

TEST(JournalFormat, ACipherFilesJournalHoldsNoTypedTextInTheClear) {
  const CipherKey key = keyOf("quillbex");
  JournalHeader header{"sorvane", {JournalBase::Kind::CipherFile, "/tmp/memo.mqd", {}, 0}};
  const JournalEdit typed{{0, 0}, {0, 0}, {"secret words \x82\xA0\x82\xA2", {}, {}}};
  const std::string ciphered = encodeHeader(header) + encodeEdit(typed, &key);
  // None of the typed pieces may appear in the ciphered bytes, yet decoding with the key gives the
  // edit back.
  EXPECT_EQ(std::string::npos, ciphered.find("secret"));
  EXPECT_EQ(std::string::npos, ciphered.find("words"));
  EXPECT_EQ(std::string::npos, ciphered.find("\x82\xA0\x82\xA2"));
  EXPECT_EQ(typed, decodeJournal(ciphered, key).edits.at(0));
  // The plain file's journal holds it as typed, as the file itself does.
  header.base.kind = JournalBase::Kind::PlainFile;
  EXPECT_NE(std::string::npos, (encodeHeader(header) + encodeEdit(typed, nullptr)).find("secret"));
}

TEST(JournalFormat, ARecordCutShortOrDamagedEndsTheJournalWithEveryWholeOneBefore) {
  const Script script = randomScript(7, 6);
  const std::string head = encodeHeader({"sorvane", {}});
  std::vector<std::size_t> ends;
  std::string bytes = head;
  for (const JournalEdit& edit : script.edits) {
    bytes += encodeEdit(edit, nullptr);
    // ends holds the byte length after each record, used below to count whole records at any cut.
    ends.push_back(bytes.size());
  }
  const CipherKey key = keyOf("k");
  // Every cut from just after the header to the full length is tried.
  for (std::size_t cut = head.size(); cut <= bytes.size(); ++cut) {
    const JournalContents read = decodeJournal(std::string_view(bytes).substr(0, cut), key);
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    EXPECT_EQ(whole, read.edits.size()) << "cut at " << cut;
    // A torn tail is expected exactly when the cut lies past the header and not on a record's end.
    EXPECT_EQ(cut != head.size() && (whole == 0 || ends[whole - 1] != cut), read.tornTail) << "cut at " << cut;
  }
  // A changed byte inside the first record stops the reading there.
  std::string damaged = bytes;
  // Flips bit 0x10 of the fourth byte of the first record; that record and all after it are
  // dropped, as for a cut.
  damaged[head.size() + 3] = static_cast<char>(damaged[head.size() + 3] ^ 0x10);
  const JournalContents read = decodeJournal(damaged, key);
  EXPECT_TRUE(read.tornTail);
  EXPECT_TRUE(read.edits.empty());
}

TEST(JournalFormat, AFileThatIsNoJournalIsRefused) {
  const CipherKey key = keyOf("k");
  const std::string head = encodeHeader({"sorvane", {}});
  // Empty bytes, the header with its first eight bytes replaced, the header one byte short and
  // plain text must all throw NotAJournal rather than read as an empty journal.
  for (const std::string& bytes : {std::string(), std::string("SORVJNL2") + head.substr(8), head.substr(0, head.size() - 1),
                                   std::string("plain text\r\n")}) {
    EXPECT_THROW(decodeJournal(bytes, key), NotAJournal) << testkit::hexText(bytes);
  }
}

TEST(JournalFormat, AnEditThatDoesNotFitTheTextIsRefusedAndChangesNothing) {
  EditedText text;
  text.append("short");
  const EditedText before = text;
  // Against the five bytes of "short": an insertion at byte 9, a deletion running to 7, a second
  // coordinate of 1 on plain text and an end before its start; each throws and leaves the text as
  // it was.
  for (const JournalEdit& edit : {JournalEdit{{9, 0}, {9, 0}, {"x", {}, {}}}, JournalEdit{{2, 0}, {7, 0}, {}},
                                  JournalEdit{{2, 1}, {2, 1}, {"x", {}, {}}}, JournalEdit{{3, 0}, {2, 0}, {}}}) {
    EXPECT_THROW(replayEdit(text, edit), std::out_of_range);
    expectSameText(before, text, "after a refused edit");
  }
}

}  // namespace
}  // namespace sorv
