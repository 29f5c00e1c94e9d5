#include "codec/cp932_codec.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "shared/char_code.h"
#include "codec/cp932_encode_table.h"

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

  // Back to the initial state, as after iconv_open.
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

void putUnit(char16_t unit, char*& out, std::size_t& outLeft) {
  std::memcpy(out, &unit, sizeof unit);
  out += sizeof unit;
  outLeft -= sizeof unit;
}

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where an encoding that went in pieces stands between two of them.
struct EncodeState {
  // The last byte written was a stand-in's lead byte that no trail byte
  // followed yet, so the next character must not begin with a trail byte.
  bool openLead = false;
};

// Why an encoding stopped.
enum class EncodeStop { None, NotInCodePage, JoinsRawByte };

// Where a character stands: its line, from 1, and the index where that line
// starts. A line ends at every CR LF, lone CR or lone LF. `pos` is the index
// of a character, so below text.size().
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

// Appends the code page 932 bytes of `text` to `out` up to the first character
// that cannot be written, and returns that character's index in `text`
// (text.size() when all of it was encoded) and why it stopped. A character
// cannot be written when code page 932 cannot hold it, when it is a stand-in
// and `rawBytes` is Refuse, or when its first byte is a trail byte that would
// close a two-byte character opened by a stand-in's lead byte before it: the
// file would then hold a character nobody wrote. Throws std::system_error
// when iconv itself fails while the table is made.
std::pair<std::size_t, EncodeStop> appendCp932(std::u16string_view text, std::string& out,
                                               RawBytes rawBytes, EncodeState& state);

// The error for the first unencodable character, at `pos` of `text`, on line
// `line` that starts at `lineStart`; its code point joins a surrogate pair.
UnencodableCharacter unencodableAt(std::u16string_view text, std::size_t line,
                                   std::size_t lineStart, std::size_t pos, EncodeStop why);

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
  EncodeState state;
  const auto [stop, why] = appendCp932(text, bytes, rawBytes, state);
  if (stop < text.size()) {
    const Place place = placeOf(text, stop);
    throw unencodableAt(text, place.line, place.lineStart, stop, why);
  }
  return bytes;
}

namespace detail {

Cp932EncodeTable::Cp932EncodeTable() {
  codes_.fill(kNoCode);
  Converter converter("CP932", kUtf16);
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    const auto unit = static_cast<char16_t>(code);
    // A surrogate is half a character, and a stand-in no character at all.
    if ((unit >= 0xD800 && unit <= 0xDFFF) || isRawByteStandIn(unit)) continue;
    char16_t source = unit;
    char* in = reinterpret_cast<char*>(&source);
    std::size_t inLeft = sizeof source;
    unsigned char encoded[4];
    char* out = reinterpret_cast<char*>(encoded);
    std::size_t outLeft = sizeof encoded;
    converter.reset();
    if (!converter.convert(in, inLeft, out, outLeft)) continue;
    const std::size_t length = sizeof encoded - outLeft;
    if (length == 1) codes_[unit] = encoded[0];
    if (length == 2) codes_[unit] = static_cast<std::uint16_t>(encoded[0] << 8 | encoded[1]);
  }
  for (const WindowsOnly& w : kWindowsOnly) codes_[w.unit] = w.byte;
}

const Cp932EncodeTable& Cp932EncodeTable::get() {
  static const Cp932EncodeTable table;
  return table;
}

}  // namespace detail

namespace {

std::pair<std::size_t, EncodeStop> appendCp932(std::u16string_view text, std::string& out,
                                               RawBytes rawBytes, EncodeState& state) {
  using detail::Cp932EncodeTable;
  const Cp932EncodeTable& codes = Cp932EncodeTable::get();
  const std::size_t start = out.size();
  // Every unit takes at most two bytes.
  out.resize(start + 2 * text.size());
  auto* written = reinterpret_cast<unsigned char*>(out.data() + start);

  std::pair<std::size_t, EncodeStop> stop{text.size(), EncodeStop::None};
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char16_t unit = text[pos];
    if (isRawByteStandIn(unit)) {
      if (rawBytes == RawBytes::Refuse) {
        stop = {pos, EncodeStop::NotInCodePage};
        break;
      }
      const auto byte = static_cast<unsigned char>(unit - kRawByteStandIn);
      // As characterLength cuts the bytes: a trail byte after an open lead
      // byte closes its character, any other lead byte opens one.
      state.openLead = state.openLead && isTrailByte(byte) ? false : isLeadByte(byte);
      *written++ = byte;
      continue;
    }
    const std::uint16_t code = codes.codeOf(unit);
    if (code == Cp932EncodeTable::kNoCode) {
      stop = {pos, EncodeStop::NotInCodePage};
      break;
    }
    if (state.openLead) {
      if (isTrailByte(Cp932EncodeTable::firstByte(code))) {
        stop = {pos, EncodeStop::JoinsRawByte};
        break;
      }
      state.openLead = false;
    }
    if (Cp932EncodeTable::isPair(code)) *written++ = static_cast<unsigned char>(code >> 8);
    *written++ = static_cast<unsigned char>(code);
  }
  out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(written) - out.data()));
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
  std::optional<unsigned char> keptByte;
  if (isRawByteStandIn(text[pos])) keptByte = static_cast<unsigned char>(text[pos] - kRawByteStandIn);
  return UnencodableCharacter(line, column, codePoint,
                              why == EncodeStop::JoinsRawByte ? UnencodableCharacter::Reason::JoinsRawByte
                                                              : UnencodableCharacter::Reason::NotInCodePage,
                              keptByte);
}

}  // namespace
}  // namespace sorv
