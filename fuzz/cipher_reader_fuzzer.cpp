// Fuzzes the cipher file reader and writer. The first byte picks a key length
// of 1 to 10, the next bytes spell the key as it would be typed, and the rest
// is used twice: as the bytes of a cipher file to decipher, compared with a
// plain character-by-character reference, and as a text to encipher, write,
// and read back. Every kernel that runs here deciphers the bytes, and the
// same bytes turned mostly into tokens, against that reference, and writes
// the text as the writer does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/char_code.h"
#include "shared/cipher_decipherer.h"
#include "shared/cipher_encipher.h"
#include "shared/cipher_file.h"
#include "shared/scan_path.h"
#include "shared/cipher_key.h"
#include "cipher_reference.h"
#include "fuzz_check.h"
#include "rationed_check.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"
#include "shared/text_lines.h"

namespace sorv::fuzz {
namespace {

bool holdsTwoByteCharacter(std::string_view typed) {
  for (std::size_t pos = 0; pos < typed.size(); pos += characterLength(typed, pos)) {
    if (characterLength(typed, pos) == 2) return true;
  }
  return false;
}

// Bytes a typed key may not hold: C0 controls, DEL and 0x80 (U+0080).
bool isKeyControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || byte == 0x80;
}

// The key spelled by `typed`, which acceptKey must take or refuse exactly as
// the rules for a typed key say. A lead byte that would pair with the byte
// after it loses its high bit, so every input still yields a key to fuzz with
// and single lead bytes (a lone 0x81 at the end, say) stay possible key codes;
// then a C0 control byte gains its 0x20 bit, DEL and 0x80 become "?", and a
// space at either end becomes "0", so that no refused key ends the run. None
// of these is a trail byte, so no new two-byte character is made.
bool deriveKey(std::string typed, CipherKey& key) {
  const auto raw = acceptKey(typed);
  if (typed.empty()) {
    expectTrue("an empty key is refused as empty",
               std::holds_alternative<KeyRefusal>(raw) && std::get<KeyRefusal>(raw) == KeyRefusal::Empty,
               [&] { return hexBytes(typed); });
    return false;
  }
  if (holdsTwoByteCharacter(typed)) {
    expectTrue("a key holding a two-byte character is refused as such",
               std::holds_alternative<KeyRefusal>(raw) &&
                   std::get<KeyRefusal>(raw) == KeyRefusal::TwoByteCharacter,
               [&] { return hexBytes(typed); });
    for (std::size_t pos = 0; pos < typed.size(); ++pos) {
      if (characterLength(typed, pos) == 2) typed[pos] = static_cast<char>(typed[pos] & 0x7F);
    }
  }
  if (std::any_of(typed.begin(), typed.end(), isKeyControl)) {
    const auto refused = acceptKey(typed);
    expectTrue("a key holding a control character is refused as such",
               std::holds_alternative<KeyRefusal>(refused) &&
                   std::get<KeyRefusal>(refused) == KeyRefusal::ControlCharacter,
               [&] { return hexBytes(typed); });
    for (char& c : typed) {
      if (isKeyControl(c)) c = static_cast<unsigned char>(c) < 0x20 ? static_cast<char>(c | 0x20) : '?';
    }
  }
  if (typed.front() == ' ' || typed.back() == ' ') {
    const auto refused = acceptKey(typed);
    expectTrue("a key with a space at either end is refused as such",
               std::holds_alternative<KeyRefusal>(refused) &&
                   std::get<KeyRefusal>(refused) == KeyRefusal::SpaceAtEnd,
               [&] { return hexBytes(typed); });
    if (typed.front() == ' ') typed.front() = '0';
    if (typed.back() == ' ') typed.back() = '0';
  }
  const auto accepted = acceptKey(typed);
  expectTrue("a key of 1 to 10 single-byte characters is accepted",
             std::holds_alternative<CipherKey>(accepted), [&] { return hexBytes(typed); });
  key = std::get<CipherKey>(accepted);
  expectTrue("the key is as long as its characters", key.length == typed.size(), [&] { return hexBytes(typed); });
  for (std::size_t i = 0; i < typed.size(); ++i) {
    expectTrue("each key code is the code of its byte",
               key.codes[i] == static_cast<unsigned char>(typed[i]), [&] { return hexBytes(typed); });
  }
  return true;
}

// The key as seen from `position` onwards: deciphering a file line alone with
// it must give what that line gives inside the whole file.
CipherKey rotatedKey(const CipherKey& key, std::size_t position) {
  CipherKey rotated = key;
  for (std::size_t i = 0; i < key.length; ++i) {
    rotated.codes[i] = key.codes[(position + i) % key.length];
  }
  return rotated;
}

// The "q" characters of a line: a "q" that is the trail byte of a two-byte
// character ends no token.
std::size_t countTokenEnds(std::string_view line) {
  std::size_t count = 0;
  forEachCharacter(line, [&](std::string_view character) { count += character == "q" ? 1 : 0; });
  return count;
}

// Every file line gives CR LF after its deciphered text, and each "q" one
// character of one or two bytes (a value that is no character gives the
// two-byte kNoCharacter), so a line of n tokens gives at most n characters.
// The key position carries on across line ends.
void checkLineByLine(std::string_view bytes, const CipherKey& key, const std::string& text) {
  std::string joined;
  std::size_t position = 0;
  for (const std::string_view line : cipherLines(bytes)) {
    const std::size_t tokens = countTokenEnds(line);
    const std::string piece =
        line.empty() ? std::string(kLineBreak) : CipherFileReader::decipher(line, rotatedKey(key, position));
    expectTrue("a deciphered line ends with CR LF",
               piece.size() >= kLineBreak.size() && piece.ends_with(kLineBreak), [&] { return hexBytes(piece); });
    const std::string_view body = std::string_view(piece).substr(0, piece.size() - kLineBreak.size());
    const auto counts = [&] {
      return "tokens " + std::to_string(tokens) + ", bytes " + std::to_string(body.size()) +
             ", characters " + std::to_string(characterCount(body)) + ": " + hexBytes(line);
    };
    expectTrue("a line of n tokens deciphers to n to 2n bytes",
               body.size() >= tokens && body.size() <= 2 * tokens, counts);
    expectTrue("a line of n tokens deciphers to at most n characters",
               characterCount(body) <= tokens, counts);
    joined += piece;
    position = (position + tokens) % key.length;
  }
  expectBytes("the whole file deciphers as its lines do one by one", joined, text);
}

// Hexadecimal digits are read in either case.
std::string swapHexCase(std::string_view bytes) {
  std::string swapped(bytes);
  for (char& c : swapped) {
    if (c >= 'a' && c <= 'f') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return swapped;
}

bool endsWithLineEnd(std::string_view bytes) {
  return bytes.ends_with('\r') || bytes.ends_with('\n');
}

// Where a piece's end goes in `bytes`, picked by `pick`: half the time after
// a lead byte or a CR, whose character or line end the next piece must
// finish, else after any byte. From 1 to bytes.size(); `bytes` must not be empty.
std::size_t cutOf(std::string_view bytes, unsigned pick) {
  std::vector<std::size_t> afterOpen;
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (isLeadByte(byte) || byte == '\r') afterOpen.push_back(pos + 1);
  }
  if (pick % 2 == 0 && !afterOpen.empty()) return afterOpen[pick / 2 % afterOpen.size()];
  return 1 + pick % bytes.size();
}

// The reader takes a file in pieces of 256 KiB and carries a token, a
// two-byte character or a CR LF over from one piece to the next. Filler in
// front of `bytes` (one line of bytes that are neither digits, lead bytes,
// "q" nor CR, then a CR) puts the end of the first piece `cut` bytes into
// them. Such a file costs as much as dozens of ordinary inputs.
void checkAcrossPieces(std::string_view bytes, std::size_t cut, const CipherKey& key,
                       const testkit::ScratchFolder& folder) {
  constexpr std::size_t kPieceSize = std::size_t{256} * 1024;
  std::string file(kPieceSize - cut, 'Z');
  file.back() = '\r';
  file += bytes;
  const std::string path = folder.file("pieces.mqd");
  testkit::writeBytes(path, file);
  expectBytes("reading a file whose pieces split its bytes gives the reference's text",
              referenceDecipher(file, key), CipherFileReader::read(path, key));
}

std::string decipherWith(ScanPath kernel, std::string_view bytes, std::size_t cut, const CipherKey& key) {
  std::string text;
  CipherDecipherer decipherer(key, text, kernel);
  decipherer.feed(bytes.substr(0, cut));
  decipherer.feed(bytes.substr(cut));
  decipherer.finish();
  return text;
}

// Every kernel that runs here, the block kernels as much as the byte-by-byte
// one, gives the reference's text, whole and in two pieces cut at `cut`.
void checkEveryKernel(std::string_view bytes, std::size_t cut, const CipherKey& key) {
  const std::string expected = referenceDecipher(bytes, key);
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    const auto named = [&] { return std::string(scanPathName(kernel)) + ": " + hexBytes(bytes); };
    expectTrue("every kernel deciphers as the reference", decipherWith(kernel, bytes, 0, key) == expected, named);
    expectTrue("every kernel deciphers two pieces as the reference",
               decipherWith(kernel, bytes, std::min(cut, bytes.size()), key) == expected, named);
  }
}

