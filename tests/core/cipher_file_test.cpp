#include "shared/cipher_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "shared/text_lines.h"

namespace sorv {
namespace {

using testkit::readBytes;
using testkit::ScratchFolder;
using testkit::writeBytes;

// The key of `bytes`' codes, one a byte. The format takes any key codes;
// which keys a user may type is acceptKey's concern, tested apart.
CipherKey keyOf(const std::string& bytes) {
  CipherKey key;
  for (std::size_t i = 0; i < bytes.size(); ++i) key.codes[i] = static_cast<unsigned char>(bytes[i]);
  key.length = static_cast<std::uint8_t>(bytes.size());
  return key;
}

struct WriteCase {
  const char* description;
  std::string text;
  std::string key;
  std::string file;
};

TEST(CipherFileWriter, WritesTheFormatToTheByte) {
  const WriteCase cases[] = {
      {"empty text", "", "quillbex", ""},
      {"sum 10 is one digit", "\x05", "\x05", "Aq\r\n"},
      {"sum 162", "Q", "Q", "A2q\r\n"},
      {"largest sum 510", "\xFF", "\xFF", "1FEq\r\n"},
      {"hiragana a with the fallback key", "\x82\xA0", "quillbex", "8311q\r\n"},  // あ: -32096 + 113
      {"sum -31996", "\x82\xC3", "A", "8304q\r\n"},  // っ: -32061 + 65
      {"smallest two-byte sum", "\x81\x40", std::string(1, '\0'), "8140q\r\n"},  // 　
      {"last line without CR LF", "a\r\nb", std::string(1, '\0'), "61q\r\n62q\r\n"},
      {"empty line gives an empty file line", "a\r\n\r\nb\r\n", std::string(1, '\0'),
       "61q\r\n\r\n62q\r\n"},
      {"lone LF is enciphered like any character", "a\nb", std::string(1, '\0'), "61qAq62q\r\n"},
      {"key positions run across line ends", "AA\r\nAAAA", "\x01\x02\x03",
       "42q43q\r\n44q42q43q44q\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string path = folder.file("out.mqd");
    CipherFileWriter::write(path, c.text, keyOf(c.key));
    EXPECT_EQ(readBytes(path), c.file) << c.description;
  }
}

struct ReadCase {
  const char* description;
  std::string file;
  std::string key;
  std::string text;
};

TEST(CipherFileReader, ReadsEveryTokenWithTheKeyInStep) {
  const std::string nul(1, '\0');
  const std::string no(kNoCharacter);
  const ReadCase cases[] = {
      {"empty file", "", "quillbex", ""},
      {"one-digit token", "Aq", "\x05", std::string("\x05\r\n")},
      {"four-digit token is a 16-bit number", "8304q", "A", "\x82\xC3\r\n"},  // っ
      {"lower-case digits", "8311q", "quillbex", "\x82\xA0\r\n"},
      {"lower-case digits too", "8a9fq", nul, "\x8A\x9F\r\n"},
      {"line without q is empty", "41\r\n42q", nul, "\r\nB\r\n"},
      {"bytes after the last q are dropped", "41q42", nul, "A\r\n"},
      {"lines ended by lone CR", "41q\r42q\r", nul, "A\r\nB\r\n"},
      {"digits stop at the first other character", "41G7q", nul, "A\r\n"},
      {"empty token counts 0 and uses a key position", "q41q", "\x01\x02", no + "?\r\n"},
      {"five digits with leading zero are read as their value", "00041q", nul, "A\r\n"},
      {"five significant digits are no character", "10041q", nul, no + "\r\n"},
      {"very long token", "FFFFFFFFFFFFFFFFFFFFq41q", nul, no + "A\r\n"},
      {"FFFF minus a key is no character", "FFFFq", "q", no + "\r\n"},
      {"positions run across lines", "42q43q\r\n44q42q43q44q\r\n", "\x01\x02\x03", "AA\r\nAAAA\r\n"},
      // Tokens are cut at characters, not bytes: a "q" can be a trail byte.
      {"q as the trail byte of a two-byte character ends no token", "41\x83qq", nul, "A\r\n"},  // ャ
      {"two-byte character with a q trail at a token's start", "\x83q41q", nul, nul + "\r\n"},
      {"lead byte before a non-trail byte stands alone", "\x83 q41q", nul, nul + "A\r\n"},
      {"lead byte before CR stands alone", "41\x83\r42q", nul, "\r\nB\r\n"},
      {"lead byte at the end of the file", "41q\x83", nul, "A\r\n"},
      {"half-width katakana is no lead byte", "41\xB1q", nul, "A\r\n"},
      // A lone LF ends a line as CR and CR LF do, and is never part of a token.
      {"lines ended by lone LF", "41q\n42q\n", nul, "A\r\nB\r\n"},
      {"LF inside a token drops its start", "4\n1q", nul, "\r\n\x01\r\n"},
      {"LF then CR are two line ends", "41q\n\r42q", nul, "A\r\n\r\nB\r\n"},
      {"lead byte before LF stands alone", "41\x83\n42q", nul, "\r\nB\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CipherFileReader::decipher(c.file, keyOf(c.key)), c.text) << c.description;
  }
}

TEST(CipherFileReader, ReadsTheFileAtPath) {
  ScratchFolder folder;
  writeBytes(folder.file("in.mqd"), "8311q\r\n");
  EXPECT_EQ(CipherFileReader::read(folder.file("in.mqd"), keyOf("quillbex")), "\x82\xA0\r\n");
}

std::string withLineEnds(std::string bytes, std::string_view lineEnd) {
  std::string converted;
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    if (bytes.compare(pos, 2, "\r\n") == 0) {
      converted += lineEnd;
      ++pos;
    } else {
      converted += bytes[pos];
    }
  }
  return converted;
}

// A cipher file whose CR LF a Unix tool turned into LF, or an old Mac tool
// into CR, reads as the file the writer wrote: the same lines, and the key in
// step across them.
TEST(CipherFileReader, ReadsLfAndCrFilesAsTheirCrLfTwins) {
  const CipherKey key = keyOf("k3Y");
  // 日本, an empty line, a line of ASCII, ア, and a last line without CR LF.
  const std::string text = "\x93\xFA\x96\x7B\r\n\r\nab c\r\n\x83\x41\r\nz";
  ScratchFolder folder;
  const std::string written = folder.file("written.mqd");
  CipherFileWriter::write(written, text, key);
  const std::string crLf = readBytes(written);
  ASSERT_EQ(crLf, "9465q96AEq\r\n\r\nBAqCDq53qBCq\r\n83ACq\r\nADq\r\n");
  const std::string twin = CipherFileReader::read(written, key);
  ASSERT_EQ(twin, text + "\r\n");
  for (const std::string_view lineEnd : {"\n", "\r"}) {
    const std::string path = folder.file("converted.mqd");
    writeBytes(path, withLineEnds(crLf, lineEnd));
    EXPECT_EQ(CipherFileReader::read(path, key), twin) << "lines ended by " << (lineEnd == "\n" ? "LF" : "CR");
  }
}

// A file is read in pieces: a token, a CR LF, a lone CR or LF and the byte after it,
// and a two-byte character may each be cut between two pieces, and must read as if it were whole. The
// pattern's odd length (21) puts the boundaries of pieces of any power of two
// at each of its offsets; with the zero key its tokens read as distinct characters.
TEST(CipherFileReader, ReadsALongFileAsItDeciphersItWhole) {
  // あ, A, 11 after a lone CR, 1 in a token holding ャ (0x83 "q"), and C
  // after a lone LF.
  const std::string pattern = "82A0q\r\n41q\rBq1\x83qq\n43q";
  std::string file;
  while (file.size() < (std::size_t{4} << 20)) file += pattern;
  ScratchFolder folder;
  writeBytes(folder.file("long.mqd"), file);
  const CipherKey key = keyOf(std::string(1, '\0'));
  const std::string read = CipherFileReader::read(folder.file("long.mqd"), key);
  const std::string whole = CipherFileReader::decipher(file, key);
  // Compared by hand: printing a difference of megabytes would swamp the log.
  const auto difference = std::mismatch(read.begin(), read.end(), whole.begin(), whole.end());
  EXPECT_TRUE(difference.first == read.end() && difference.second == whole.end())
      << "texts differ from byte " << (difference.first - read.begin()) << " on; lengths "
      << read.size() << " and " << whole.size();
}

// Every character a text can hold: all single bytes but CR, and every lead and
// trail byte pair. A space after each keeps a single lead byte from pairing
// with the next character.
std::string everyCharacter() {
  std::string text;
  int onLine = 0;
  auto add = [&](std::string character) {
    text += character;
    text += ' ';
    if (++onLine == 40) {
      text += "\r\n";
      onLine = 0;
    }
  };
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r') add(std::string(1, static_cast<char>(byte)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (isTrailByte(static_cast<unsigned char>(trail))) {
        add(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
  }
  return text;
}

TEST(CipherFile, EveryCharacterComesBackWithTheSameKey) {
  const std::string text = everyCharacter();
  const std::string keys[] = {"k", "\xB1z\xDF", "quillbex", "0123456789", "\xFF\xFE\xFD\xA0\x80!~ \x01\xDF"};
  ScratchFolder folder;
  const std::string path = folder.file("all.mqd");
  for (const auto& typed : keys) {
    const CipherKey key = keyOf(typed);
    CipherFileWriter::write(path, text, key);
    const std::string file = readBytes(path);
    ASSERT_EQ(file.find_first_not_of("0123456789ABCDEFq\r\n"), std::string::npos) << typed;
    EXPECT_EQ(CipherFileReader::read(path, key), joinLines(splitLines(text))) << typed;
  }
}

TEST(CipherFile, TwoByteCharactersGiveFourDigitTokens) {
  ScratchFolder folder;
  const std::string path = folder.file("kanji.mqd");
  CipherFileWriter::write(path, "\x81\x40\xFC\xFC", keyOf("\xFF"));  // ideographic space, last code
  EXPECT_EQ(readBytes(path), "823Fq" "FDFBq\r\n");
}

TEST(CipherFile, AnotherKeyGivesOtherCharactersWithoutError) {
  ScratchFolder folder;
  const std::string path = folder.file("secret.mqd");
  const std::string text = "\x93\xFA\x96\x7B\x8C\xEA abc\r\n";  // 日本語 abc
  CipherFileWriter::write(path, text, keyOf("quillbex"));
  std::string other;
  ASSERT_NO_THROW(other = CipherFileReader::read(path, keyOf("wrongkey")));
  EXPECT_NE(other, text);
  // Each code moves by the difference of the two keys' codes at its place:
  // q-w -6, u-r +3, i-o -6, l-n -2, l-g +5, b-k -9, e-e 0.
  EXPECT_EQ(other, "\x93\xF4\x96\x7E\x8C\xE4\x1E" "fYc\r\n");
  EXPECT_EQ(splitLines(other).size(), 1u);
}

}  // namespace
}  // namespace sorv
