/*
 * Encodes and decodes a journal: a fixed magic, one framed header, then framed edit records one
 * after another. A frame is a seven-bit length, the payload and a four-byte FNV-1a sum; Reader
 * walks these and gives an empty optional, rather than throwing, once a field runs past the bytes.
 * For a cipher-file base, inserted bytes and codes of characters without a code are stored with a
 * key amount added. Decoding stops at the first record that fails and marks the tail torn.
 */
#include "journal/journal_format.h"

#include <cstddef>
#include <optional>

namespace sorv {
namespace {

constexpr std::string_view kMagic{"SORVJNL1"};
constexpr std::uint8_t kEditRecord = 1;

// FNV-1a: a record damaged or cut short must not be replayed as another edit.
std::uint32_t checksum(std::string_view bytes) {
  // The 32-bit FNV offset basis and prime; the multiply wraps modulo 2^32 as unsigned arithmetic
  // does.
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

void putNumber(std::string& out, std::uint64_t value) {
  // Seven bits a byte: a keystroke's record stays a dozen bytes or so.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void putBytes(std::string& out, std::string_view bytes) {
  putNumber(out, bytes.size());
  out.append(bytes);
}

void putFixed32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads what the put functions wrote; nothing once the bytes run out.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t at() const { return at_; }
  bool atEnd() const { return at_ >= bytes_.size(); }
  std::optional<std::uint64_t> number() {
    std::uint64_t value = 0;
    // At most ten bytes are taken (shifts 0 to 63); a number still continuing after them, or
    // running past the end, gives nothing. AC 02 reads as 44 + (2 << 7) = 300.
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) return std::nullopt;
      const auto byte = static_cast<unsigned char>(bytes_[at_++]);
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }
  std::optional<std::string_view> bytes(std::uint64_t count) {
    // at_ never passes the size, since only number() and this method move it and both stay within
    // it, so the subtraction cannot wrap; a too-large count leaves at_ unchanged.
    if (count > bytes_.size() - at_) return std::nullopt;
    const std::string_view taken = bytes_.substr(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return taken;
  }
  std::optional<std::string_view> sized() {
    const auto count = number();
    if (!count) return std::nullopt;
    return bytes(*count);
  }
  std::optional<std::uint32_t> fixed32() {
    const auto raw = bytes(4);
    if (!raw) return std::nullopt;
    std::uint32_t value = 0;
    // From the last byte down, the reverse of putFixed32: 44 33 22 11 reads as 0x11223344.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>((*raw)[static_cast<std::size_t>(i)]);
    return value;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A payload framed by its length and checksum.
std::string frame(const std::string& payload) {
  std::string out;
  putBytes(out, payload);
  putFixed32(out, checksum(payload));
  return out;
}

std::optional<std::string_view> unframe(Reader& reader) {
  // A length past the bytes, or a sum missing or unequal, fails; the reader may have moved by
  // then, and both callers stop reading there.
  const auto payload = reader.sized();
  if (!payload) return std::nullopt;
  const auto sum = reader.fixed32();
  if (!sum || *sum != checksum(*payload)) return std::nullopt;
  return payload;
}

// What the key adds at `position`, taken as the file's 16-bit sums take it.
std::uint64_t keyAmount(const CipherKey& key, std::size_t position) {
  // Only the low 16 bits of the key code count, so encoding and decoding add and subtract the same
  // amount.
  return static_cast<std::uint16_t>(key.keyCode(position));
}

// The cipher of a cipher file, byte by byte rather than character by
// character: a journal's span may start or end inside a character, or hold
// bytes that form none. The key position starts afresh with every span.
void putEnciphered(std::string& out, std::string_view bytes, const CipherKey* key) {
  if (key == nullptr) {
    putBytes(out, bytes);
    return;
  }
  // The count is of plain bytes, each then stored as its own number: a byte of 200 with a key
  // amount of 1000 is stored as 1200, two bytes long.
  putNumber(out, bytes.size());
  std::size_t position = 0;
  for (const char c : bytes) {
    putNumber(out, (static_cast<unsigned char>(c) + keyAmount(*key, position)));
    position = key->nextPosition(position);
  }
}

std::optional<std::string> takeDeciphered(Reader& reader, const CipherKey* key) {
  if (key == nullptr) {
    const auto plain = reader.sized();
    if (!plain) return std::nullopt;
    return std::string(*plain);
  }
  const auto count = reader.number();
  if (!count) return std::nullopt;
  std::string bytes;
  std::size_t position = 0;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto value = reader.number();
    if (!value) return std::nullopt;
    // Subtracting the same amount gives the byte back; the cast keeps the low eight bits whatever
    // the stored value.
    bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(*value - keyAmount(*key, position))));
    position = key->nextPosition(position);
  }
  return bytes;
}

void putOffsets(std::string& out, const std::vector<std::size_t>& offsets) {
  putNumber(out, offsets.size());
  for (const std::size_t offset : offsets) putNumber(out, offset);
}

std::optional<std::vector<std::size_t>> takeOffsets(Reader& reader) {
  const auto count = reader.number();
  if (!count) return std::nullopt;
  std::vector<std::size_t> offsets;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto offset = reader.number();
    if (!offset) return std::nullopt;
    offsets.push_back(static_cast<std::size_t>(*offset));
  }
  return offsets;
}

