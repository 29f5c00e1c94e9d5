// Fuzzes the code page 932 codec and the text area's mapping in both
// directions. The input is read once as code page 932 bytes and once as
// UTF-16 code units (little-endian pairs of bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "cp932_codec.h"
#include "cp932_reference.h"
#include "fuzz_check.h"
#include "text_area_text.h"

namespace sorv::fuzz {
namespace {

const Cp932Reference& reference() {
  static const Cp932Reference tables;
  return tables;
}

// Which characters end a line when an UnencodableCharacter names its place:
// the codec's CR LF, lone CR and lone LF, or the text area's own line breaks.
enum class LineRule { Codec, TextArea };

constexpr std::size_t kNowhere = std::u16string_view::npos;

// The index in `text` of the character at `line` and `column` (from 1, a
// surrogate pair being one character), or kNowhere.
std::size_t locate(std::u16string_view text, LineRule rule, std::size_t line, std::size_t column) {
  std::size_t atLine = 1;
  std::size_t atColumn = 1;
  for (std::size_t pos = 0; pos < text.size();) {
    if (atLine == line && atColumn == column) return pos;
    const CodePoint character = codePointAt(text, pos);
    pos += character.units;
    bool ends = false;
    if (rule == LineRule::Codec) {
      if (character.value == u'\r') {
        if (pos < text.size() && text[pos] == u'\n') ++pos;
        ends = true;
      }
      ends = ends || character.value == u'\n';
    } else {
      ends = character.value == u'\n' || character.value == 0x2028 || character.value == 0x2029;
    }
    if (ends) {
      ++atLine;
      atColumn = 1;
    } else {
      ++atColumn;
    }
  }
  return kNowhere;
}

std::string showCodePoint(std::uint32_t value) {
  std::u16string units;
  appendCodePoint(value, units);
  return "U+" + hexUnits(units);
}

using Encoder = std::function<std::string(std::u16string_view)>;

// An encoder that refused `text` must name the first character it cannot
// hold: everything before that character encodes, the character alone does not.
void checkRefusal(std::string_view what, const UnencodableCharacter& error, std::u16string_view text,
                  LineRule rule, const Encoder& encode) {
  const auto broken = [&](std::string_view property) {
    fail(std::string(what) + ": " + std::string(property), "",
         "line " + std::to_string(error.line()) + ", column " + std::to_string(error.column()) + ", " +
             showCodePoint(error.codePoint()) + " in " + hexUnits(text));
  };
  const std::size_t pos = locate(text, rule, error.line(), error.column());
  if (pos == kNowhere) broken("the refused character's place is in the text");
  const CodePoint character = codePointAt(text, pos);
  if (error.codePoint() != character.value) broken("the refusal names the character at its place");
  try {
    encode(text.substr(0, pos));
  } catch (const UnencodableCharacter&) {
    broken("no character before the named one is refused");
  }
  bool refusedAlone = false;
  try {
    encode(text.substr(pos, character.units));
  } catch (const UnencodableCharacter&) {
    refusedAlone = true;
  }
  if (!refusedAlone) broken("the named character alone is refused");
}

const Encoder kCodecEncoder = [](std::u16string_view text) { return encodeCp932(text); };
const Encoder kTextAreaEncoder = [](std::u16string_view text) { return cp932FromTextArea(text); };

// The text area's contents for decoded text: CR LF becomes LF, a lone CR or
// LF becomes its visible symbol.
std::u16string textAreaOf(std::u16string_view decoded) {
  std::u16string area;
  area.reserve(decoded.size());
  for (std::size_t pos = 0; pos < decoded.size(); ++pos) {
    if (decoded[pos] == u'\r' && pos + 1 < decoded.size() && decoded[pos + 1] == u'\n') {
      area.push_back(u'\n');
      ++pos;
    } else if (decoded[pos] == u'\r') {
      area.push_back(u'\u240D');
    } else if (decoded[pos] == u'\n') {
      area.push_back(u'\u240A');
    } else {
      area.push_back(decoded[pos]);
    }
  }
  return area;
}

void expectReport(std::string_view what, const ReferenceDecoding& expected, const UndecodableBytes& got) {
  if (got.count != expected.undecodable || got.firstLine != expected.firstUndecodableLine) {
    fail(what,
         std::to_string(expected.undecodable) + " undecodable, first on line " +
             std::to_string(expected.firstUndecodableLine),
         std::to_string(got.count) + " undecodable, first on line " + std::to_string(got.firstLine));
  }
}

// An encoder over text decoded from `bytes`: valid text encodes to the bytes
// with each duplicate code replaced by the one Windows writes; text with a
// U+FFFD is refused at its first one.
void checkEncodesBack(std::string_view what, std::string_view bytes, const ReferenceDecoding& expected,
                      std::u16string_view decoded, LineRule rule, const Encoder& encode) {
  if (expected.undecodable == 0) {
    std::string encoded;
    try {
      encoded = encode(decoded);
    } catch (const UnencodableCharacter& error) {
      fail(std::string(what) + ": decoded valid text encodes", hexBytes(bytes),
           "refused " + showCodePoint(error.codePoint()));
    }
    expectBytes(std::string(what) + ": valid bytes come back, duplicates normalised",
                reference().normalise(bytes), encoded);
    return;
  }
  try {
    encode(decoded);
  } catch (const UnencodableCharacter& error) {
    checkRefusal(what, error, decoded, rule, encode);
    expectTrue(what, error.codePoint() == Cp932Reference::kReplacement,
               [&] { return "the first U+FFFD is refused, not " + showCodePoint(error.codePoint()); });
    return;
  }
  fail(std::string(what) + ": text holding U+FFFD is refused", "refusal", hexBytes(bytes));
}

void checkBytes(std::string_view bytes) {
  const ReferenceDecoding expected = reference().decode(bytes);

  const DecodedText decoded = decodeCp932(bytes);
  expectUnits("decodeCp932 decodes character by character", expected.text, decoded.text);
  expectReport("decodeCp932 reports undecodable bytes", expected, decoded.undecodable);
  checkEncodesBack("encodeCp932(decodeCp932(bytes))", bytes, expected, decoded.text, LineRule::Codec,
                   kCodecEncoder);

  const DecodedText area = textAreaFromCp932(bytes);
  expectUnits("textAreaFromCp932 shows lines and lone CR and LF", textAreaOf(expected.text), area.text);
  expectReport("textAreaFromCp932 reports undecodable bytes", expected, area.undecodable);
  checkEncodesBack("cp932FromTextArea(textAreaFromCp932(bytes))", bytes, expected, area.text,
                   LineRule::TextArea, kTextAreaEncoder);
}

bool isSurrogate(std::uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// Encoded text decodes back character for character: a character that some
// bytes decode to comes back itself, a look-alike as the character whose code
// it took; and the encoder writes only the preferred one of duplicate codes.
void checkEncoded(std::u16string_view text, const std::string& encoded) {
  const auto shown = [&] { return hexUnits(text) + " -> " + hexBytes(encoded); };
  expectBytes("encodeCp932 writes the preferred code of a duplicate", reference().normalise(encoded), encoded);
  const DecodedText back = decodeCp932(encoded);
  expectTrue("encoded text decodes without U+FFFD", back.undecodable.count == 0, shown);
  const auto shownBack = [&] { return shown() + " -> " + hexUnits(back.text); };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < text.size() && j < back.text.size()) {
    const CodePoint original = codePointAt(text, i);
    const CodePoint again = codePointAt(back.text, j);
    expectTrue("a lone surrogate is never encoded", !isSurrogate(original.value), shown);
    if (reference().isDecoded(original.value)) {
      expectTrue("a code page 932 character decodes back to itself", original.value == again.value, shownBack);
    }
    i += original.units;
    j += again.units;
  }
  expectTrue("one character comes back for each character encoded", i == text.size() && j == back.text.size(),
             shownBack);
  expectBytes("text decoded from encoded text encodes the same", encoded, encodeCp932(back.text));
}

bool holdsTextAreaSpecial(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit == u'\r' || unit == u'\n' || unit == 0x2028 || unit == 0x2029 || unit == 0x240D ||
        unit == 0x240A) {
      return true;
    }
  }
  return false;
}

