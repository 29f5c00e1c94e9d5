#include "cp932_reference.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "shared/char_code.h"
#include "testkit/iconv_converter.h"

namespace sorv::fuzz {
namespace {

// The whole of `in` converted by `converter` into `out`, or false when iconv
// refuses any of it. No character takes more than a few bytes either way.
bool convert(testkit::IconvConverter& converter, std::string_view in, std::string& out) {
  std::optional<std::string> converted = converter.tryConvert(in, 32);
  // A refusal leaves `out` untouched, so callers must skip to the next input rather than read it.
  if (!converted) return false;
  out = std::move(*converted);
  return true;
}

// The one code point of iconv's UTF-32LE output; all bits set when it gave
// none or several.
std::uint32_t onlyCodePoint(const std::string& utf32) {
  // Zero code points, several, or a partial one all give a value equal to kNone, which the
  // constructor tests for.
  if (utf32.size() != 4) return 0xFFFFFFFF;
  std::uint32_t value = 0;
  // Reads the bytes from last to first, so the little-endian bytes 42 30 00 00 build 0x30, then
  // 0x30 * 256 + 0x42 = 0x3042.
  for (std::size_t i = 4; i-- > 0;) value = value * 256 + static_cast<unsigned char>(utf32[i]);
  return value;
}

// Windows decodes these five and iconv does not; the codec follows Windows.
constexpr std::pair<unsigned char, std::uint32_t> kWindowsOnly[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

}  // namespace

CodePoint codePointAt(std::u16string_view text, std::size_t pos) {
  const char16_t unit = text[pos];
  // Only a high surrogate followed by a low one is joined; a lone or final surrogate falls through
  // with one unit.
  if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
      text[pos + 1] <= 0xDFFF) {
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return {0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                (static_cast<std::uint32_t>(text[pos + 1]) - 0xDC00),
            2};
  }
  return {unit, 1};
}

void appendCodePoint(std::uint32_t value, std::u16string& out) {
  if (value >= 0x10000) {
    // The reverse of codePointAt: 0x1F600 becomes D83D then DE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(value));
  }
}

Cp932Reference::Cp932Reference()
    : pair_(65536, kNone), preferredPair_(65536, 0), decoded_(65536, false), code_(65536, kNoCode) {
  testkit::IconvConverter decoder("UTF-32LE", "CP932");
  testkit::IconvConverter encoder("CP932", "UTF-32LE");
  std::string out;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string in(1, static_cast<char>(byte));
    // A byte that iconv refuses, or that yields other than exactly one code point, stays kNone.
    single_[byte] = convert(decoder, in, out) ? onlyCodePoint(out) : kNone;
  }
  for (const auto& [byte, codePoint] : kWindowsOnly) {
    if (single_[byte] == kNone) single_[byte] = codePoint;
  }
  for (const std::uint32_t codePoint : single_) {
    // kNone is beyond the table, so it marks nothing.
    if (codePoint < decoded_.size()) decoded_[codePoint] = true;
  }

  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
      const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
      if (!convert(decoder, in, out)) continue;
      const std::uint32_t codePoint = onlyCodePoint(out);
      if (codePoint == kNone) continue;
      const std::size_t index = pairIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      pair_[index] = codePoint;
      if (codePoint < decoded_.size()) decoded_[codePoint] = true;
      // A code that iconv encodes back to another pair is a duplicate.
      std::string back;
      // `out` still holds the UTF-32 just decoded. If iconv writes it back as a different pair,
      // this pair is the second code, and iconv's pair is recorded for normalise.
      if (convert(encoder, out, back) && back.size() == 2 && back != in) {
        preferredPair_[index] = static_cast<std::uint16_t>(static_cast<unsigned char>(back[0]) * 256 +
                                                           static_cast<unsigned char>(back[1]));
        ++duplicateCount_;
      }
    }
  }

  for (std::uint32_t codePoint = 0; codePoint < code_.size(); ++codePoint) {
    // Surrogate code points keep kNoCode without asking iconv.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    std::string in(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) in[i] = static_cast<char>((codePoint >> (8 * i)) & 0xFF);
    // An empty result or one longer than two bytes leaves kNoCode.
    if (!convert(encoder, in, out) || out.empty() || out.size() > 2) continue;
    const auto first = static_cast<unsigned char>(out[0]);
    // encode tells the two forms apart by whether the value exceeds 0xFF.
    code_[codePoint] = out.size() == 1
                           ? first
                           : static_cast<std::uint16_t>(first * 256 + static_cast<unsigned char>(out[1]));
  }
  for (const auto& [byte, codePoint] : kWindowsOnly) {
    // For example, U+F8F0 gets 0xA0 only when iconv gave it no code.
    if (code_[codePoint] == kNoCode) code_[codePoint] = byte;
  }
  for (const std::uint16_t code : code_) encodableCount_ += code != kNoCode ? 1 : 0;
}

