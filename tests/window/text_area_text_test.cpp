/*
 * Tests the mapping between code page 932 bytes and the text area's UTF-16 text in both
 * directions. textAreaFromCp932 turns CR LF into LF. A lone CR, a lone LF and each undecodable
 * byte are kept as U+F700 plus the byte, and it reports how many bytes could not be decoded and
 * the first line holding one. cp932FromTextArea writes each line break back as CR LF. Where a
 * character has no code or kept bytes would join, it throws UnencodableCharacter with a line, a
 * column and a code point. The last test puts items at the edges of the pieces the encoder works
 * in.
 */
#include "text_area_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace sorv {
namespace {

// One round trip: bytes decode to contents, and contents encode back to the same bytes.
struct MappingCase {
  const char* description;
  std::string bytes;
  std::u16string contents;
};

TEST(TextAreaText, LineBreaksMapBothWays) {
  const MappingCase cases[] = {
      {"empty", "", u""},
      {"CR LF is the text area's line break", "a\r\nb", u"a\nb"},
      {"final CR LF", "a\r\n", u"a\n"},
      {"empty lines", "\r\n\r\n", u"\n\n"},
      {"lone CR is held as its byte", "a\rb", u"a\uF70Db"},
      {"lone LF is held as its byte", "a\nb", u"a\uF70Ab"},
      {"CR before CR LF", "\r\r\n", u"\uF70D\n"},
      {"LF CR is no line break", "\n\r", u"\uF70A\uF70D"},
      {"Japanese lines", "\x82\xA0\r\n\x82\xA2", u"\u3042\n\u3044"},  // あ / い
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const DecodedText decoded = textAreaFromCp932(c.bytes);
    EXPECT_EQ(decoded.text, c.contents);
    EXPECT_EQ(decoded.undecodable.count, 0u);
    EXPECT_EQ(cp932FromTextArea(c.contents), c.bytes);
  }
}

// These cases go one way only: U+2029 and U+2028 are written as CR LF, which decodes as LF, not as
// them.
TEST(TextAreaText, OtherLineBreaksAreSavedAsCrLf) {
  const MappingCase cases[] = {
      {"paragraph separator", "a\r\nb", u"a\u2029b"},
      {"line separator", "a\r\nb", u"a\u2028b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(cp932FromTextArea(c.contents), c.bytes);
  }
}

// firstLine counts lines of the file, where a lone CR or LF also ends a line.
struct UndecodableCase {
  const char* description;
  std::string bytes;
  std::u16string contents;
  std::size_t count;
  std::size_t firstLine;
};

TEST(TextAreaText, ReportsUndecodableBytesByTheFileLines) {
  const UndecodableCase cases[] = {
      {"lead byte before CR LF", "\x82\r\nb", u"\uF782\nb", 1, 1},
      {"lone CR and LF end lines of the file", "a\rb\nc\r\n\x85\x40", u"a\uF70Db\uF70Ac\n\uF785\uF740", 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const DecodedText decoded = textAreaFromCp932(c.bytes);
    EXPECT_EQ(decoded.text, c.contents);
    EXPECT_EQ(decoded.undecodable.count, c.count);
    EXPECT_EQ(decoded.undecodable.firstLine, c.firstLine);
  }
}

struct UnencodableCase {
  const char* description;
  std::u16string contents;
  std::size_t line;
  std::size_t column;
  std::uint32_t codePoint;
};

TEST(TextAreaText, PlacesUnencodableCharactersInTheTextAreaLines) {
  const UnencodableCase cases[] = {
      {"first character", u"\u00E9", 1, 1, 0xE9},                                     // é
      {"after line breaks of every kind", u"a\nb\u2029c\u2028d\U0001F600", 4, 2, 0x1F600},  // 😀
      {"kept CR and LF end no line", u"a\uF70Db\uF70A\u00E9", 1, 5, 0xE9},
      {"a kept LF and CR side by side end no line", u"x\n\uF70A\uF70D\u00E9", 2, 3, 0xE9},
      {"the symbols of CR and LF are characters like any other", u"a\u240D\u240Ab", 1, 2, 0x240D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    try {
      cp932FromTextArea(c.contents);
      ADD_FAILURE() << "no exception";
    } catch (const UnencodableCharacter& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
      EXPECT_EQ(e.codePoint(), c.codePoint);
    }
  }
}

// Kept bytes go back to the file as they came, but an edit can bring them
// together with other kept bytes: a save is refused where the file would
// read back as anything but what the text area holds, naming the first item
// that would read otherwise.
TEST(TextAreaText, KeptBytesAreSavedOnlyWhereTheyReadBackAsThemselves) {
  // Each case either names the bytes a save writes or, with bytes left empty, the line and column
  // of the item a save must refuse.
  struct Case {
    const char* description;
    std::u16string contents;
    std::string bytes;       // what a save writes, empty when it must refuse
    std::size_t line = 0;    // of the refused item
    std::size_t column = 0;
  };
  // In "kept lead bytes in a row pair up", 0x81 0x81 would read back as one character, so the
  // refusal names column 1, the first kept byte.
  const Case cases[] = {
      {"a kept lead byte before a space", u"\uF782 x", "\x82 x"},
      {"a kept unassigned pair", u"x\uF785\uF740y", "x\x85\x40y"},
      {"a kept lead byte before a line break", u"\uF782\n\uF785\uF740", "\x82\r\n\x85\x40"},
      {"a kept lead byte at the end", u"ok\uF782", "ok\x82"},
      {"a look-alike beside kept bytes reads back as the Windows character", u"\uF782 \u301C", "\x82 \x81\x60"},
      {"a kept lead byte and the first of a kept pair form a character", u"x\uF782\uF785\uF740y", "", 1, 2},
      {"a kept lead and trail byte form a character", u"ab\uF782\uF7A0", "", 1, 3},
      {"kept lead bytes in a row pair up", u"\uF781\uF781", "", 1, 1},
      {"the second of a kept pair alone reads as a character", u"a\uF740", "", 1, 2},
      {"a kept CR and LF read as a line break", u"a\uF70D\uF70Ab", "", 1, 2},
      {"on a later line", u"ok\nok\u2029\uF782\uF785\uF740", "", 3, 1},
      {"a typed letter after a kept lead byte is named itself", u"\uF782A", "", 1, 2},
      {"kept bytes that join before a character without a code are named first", u"\uF782\uF7A0\u00E9", "", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // An empty bytes field marks a case that must be refused.
    if (!c.bytes.empty()) {
      EXPECT_EQ(cp932FromTextArea(c.contents), c.bytes);
      continue;
    }
    try {
      const std::string written = cp932FromTextArea(c.contents);
      ADD_FAILURE() << "no exception; wrote " << written.size() << " bytes";
    } catch (const UnencodableCharacter& e) {
      // Every refusal here is for joining kept bytes, not for a character without a code.
      EXPECT_EQ(e.reason(), UnencodableCharacter::Reason::JoinsRawByte);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
    }
  }
}

// A long text goes to iconv in pieces: whatever stands at a piece's edge
// must come out as it does in a short text, and a character that fails there
// or pieces later must be placed in the whole text's lines.
TEST(TextAreaText, LongTextsEncodeAcrossPieceEdges) {
  struct EdgeCase {
    const char* description;
    std::u16string item;
    std::string bytes;
  };
  const EdgeCase cases[] = {
      {"line break", u"\n", "\r\n"},
      {"two-byte character", u"\u3042", "\x82\xA0"},  // あ
      {"kept CR", u"\uF70D", "\r"},
  };
  // The item starts at units K-2, K-1 and K, where K is kTextAreaPieceUnits; the last of these is
  // the first unit past a piece. The surrogate pair, two units long, straddles the edge when it
  // starts at K-1.
  for (std::size_t before = kTextAreaPieceUnits - 2; before <= kTextAreaPieceUnits; ++before) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.description) + " after " + std::to_string(before) + " units");
      const std::u16string contents = std::u16string(before, u'a') + c.item + u"b";
      EXPECT_EQ(cp932FromTextArea(contents), std::string(before, 'a') + c.bytes + "b");
    }
    SCOPED_TRACE("surrogate pair after " + std::to_string(before) + " units");
    try {
      cp932FromTextArea(std::u16string(before, u'a') + u"\U0001F600b");  // 😀
      ADD_FAILURE() << "no exception";
    } catch (const UnencodableCharacter& e) {
      EXPECT_EQ(e.line(), 1u);
      // The a's fill columns 1 to before, so the emoji is column before + 1.
      EXPECT_EQ(e.column(), before + 1);
      EXPECT_EQ(e.codePoint(), 0x1F600u);
    }
  }

  std::u16string lines;
  for (std::size_t i = 0; i < kTextAreaPieceUnits; ++i) lines += u"a\n";  // three pieces' worth
  try {
    cp932FromTextArea(lines + u"b\u00E9");  // é
    ADD_FAILURE() << "no exception";
  } catch (const UnencodableCharacter& e) {
    // K lines of "a" come first, so "b" opens line K+1 and the é is in column 2.
    EXPECT_EQ(e.line(), kTextAreaPieceUnits + 1);
    EXPECT_EQ(e.column(), 2u);
    EXPECT_EQ(e.codePoint(), 0xE9u);
  }
}

}  // namespace
}  // namespace sorv
