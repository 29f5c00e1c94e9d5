#include "cp932_codec.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "char_code.h"
#include "cp932_encoding.h"

namespace sorv {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Single bytes that Windows maps but glibc's CP932 rejects. Files written on
// Windows may hold them, so both directions handle them to let such files
// survive a load and save unchanged.
struct WindowsOnly {
  unsigned char byte;
  char16_t unit;
};
constexpr WindowsOnly kWindowsOnly[] = {
    {0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'},
};

const WindowsOnly* windowsOnlyByByte(unsigned char byte) {
  const auto* found = std::find_if(std::begin(kWindowsOnly), std::end(kWindowsOnly),
                                   [byte](const WindowsOnly& w) { return w.byte == byte; });
  return found == std::end(kWindowsOnly) ? nullptr : found;
}

const WindowsOnly* windowsOnlyByUnit(char16_t unit) {
  const auto* found = std::find_if(std::begin(kWindowsOnly), std::end(kWindowsOnly),
                                   [unit](const WindowsOnly& w) { return w.unit == unit; });
  return found == std::end(kWindowsOnly) ? nullptr : found;
}

// One iconv descriptor for the length of one conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
      throw std::system_error(errno, std::generic_category(),
                              std::string("iconv_open from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all it can in one call. False when the input stops at a sequence
  // iconv cannot convert (EILSEQ) or that the input cuts short (EINVAL); `in`
  // then points at its start.
  bool convert(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) return true;
    if (errno == EILSEQ || errno == EINVAL) return false;
    // E2BIG would mean the output was sized wrongly: a fault here, not in the text.
    throw std::system_error(errno, std::generic_category(), "iconv");
  }

 private:
  iconv_t cd_;
};

// Where a character stands: its line, from 1, and the index where that line
// starts. A line ends at every CR LF, lone CR or lone LF.
struct Place {
  std::size_t line = 1;
  std::size_t lineStart = 0;
};

template <typename Char>
Place placeOf(std::basic_string_view<Char> text, std::size_t pos) {
  constexpr auto cr = static_cast<Char>('\r');
  constexpr auto lf = static_cast<Char>('\n');
  Place place;
  for (std::size_t i = 0; i < pos; ++i) {
    // i + 1 <= pos, so the look-ahead stays inside the text.
    if (text[i] == lf || (text[i] == cr && text[i + 1] != lf)) {
      ++place.line;
      place.lineStart = i + 1;
    }
  }
  return place;
}

void putUnit(char16_t unit, char*& out, std::size_t& outLeft) {
  std::memcpy(out, &unit, sizeof unit);
  out += sizeof unit;
  outLeft -= sizeof unit;
}

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

DecodedText decodeCp932(std::string_view bytes) {
  DecodedText decoded;
  // Every character takes at least one byte and decodes to one UTF-16 unit.
  decoded.text.resize(bytes.size());
  const DecodedSize written = decodeCp932Into(bytes, decoded.text);
  decoded.text.resize(written.size);
  decoded.undecodable = written.undecodable;
  return decoded;
}

DecodedSize decodeCp932Into(std::string_view bytes, std::span<char16_t> target) {
  DecodedSize decoded;
  if (bytes.empty()) return decoded;
  if (target.size() < bytes.size()) throw std::length_error("decodeCp932Into: output too small");

  Converter converter(kUtf16, "CP932");
  char* in = const_cast<char*>(bytes.data());  // iconv takes char** but only reads
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(target.data());
  std::size_t outLeft = bytes.size() * sizeof(char16_t);

  while (!converter.convert(in, inLeft, out, outLeft)) {
    const std::size_t pos = bytes.size() - inLeft;
    std::size_t length = 1;
    if (const WindowsOnly* w = windowsOnlyByByte(static_cast<unsigned char>(bytes[pos]))) {
      putUnit(w->unit, out, outLeft);
    } else {
      // Cut as the core cuts characters, so that a broken lead byte never
      // takes a CR or LF with it and the core sees the same characters.
      length = characterLength(bytes, pos);
      if (decoded.undecodable.count == 0) decoded.undecodable.firstLine = placeOf(bytes, pos).line;
      ++decoded.undecodable.count;
      for (std::size_t i = 0; i < length; ++i) {
        putUnit(static_cast<char16_t>(kRawByteStandIn + static_cast<unsigned char>(bytes[pos + i])), out, outLeft);
      }
    }
    in += length;
    inLeft -= length;
  }
  decoded.size = bytes.size() - outLeft / sizeof(char16_t);
  return decoded;
}

std::string encodeCp932(std::u16string_view text, RawBytes rawBytes) {
  std::string bytes;
  detail::EncodeState state;
  const auto [stop, why] = detail::appendCp932(text, bytes, rawBytes, state);
  if (stop < text.size()) {
    const Place place = placeOf(text, stop);
    throw detail::unencodableAt(text, place.line, place.lineStart, stop, why);
  }
  return bytes;
}

namespace detail {
namespace {

// The first byte code page 932 gives the character at `pos` of `text`, or
// nothing when it has none.
std::optional<unsigned char> firstByteOf(std::u16string_view text, std::size_t pos) {
  const std::size_t units = isHighSurrogate(text[pos]) && pos + 1 < text.size() ? 2 : 1;
  char16_t character[2];
  std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(pos), units, character);
  if (const WindowsOnly* w = windowsOnlyByUnit(character[0])) return w->byte;
  char encoded[4];
  Converter converter("CP932", kUtf16);
  char* in = reinterpret_cast<char*>(character);
  std::size_t inLeft = units * sizeof(char16_t);
  char* out = encoded;
  std::size_t outLeft = sizeof encoded;
  if (!converter.convert(in, inLeft, out, outLeft) || out == encoded) return std::nullopt;
  return static_cast<unsigned char>(encoded[0]);
}

}  // namespace

std::pair<std::size_t, EncodeStop> appendCp932(std::u16string_view text, std::string& out,
                                               RawBytes rawBytes, EncodeState& state) {
  if (text.empty()) return {0, EncodeStop::None};

  const std::size_t start = out.size();
  // A UTF-16 unit that code page 932 holds takes one or two bytes; a
  // surrogate pair never fits, so two bytes a unit is always enough.
  out.resize(start + 2 * text.size());
  Converter converter("CP932", kUtf16);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));  // only read
  std::size_t inLeft = text.size() * sizeof(char16_t);
  char* outPos = out.data() + start;
  std::size_t outLeft = out.size() - start;