void checkUnits(std::u16string_view text) {
  std::string encoded;
  bool encodable = true;
  std::uint32_t refused = 0;
  try {
    encoded = encodeCp932(text);
  } catch (const UnencodableCharacter& error) {
    encodable = false;
    refused = error.codePoint();
    checkRefusal("encodeCp932", error, text, LineRule::Codec, kCodecEncoder);
  }
  if (encodable) checkEncoded(text, encoded);

  std::string fromArea;
  bool areaEncodable = true;
  try {
    fromArea = cp932FromTextArea(text);
  } catch (const UnencodableCharacter& error) {
    areaEncodable = false;
    checkRefusal("cp932FromTextArea", error, text, LineRule::TextArea, kTextAreaEncoder);
    if (!holdsTextAreaSpecial(text)) {
      expectTrue("without line breaks the text area encodes as the codec does",
                 !encodable && refused == error.codePoint(), [&] { return hexUnits(text); });
    }
  }
  if (areaEncodable) {
    expectBytes("cp932FromTextArea writes the preferred code of a duplicate", reference().normalise(fromArea),
                fromArea);
    if (!holdsTextAreaSpecial(text)) {
      expectTrue("without line breaks the text area encodes as the codec does", encodable,
                 [&] { return hexUnits(text); });
      expectBytes("without line breaks the text area encodes as the codec does", encoded, fromArea);
    }
  }
}

}  // namespace
}  // namespace sorv::fuzz

// Builds the tables before the first input, so that their cost is not charged
// to it, and makes sure iconv gave what the comparisons rely on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto& tables = sorv::fuzz::reference();
  std::fprintf(stderr, "code page 932 tables from iconv: %zu duplicate two-byte codes\n",
               tables.duplicateCount());
  sorv::fuzz::expectTrue("iconv knows the NEC and IBM duplicates of code page 932",
                         tables.duplicateCount() > 0, [] { return "none found"; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sorv::fuzz::checkBytes(bytes);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  sorv::fuzz::checkUnits(units);
  return 0;
}
