// Fuzzes the code page 932 codec in both directions. The input is read once as code page 932 bytes, once as UTF-16
// code units (little-endian pairs of bytes), and once more as those units
// with two blocks of them turned into stand-ins and chosen characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "codec/cp932_codec.h"
#include "codec/cp932_scan.h"
#include "shared/line_end_scan.h"
#include "cp932_reference.h"
#include "fuzz_check.h"

// The reference spells the stand-ins out for itself; they must be the codec's.
static_assert(sorv::fuzz::kStandInBase == sorv::kRawByteStandIn);

namespace sorv::fuzz {
namespace {

const Cp932Reference& reference() {
  static const Cp932Reference tables;
  return tables;
}

constexpr std::size_t kNowhere = std::u16string_view::npos;

// The index in `text` of the character at `line` and `column` (from 1, a
// surrogate pair being one character), or kNowhere.
// Lines end at CR LF, a lone CR and a lone LF, as the codec counts them.
std::size_t locate(std::u16string_view text, std::size_t line, std::size_t column) {
  std::size_t atLine = 1;
  std::size_t atColumn = 1;
  for (std::size_t pos = 0; pos < text.size();) {
    if (atLine == line && atColumn == column) return pos;
    const CodePoint character = codePointAt(text, pos);
    pos += character.units;
    bool ends = false;
    if (character.value == u'\r') {
      if (pos < text.size() && text[pos] == u'\n') ++pos;
      ends = true;
    }
    ends = ends || character.value == u'\n';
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

std::string showStop(ReferenceStop why) {
  switch (why) {
    case ReferenceStop::None: return "no refusal";
    case ReferenceStop::NotInCodePage: return "not in the code page";
    case ReferenceStop::JoinsRawByte: return "joins a kept lead byte";
  }
  return "?";
}

ReferenceStop stopOf(UnencodableCharacter::Reason reason) {
  return reason == UnencodableCharacter::Reason::JoinsRawByte ? ReferenceStop::JoinsRawByte
                                                              : ReferenceStop::NotInCodePage;
}

// An encoder that refused `text` must name the first character it cannot
// write: everything before that character encodes; the character alone does
// not, unless it was refused for joining a kept lead byte before it, and then
// it alone encodes.
void checkRefusal(std::string_view what, const UnencodableCharacter& error, std::u16string_view text,
                  const Encoder& encode) {
  const auto broken = [&](std::string_view property) {
    fail(std::string(what) + ": " + std::string(property), "",
         "line " + std::to_string(error.line()) + ", column " + std::to_string(error.column()) + ", " +
             showCodePoint(error.codePoint()) + ", " + showStop(stopOf(error.reason())) + " in " +
             hexUnits(text));
  };
  const std::size_t pos = locate(text, error.line(), error.column());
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
  if (error.reason() == UnencodableCharacter::Reason::JoinsRawByte) {
    // A kept byte refused for reading back as something else may do so alone
    // too (the second byte of a kept pair, say).
    if (refusedAlone && !isStandIn(character.value)) {
      broken("a character refused for joining a kept lead byte encodes alone");
    }
  } else if (!refusedAlone) {
    broken("the named character alone is refused");
  }
}

// The units of `text` around `pos`, so that a report on a padded text stays short.
std::string unitsAround(std::u16string_view text, std::size_t pos) {
  constexpr std::size_t kSpan = 24;
  const std::size_t from = std::min(pos, text.size()) > kSpan ? std::min(pos, text.size()) - kSpan : 0;
  const std::size_t to = std::min(text.size(), from + 2 * kSpan);
  return (from > 0 ? "(" + std::to_string(from) + " units) " : std::string()) + hexUnits(text.substr(from, to - from)) +
         (to < text.size() ? " (" + std::to_string(text.size() - to) + " units)" : std::string());
}

std::string_view lastBytes(std::string_view bytes) { return bytes.substr(bytes.size() > 48 ? bytes.size() - 48 : 0); }

// `encode` must do with `text` what the reference does: write the same bytes,
// or refuse the same character for the same reason.
void checkAgainstReference(std::string_view what, std::u16string_view text, const ReferenceEncoding& expected,
                           const Encoder& encode) {
  const auto expectation = [&] {
    if (expected.why == ReferenceStop::None) return "bytes ending " + hexBytes(lastBytes(expected.bytes));
    return "refusal at unit " + std::to_string(expected.stop) + ", " + showStop(expected.why);
  };
  std::string encoded;
  try {
    encoded = encode(text);
  } catch (const UnencodableCharacter& error) {
    const std::size_t pos = locate(text, error.line(), error.column());
    if (pos != expected.stop || stopOf(error.reason()) != expected.why) {
      fail(std::string(what) + " refuses as the reference does",
           expectation() + " in " + unitsAround(text, std::min(pos, expected.stop)),
           "refusal at unit " + (pos == kNowhere ? std::string("(outside)") : std::to_string(pos)) + ", " +
               showStop(stopOf(error.reason())) + ", line " + std::to_string(error.line()) + ", column " +
               std::to_string(error.column()));
    }
    checkRefusal(what, error, text, encode);
    return;
  }
  if (expected.why != ReferenceStop::None) {
    fail(std::string(what) + " refuses as the reference does",
         expectation() + " in " + unitsAround(text, expected.stop), "bytes ending " + hexBytes(lastBytes(encoded)));
  }
  if (encoded != expected.bytes) {
    const auto differ = std::mismatch(encoded.begin(), encoded.end(), expected.bytes.begin(), expected.bytes.end());
    const auto at = static_cast<std::size_t>(differ.first - encoded.begin());
    const std::size_t from = at > 16 ? at - 16 : 0;
    fail(std::string(what) + " writes what the reference writes",
         "from byte " + std::to_string(from) + ": " + hexBytes(std::string_view(expected.bytes).substr(from, 48)),
         "from byte " + std::to_string(from) + ": " + hexBytes(std::string_view(encoded).substr(from, 48)));
  }
}

const Encoder kCodecEncoder = [](std::u16string_view text) { return encodeCp932(text); };
const Encoder kTypedEncoder = [](std::u16string_view text) { return encodeCp932(text, RawBytes::Refuse); };

void expectReport(std::string_view what, const ReferenceDecoding& expected, const UndecodableBytes& got) {
  if (got.count != expected.undecodable || got.firstLine != expected.firstUndecodableLine) {
    fail(what,
         std::to_string(expected.undecodable) + " undecodable, first on line " +
             std::to_string(expected.firstUndecodableLine),
         std::to_string(got.count) + " undecodable, first on line " + std::to_string(got.firstLine));
  }
}

// Whatever the bytes, the text decoded from them saves as those bytes, each
// duplicate code replaced by the one Windows writes: a byte that is no
// character comes back from its stand-in.
void checkEncodesBack(std::string_view what, std::string_view bytes, std::u16string_view decoded,
                      const Encoder& encode) {
  std::string encoded;
  try {
    encoded = encode(decoded);
  } catch (const UnencodableCharacter& error) {
    fail(std::string(what) + ": decoded text encodes", hexBytes(bytes),
         "refused " + showCodePoint(error.codePoint()) + ", " + showStop(stopOf(error.reason())) + ", line " +
             std::to_string(error.line()) + ", column " + std::to_string(error.column()));
  }
  expectBytes(std::string(what) + ": the bytes come back, duplicates normalised", reference().normalise(bytes),
              encoded);
}

// Decoded text encoded as typed text is refused at its first stand-in, which
// stands on the line the decoding reported, and only there.
void checkTypedRefusesStandIns(std::string_view bytes, const ReferenceDecoding& expected,
                               std::u16string_view decoded) {
  std::size_t first = 0;
  while (first < decoded.size() && !isStandIn(decoded[first])) ++first;
  const auto shown = [&] { return hexBytes(bytes) + " -> " + hexUnits(decoded); };
  expectTrue("the decoded text holds a stand-in exactly when bytes were undecodable",
             (first < decoded.size()) == (expected.undecodable > 0), shown);
  std::string encoded;
  try {
    encoded = encodeCp932(decoded, RawBytes::Refuse);
  } catch (const UnencodableCharacter& error) {
    expectTrue("encodeCp932(text, Refuse) refuses the first stand-in",
               locate(decoded, error.line(), error.column()) == first &&
                   error.codePoint() == decoded[first] &&
                   error.reason() == UnencodableCharacter::Reason::NotInCodePage,
               [&] {
                 return shown() + ": line " + std::to_string(error.line()) + ", column " +
                        std::to_string(error.column()) + ", " + showCodePoint(error.codePoint());
               });
    expectTrue("the first stand-in is on the line the decoding reported",
               error.line() == expected.firstUndecodableLine, shown);
    checkRefusal("encodeCp932(text, Refuse)", error, decoded, kTypedEncoder);
    return;
  }
  expectTrue("encodeCp932(text, Refuse) refuses text holding a stand-in", expected.undecodable == 0, shown);
  expectBytes("without stand-ins typed text encodes as kept text", reference().normalise(bytes), encoded);
}

// The scans a load makes, on every path this processor runs, find what the
// decoding finds: its line ends, its CR LFs and its undecodable places; and
// the CRs that a LF follows, as a walk over the bytes finds them.
void checkScans(std::string_view bytes, const ReferenceDecoding& expected) {
  std::uint64_t lineEnds = 0;
  std::uint64_t crLfs = 0;
  for (std::size_t i = 0; i < expected.text.size(); ++i) {
    if (expected.text[i] == u'\r') {
      ++lineEnds;
      if (i + 1 < expected.text.size() && expected.text[i + 1] == u'\n') {
        ++crLfs;
        ++i;
      }
    } else if (expected.text[i] == u'\n') {
      ++lineEnds;
    }
  }
  bool everyCrBeforeLfExpected = true;
  std::vector<std::uint16_t> offsetsExpected;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      offsetsExpected.push_back(static_cast<std::uint16_t>(i));
    } else {
      everyCrBeforeLfExpected = false;
    }
  }
  for (const ScanPath path : {ScanPath::Scalar, ScanPath::Sse2, ScanPath::Avx2}) {
    if (!scanPathRuns(path)) continue;
    const std::string on = std::string(" on ") + scanPathName(path);
    const Cp932Scan scan = scanCp932(bytes, path);
    expectReport("scanCp932 reports undecodable bytes as the decoding" + on, expected, scan.undecodable);
    expectTrue("scanCp932 counts line ends and CR LFs as the decoding" + on,
               scan.lineEnds == lineEnds && scan.crLfs == crLfs, [&] {
                 return std::to_string(scan.lineEnds) + " line ends, " + std::to_string(scan.crLfs) +
                        " CR LFs, not " + std::to_string(lineEnds) + " and " + std::to_string(crLfs);
               });
    expectTrue("everyCrBeforeLf" + on, everyCrBeforeLf(bytes, path) == everyCrBeforeLfExpected,
               [&] { return hexBytes(bytes); });
    if (bytes.size() <= 65536) {
      std::vector<std::uint16_t> offsets;
      appendCrLfOffsets(bytes, offsets, path);
      expectTrue("appendCrLfOffsets finds every CR LF" + on, offsets == offsetsExpected,
                 [&] { return hexBytes(bytes); });
    }
  }
}

void checkBytes(std::string_view bytes) {
  const ReferenceDecoding expected = reference().decode(bytes);

  const DecodedText decoded = decodeCp932(bytes);
  expectUnits("decodeCp932 decodes character by character", expected.text, decoded.text);
  expectReport("decodeCp932 reports undecodable bytes", expected, decoded.undecodable);
  checkEncodesBack("encodeCp932(decodeCp932(bytes))", bytes, decoded.text, kCodecEncoder);
  checkTypedRefusesStandIns(bytes, expected, decoded.text);
  checkScans(bytes, expected);
}

bool isSurrogate(std::uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// Encoded text without stand-ins decodes back character for character: a
// character that some bytes decode to comes back itself, a look-alike as the
// character whose code it took; and the encoder writes only the preferred one
// of duplicate codes.
void checkEncoded(std::u16string_view text, const std::string& encoded) {
  const auto shown = [&] { return hexUnits(text) + " -> " + hexBytes(encoded); };
  expectBytes("encodeCp932 writes the preferred code of a duplicate", reference().normalise(encoded), encoded);
  const DecodedText back = decodeCp932(encoded);
  expectTrue("encoded text decodes without stand-ins", back.undecodable.count == 0, shown);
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

bool holdsStandIn(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (isStandIn(unit)) return true;
  }
  return false;
}

void checkUnits(std::u16string_view text) {
  const ReferenceEncoding kept = reference().encode(text, true);
  checkAgainstReference("encodeCp932", text, kept, kCodecEncoder);
  if (kept.why == ReferenceStop::None && !holdsStandIn(text)) checkEncoded(text, kept.bytes);
  checkAgainstReference("encodeCp932(text, Refuse)", text, reference().encode(text, false), kTypedEncoder);
}

// Random UTF-16 units seldom hold a stand-in right before a character whose
// first byte is a trail byte. Units U+01xx become the stand-in of byte xx and
// units U+02xx a character from this list (neither block has a character in
// code page 932), so mutating one byte of a unit turns it into either.
constexpr char16_t kAlphabet[] = {
    u'A', u'q', u'z', u'@', u'0', u' ', u'\r', u'\n',  // '@' to 'z' are trail bytes, digits and space none
    u'\u3042',                                          // あ: 82 A0, its lead byte a trail byte too
    u'\u30A2',                                          // ア: 83 41
    u'\u4E9C',                                          // 亜: 88 9F
    u'\uFF71', u'\uFF61', u'\uFF9F',                    // half-width katakana: one trail byte each
    u'\u0080', u'\uF8F0', u'\uF8F1', u'\uF8F3',         // Windows' extra single bytes, 80 and A0 trail bytes
    u'\u2028', u'\u2029', u'\u240D', u'\u240A',         // other line breaks; CR and LF symbols
    u'\u301C', u'\uFF3C',                               // a look-alike, and a code whose trail byte is 5C
    u'\uFFFD', u'\u00E9',                               // no code in code page 932
};

std::u16string biasedText(std::u16string_view units) {
  std::u16string text(units);
  for (char16_t& unit : text) {
    const unsigned low = unit & 0xFFu;
    if ((unit >> 8) == 0x01) {
      unit = static_cast<char16_t>(kStandInBase + low);
    } else if ((unit >> 8) == 0x02) {
      unit = kAlphabet[low % std::size(kAlphabet)];
    }
  }
  return text;
}

}  // namespace
}  // namespace sorv::fuzz

// Builds the tables before the first input, so that their cost is not charged
// to it, and makes sure iconv gave what the comparisons rely on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace sorv::fuzz;
  const auto& tables = reference();
  std::fprintf(stderr, "code page 932 tables from iconv: %zu duplicate two-byte codes, %zu encodable code points\n",
               tables.duplicateCount(), tables.encodableCount());
  expectTrue("iconv knows the NEC and IBM duplicates of code page 932", tables.duplicateCount() > 0,
             [] { return "none found"; });
  // The two tables agree: every single byte and every pair cut as one
  // character decodes, stand-ins kept, and encodes back, duplicates normalised.
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second <= 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second < 256) bytes.push_back(static_cast<char>(second));
      const ReferenceEncoding back = tables.encode(tables.decode(bytes).text, true);
      expectTrue("the reference's tables encode back what they decode",
                 back.why == ReferenceStop::None && back.bytes == tables.normalise(bytes),
                 [&] { return hexBytes(bytes) + " -> " + hexBytes(back.bytes); });
    }
  }
  // The reference refuses a stand-in in typed text, as the codec does only
  // if iconv has no code for it either.
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::uint32_t standIn = kStandInBase + byte;
    expectTrue("no stand-in has a code of its own", !tables.hasCode(standIn),
               [&] { return showCodePoint(standIn); });
  }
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
  const std::u16string biased = sorv::fuzz::biasedText(units);
  if (biased != units) sorv::fuzz::checkUnits(biased);
  return 0;
}
