#include "shared/cipher_file.h"

#include <cstddef>
#include <cstdint>

#include "shared/atomic_file_writer.h"
#include "shared/cipher_decipherer.h"
#include "shared/cipher_encipher.h"
#include "shared/whole_file.h"

namespace sorv {
namespace {

// Small enough to stay in the processor's cache between the read and the deciphering.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;

// Room for the text of a file of `fileSize` bytes: a two-byte character takes
// five bytes in the file and two in the text.
std::size_t textSizeHint(std::uint64_t fileSize) { return static_cast<std::size_t>(fileSize / 2) + 16; }

}  // namespace

FileIdentity CipherFileWriter::write(const std::string& path, std::string_view text, const CipherKey& key) {
  AtomicFileWriter file(path);
  encipherText(text, key, [&](std::string_view chunk) { file.write(chunk); });
  return file.commit();
}

FileIdentity CipherFileWriter::write(const std::string& path, const TextSource& text, const CipherKey& key) {
  AtomicFileWriter file(path);
  encipherPieces(text, key, [&](std::string_view chunk) { file.write(chunk); });
  return file.commit();
}

std::string CipherFileReader::read(const std::string& path, const CipherKey& key,
                                   std::uint64_t largest) {
  return load(path, key, largest).text;
}

CipherFileReader::Loaded CipherFileReader::load(const std::string& path, const CipherKey& key,
                                                std::uint64_t largest) {
  RegularFileReader file(path, largest);
  Loaded loaded{{}, file.identity()};
  loaded.text.reserve(textSizeHint(file.reportedSize()));
  CipherDecipherer decipherer(key, loaded.text);
  file.readPieces(kPieceSize, [&](std::string_view piece) {
    if (loaded.onlyLineBreaks) loaded.onlyLineBreaks = piece.find_first_not_of("\r\n") == std::string_view::npos;
    decipherer.feed(piece);
  });
  decipherer.finish();
  loaded.tokens = decipherer.tokens();
  return loaded;
}

std::string CipherFileReader::decipher(std::string_view bytes, const CipherKey& key) {
  std::string text;
  text.reserve(textSizeHint(bytes.size()));
  CipherDecipherer decipherer(key, text);
  decipherer.feed(bytes);
  decipherer.finish();
  return text;
}

}  // namespace sorv