std::optional<JournalEdit> decodeEdit(std::string_view payload, const CipherKey* key) {
  Reader reader(payload);
  const auto type = reader.number();
  if (!type || *type != kEditRecord) return std::nullopt;
  // from.byte, from.uncoded, erasedTo.byte, erasedTo.uncoded, in the order encodeEdit writes them.
  std::uint64_t places[4];
  for (std::uint64_t& place : places) {
    const auto value = reader.number();
    if (!value) return std::nullopt;
    place = *value;
  }
  JournalEdit edit;
  edit.from = {static_cast<std::size_t>(places[0]), static_cast<std::size_t>(places[1])};
  edit.erasedTo = {static_cast<std::size_t>(places[2]), static_cast<std::size_t>(places[3])};
  auto bytes = takeDeciphered(reader, key);
  if (!bytes) return std::nullopt;
  edit.inserted.bytes = std::move(*bytes);
  const auto uncodedCount = reader.number();
  if (!uncodedCount) return std::nullopt;
  // Codes of characters without a code count key positions from 0 again, apart from the bytes, as
  // encodeEdit does.
  std::size_t position = 0;
  for (std::uint64_t i = 0; i < *uncodedCount; ++i) {
    const auto offset = reader.number();
    const auto character = reader.number();
    if (!offset || !character) return std::nullopt;
    std::uint64_t code = *character;
    if (key != nullptr) {
      code -= keyAmount(*key, position);
      position = key->nextPosition(position);
    }
    edit.inserted.uncoded.push_back({static_cast<std::size_t>(*offset), static_cast<char32_t>(code)});
  }
  auto seams = takeOffsets(reader);
  auto kept = seams ? takeOffsets(reader) : std::nullopt;
  // A record must end exactly where its kept list ends; leftover bytes reject it.
  if (!kept || !reader.atEnd()) return std::nullopt;
  edit.inserted.seams = std::move(*seams);
  edit.inserted.kept = std::move(*kept);
  return edit;
}

}  // namespace

std::string encodeHeader(const JournalHeader& header) {
  std::string payload;
  putBytes(payload, header.program);
  putNumber(payload, static_cast<std::uint64_t>(header.base.kind));
  putBytes(payload, header.base.path);
  const FileIdentity& id = header.base.identity;
  putNumber(payload, static_cast<std::uint64_t>(id.device));
  putNumber(payload, static_cast<std::uint64_t>(id.inode));
  putNumber(payload, static_cast<std::uint64_t>(id.size));
  putNumber(payload, static_cast<std::uint64_t>(id.modifiedSeconds));
  putNumber(payload, static_cast<std::uint64_t>(id.modifiedNanoseconds));
  putNumber(payload, header.base.textBytes);
  // The magic stands outside the frame, so a foreign file is told apart before any length in it is
  // read.
  return std::string(kMagic) + frame(payload);
}