// The bytes turned, most of them, into what a cipher file holds (digits of
// either case, "q" about one byte in four, now and then CR or LF), so that
// the block kernels see long runs of well-formed tokens and every rule at
// the edges of their blocks; bytes from 0xF0 up stay as they are.
std::string tokenish(std::string_view bytes) {
  static constexpr std::string_view kCipherBytes = "0123456789ABCDEFafqqqqqq\r\n";
  std::string out(bytes);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0xF0) c = kCipherBytes[byte % kCipherBytes.size()];
  }
  return out;
}

void checkDecipher(std::string_view bytes, const CipherKey& key, const testkit::ScratchFolder& folder) {
  const std::string expected = referenceDecipher(bytes, key);
  const std::string text = CipherFileReader::decipher(bytes, key);
  expectBytes("decipher gives the reference's character-by-character text", expected, text);
  checkLineByLine(bytes, key, text);

  expectBytes("hexadecimal digits read alike in either case", text,
              CipherFileReader::decipher(swapHexCase(bytes), key));

  // Bytes after the last "q" of the last line are dropped; after a line end
  // they open one more, empty line.
  const std::string expectedWithTail =
      bytes.empty() || endsWithLineEnd(bytes) ? text + std::string(kLineBreak) : text;
  expectBytes("bytes after the last token are dropped", expectedWithTail,
              CipherFileReader::decipher(std::string(bytes) + "Z9", key));

  const std::string path = folder.file("given.mqd");
  testkit::writeBytes(path, bytes);
  expectBytes("reading the file gives the reference's text", expected, CipherFileReader::read(path, key));
}