  std::pair<std::size_t, EncodeStop> stop{text.size(), EncodeStop::None};
  for (;;) {
    // iconv writes whole characters only, and every stand-in stops it: a lead
    // byte left open by one is seen to before iconv writes the next character.
    const std::size_t pos = text.size() - inLeft / sizeof(char16_t);
    if (state.openLead && pos < text.size() && !isRawByteStandIn(text[pos])) {
      const std::optional<unsigned char> first = firstByteOf(text, pos);
      if (first && isTrailByte(*first)) {
        stop = {pos, EncodeStop::JoinsRawByte};
        break;
      }
      state.openLead = false;
    }
    if (converter.convert(in, inLeft, outPos, outLeft)) break;

    const std::size_t at = text.size() - inLeft / sizeof(char16_t);
    unsigned char byte = 0;
    if (const WindowsOnly* w = windowsOnlyByUnit(text[at])) {
      byte = w->byte;
      state.openLead = false;
    } else if (isRawByteStandIn(text[at]) && rawBytes == RawBytes::Keep) {
      byte = static_cast<unsigned char>(text[at] - kRawByteStandIn);
      // As characterLength cuts the bytes: a trail byte after an open lead
      // byte closes its character, any other lead byte opens one.
      state.openLead = state.openLead && isTrailByte(byte) ? false : isLeadByte(byte);
    } else {
      stop = {at, EncodeStop::NotInCodePage};
      break;
    }
    *outPos++ = static_cast<char>(byte);
    --outLeft;
    in += sizeof(char16_t);
    inLeft -= sizeof(char16_t);
  }
  out.resize(out.size() - outLeft);
  return stop;
}

UnencodableCharacter unencodableAt(std::u16string_view text, std::size_t line,
                                   std::size_t lineStart, std::size_t pos, EncodeStop why) {
  // Everything before the first unencodable character was encoded, so holds
  // no surrogate: up to `pos` one unit is one character.
  const std::size_t column = pos - lineStart + 1;
  auto codePoint = static_cast<std::uint32_t>(text[pos]);
  if (isHighSurrogate(text[pos]) && pos + 1 < text.size() && isLowSurrogate(text[pos + 1])) {
    codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<std::uint32_t>(text[pos + 1]) - 0xDC00);
  }
  return UnencodableCharacter(line, column, codePoint,
                              why == EncodeStop::JoinsRawByte ? UnencodableCharacter::Reason::JoinsRawByte
                                                              : UnencodableCharacter::Reason::NotInCodePage);
}

}  // namespace detail
}  // namespace sorv