std::string encodeEdit(const JournalEdit& edit, const CipherKey* key) {
  std::string payload;
  // Layout: type, four places, inserted bytes, count and pairs of offset and code, seams, kept;
  // decodeEdit reads in exactly this order, so a change here must be mirrored there.
  putNumber(payload, kEditRecord);
  putNumber(payload, edit.from.byte);
  putNumber(payload, edit.from.uncoded);
  putNumber(payload, edit.erasedTo.byte);
  putNumber(payload, edit.erasedTo.uncoded);
  putEnciphered(payload, edit.inserted.bytes, key);
  putNumber(payload, edit.inserted.uncoded.size());
  std::size_t position = 0;
  for (const UncodedCharacter& character : edit.inserted.uncoded) {
    putNumber(payload, character.offset);
    std::uint64_t code = character.character;
    if (key != nullptr) {
      code += keyAmount(*key, position);
      position = key->nextPosition(position);
    }
    putNumber(payload, code);
  }
  putOffsets(payload, edit.inserted.seams);
  putOffsets(payload, edit.inserted.kept);
  return frame(payload);
}

namespace {

JournalHeader readHeader(Reader& reader) {
  const auto magic = reader.bytes(kMagic.size());
  if (!magic || *magic != kMagic) throw NotAJournal("not a journal");
  const auto payload = unframe(reader);
  if (!payload) throw NotAJournal("a journal whose header is damaged");
  Reader fields(*payload);
  JournalHeader header;
  const auto program = fields.sized();
  const auto kind = fields.number();
  const auto path = fields.sized();
  std::uint64_t numbers[6];
  // Once a field is missing, later numbers are not read and stay 0 while whole stays false, so one
  // check below throws for every kind of damage.
  bool whole = program && kind && path && *kind <= 2;
  for (std::uint64_t& number : numbers) {
    const auto value = whole ? fields.number() : std::nullopt;
    whole = whole && value.has_value();
    number = value.value_or(0);
  }
  if (!whole || !fields.atEnd()) throw NotAJournal("a journal whose header is damaged");
  header.program = std::string(*program);
  header.base.kind = static_cast<JournalBase::Kind>(*kind);
  header.base.path = std::string(*path);
  header.base.identity.device = static_cast<dev_t>(numbers[0]);
  header.base.identity.inode = static_cast<ino_t>(numbers[1]);
  header.base.identity.size = static_cast<off_t>(numbers[2]);
  header.base.identity.modifiedSeconds = static_cast<time_t>(numbers[3]);
  header.base.identity.modifiedNanoseconds = static_cast<long>(numbers[4]);
  header.base.textBytes = numbers[5];
  return header;
}

}  // namespace

JournalHeader decodeHeader(std::string_view bytes) {
  Reader reader(bytes);
  return readHeader(reader);
}

JournalContents decodeJournal(std::string_view bytes, const CipherKey& key) {
  Reader reader(bytes);
  JournalContents contents;
  contents.header = readHeader(reader);
  // Only a cipher-file base is deciphered; any other is read with no key, whatever key is passed.
  const CipherKey* cipher = contents.header.base.kind == JournalBase::Kind::CipherFile ? &key : nullptr;
  while (!reader.atEnd()) {
    const auto payload = unframe(reader);
    // A record failing its frame or its layout ends the journal: edits before it are kept and
    // nothing after it is tried.
    auto edit = payload ? decodeEdit(*payload, cipher) : std::nullopt;
    if (!edit) {
      contents.tornTail = true;
      break;
    }
    contents.edits.push_back(std::move(*edit));
  }
  return contents;
}

}  // namespace sorv