// What the writer puts in a file: per line of the text, one token per
// character, each of one to four upper-case digits without leading zeros
// and a "q", the line followed by CR LF; nothing else.
void checkWrittenFormat(std::string_view written, std::string_view text) {
  const auto lines = splitLines(text);
  std::size_t lineIndex = 0;
  std::size_t start = 0;
  while (start < written.size()) {
    const std::size_t end = written.find(kLineBreak, start);
    expectTrue("every written line ends with CR LF", end != std::string_view::npos, [&] { return hexBytes(written); });
    expectTrue("one written line per line of text", lineIndex < lines.size(), [&] { return hexBytes(written); });
    const std::string_view fileLine = written.substr(start, end - start);
    std::size_t tokens = 0;
    std::size_t tokenStart = 0;
    for (std::size_t pos = 0; pos < fileLine.size(); ++pos) {
      const char c = fileLine[pos];
      if (c == 'q') {
        const std::string_view digits = fileLine.substr(tokenStart, pos - tokenStart);
        expectTrue("a token has one to four digits", !digits.empty() && digits.size() <= 4,
                   [&] { return hexBytes(fileLine); });
        expectTrue("a token has no leading zero", digits.size() == 1 || digits[0] != '0',
                   [&] { return hexBytes(fileLine); });
        ++tokens;
        tokenStart = pos + 1;
        continue;
      }
      const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
      expectTrue("only upper-case hexadecimal digits and q are written", hex, [&] { return hexBytes(fileLine); });
    }
    expectTrue("a written line ends with a token", tokenStart == fileLine.size(), [&] { return hexBytes(fileLine); });
    expectTrue("one token per character of the line", tokens == characterCount(lines[lineIndex]),
               [&] { return hexBytes(lines[lineIndex]) + " -> " + hexBytes(fileLine); });
    ++lineIndex;
    start = end + kLineBreak.size();
  }
  expectTrue("every line of the text is written", lineIndex == lines.size(), [&] { return hexBytes(written); });
}

std::string encipherWith(ScanPath kernel, std::string_view text, const CipherKey& key) {
  std::string file;
  encipherText(text, key, [&](std::string_view chunk) { file += chunk; }, kernel);
  return file;
}

void checkRoundTrip(std::string_view text, const CipherKey& key, const testkit::ScratchFolder& folder) {
  const std::string path = folder.file("written.mqd");
  CipherFileWriter::write(path, text, key);
  const std::string written = testkit::readBytes(path);
  for (const ScanPath kernel : kScanPaths) {
    if (!scanPathRuns(kernel)) continue;
    expectBytes("every kernel writes the file the writer writes", written, encipherWith(kernel, text, key));
  }
  checkWrittenFormat(written, text);
  expectBytes("reading back what was written with the same key gives the text's lines",
              joinLines(splitLines(text)), CipherFileReader::read(path, key));
}

}  // namespace
}  // namespace sorv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorv;
  static const testkit::ScratchFolder folder(testkit::ScratchFolder::On::Memory);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t keyLength =
      std::min<std::size_t>(1 + static_cast<unsigned char>(input[0]) % kMaxKeyLength, input.size() - 1);
  CipherKey key;
  if (!fuzz::deriveKey(std::string(input.substr(1, keyLength)), key)) return 0;
  const std::string_view rest = input.substr(1 + keyLength);

  fuzz::checkDecipher(rest, key, folder);
  const std::size_t cut = rest.empty() ? 0 : fuzz::cutOf(rest, static_cast<unsigned char>(input[0]));
  fuzz::checkEveryKernel(rest, cut, key);
  fuzz::checkEveryKernel(fuzz::tokenish(rest), cut, key);
  // Its first byte picks where the piece's end goes.
  static fuzz::RationedCheck acrossPieces(256);
  if (!rest.empty() && acrossPieces.runsOn(data, size)) {
    fuzz::checkAcrossPieces(rest, fuzz::cutOf(rest, static_cast<unsigned char>(input[0])), key, folder);
  }
  fuzz::checkRoundTrip(rest, key, folder);
  return 0;
}