ReferenceDecoding Cp932Reference::decode(std::string_view bytes) const {
  ReferenceDecoding result;
  result.text.reserve(bytes.size());
  std::size_t line = 1;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = characterLength(bytes, pos);
    const auto first = static_cast<unsigned char>(bytes[pos]);
    const std::uint32_t codePoint = length == 1
                                        ? single_[first]
                                        : pair_[pairIndex(first, static_cast<unsigned char>(bytes[pos + 1]))];
    if (codePoint == kNone) {
      if (result.undecodable++ == 0) result.firstUndecodableLine = line;
      for (std::size_t i = 0; i < length; ++i) {
        result.text.push_back(static_cast<char16_t>(kStandInBase + static_cast<unsigned char>(bytes[pos + i])));
      }
    } else {
      appendCodePoint(codePoint, result.text);
    }
    pos += length;
    // CR LF is consumed as one step, so `line` rises once for it below.
    if (first == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
      result.text.push_back(u'\n');
      ++pos;
    }
    if (first == '\r' || first == '\n') ++line;
  }
  return result;
}

ReferenceEncoding Cp932Reference::encode(std::u16string_view text, bool keepRawBytes) const {
  ReferenceEncoding result;
  // The bytes written before the refused character are returned with the stop.
  const auto refuse = [&](std::size_t pos, ReferenceStop why) {
    result.stop = pos;
    result.why = why;
    return result;
  };
  bool openLead = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint character = codePointAt(text, pos);
    // Code points above U+FFFF always get kNoCode.
    const std::uint16_t code = character.value < code_.size() ? code_[character.value] : kNoCode;
    if (isStandIn(character.value)) {
      if (!keepRawBytes) return refuse(pos, ReferenceStop::NotInCodePage);
      const auto byte = static_cast<unsigned char>(character.value - kStandInBase);
      result.bytes.push_back(static_cast<char>(byte));
      // A raw trail byte after an open lead closes it. Otherwise the lead state is whatever this
      // byte is: for example, a raw lead opens and a following raw non-trail byte re-decides.
      openLead = openLead && isTrailByte(byte) ? false : isLeadByte(byte);
      pos += character.units;
      continue;
    }
    if (code == kNoCode) return refuse(pos, ReferenceStop::NotInCodePage);
    const auto first = static_cast<unsigned char>(code > 0xFF ? code >> 8 : code);
    // Decoding would read this byte as the trail of the raw lead, merging the two.
    if (openLead && isTrailByte(first)) return refuse(pos, ReferenceStop::JoinsRawByte);
    result.bytes.push_back(static_cast<char>(first));
    if (code > 0xFF) result.bytes.push_back(static_cast<char>(code & 0xFF));
    // A character from the table is complete, so it closes any open lead.
    openLead = false;
    pos += character.units;
  }
  return result;
}

std::string Cp932Reference::normalise(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = characterLength(bytes, pos);
    if (length == 2) {
      // Only two-byte pieces can be replaced; a value of 0 means the pair is kept.
      const std::uint16_t preferred = preferredPair_[pairIndex(static_cast<unsigned char>(bytes[pos]),
                                                               static_cast<unsigned char>(bytes[pos + 1]))];
      if (preferred != 0) {
        out.push_back(static_cast<char>(preferred >> 8));
        out.push_back(static_cast<char>(preferred & 0xFF));
        pos += 2;
        continue;
      }
    }
    out.append(bytes.substr(pos, length));
    pos += length;
  }
  return out;
}

bool Cp932Reference::isDecoded(std::uint32_t codePoint) const {
  // Code points at or above U+10000 are never marked and give false.
  return codePoint < decoded_.size() && decoded_[codePoint];
}

}  // namespace sorv::fuzz
