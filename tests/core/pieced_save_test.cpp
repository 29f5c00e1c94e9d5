// The writers fed a text in pieces: the file must not depend on where the
// pieces cut the text, a CR LF, a two-byte character or the character a CR
// passes over included.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "shared/cipher_file.h"
#include "shared/cipher_key.h"
#include "shared/text_file.h"
#include "shared/text_source.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

using testkit::readBytes;
using testkit::ScratchFolder;

// `text` cut before each offset of `cuts` (in order, repeats give empty pieces).
class CutText final : public TextSource {
 public:
  CutText(std::string text, std::vector<std::size_t> cuts) : text_(std::move(text)), cuts_(std::move(cuts)) {}
  void forEachPiece(const std::function<void(std::string_view)>& onPiece) const override {
    std::size_t from = 0;
    for (const std::size_t cut : cuts_) {
      onPiece(std::string_view(text_).substr(from, cut - from));
      from = cut;
    }
    onPiece(std::string_view(text_).substr(from));
  }

 private:
  std::string text_;
  std::vector<std::size_t> cuts_;
};

// Every way of cutting `text` the tests try: at each single offset, and into
// pieces of one byte with an empty piece between any two.
std::vector<std::vector<std::size_t>> cutsOf(const std::string& text) {
  std::vector<std::vector<std::size_t>> all{{}};
  std::vector<std::size_t> everyByte;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    all.push_back({at});
    everyByte.insert(everyByte.end(), {at, at});
  }
  all.push_back(everyByte);
  return all;
}

struct Case {
  const char* description;
  std::string text;
  std::string plainFile;
  std::string cipherFile;  // with the key "!" (0x21)
};

const Case kCases[] = {
    {"CR LF between two lines", "a\r\nb", "a\r\nb\r\n", "82q\r\n83q\r\n"},
    {"two-byte character", "\x82\xA0", "\x82\xA0\r\n", "82C1q\r\n"},
    {"two two-byte characters", "\x82\xA0\x82\xA0", "\x82\xA0\x82\xA0\r\n", "82C1q82C1q\r\n"},
    {"lead byte alone at the end", "\x82", "\x82\r\n", "A3q\r\n"},
    {"lead bytes that pair from the front", "\x81\x81\x81", "\x81\x81\x81\r\n", "81A2qA2q\r\n"},
    {"CR passes over a two-byte character", "a\r\x82\xA0" "b", "a\r\nb\r\n", "82q\r\n83q\r\n"},
    {"CR passes over a lead byte before a CR", "a\r\x82\rb", "a\r\n\r\n", "82q\r\n\r\n"},
    {"lone LF is a character", "a\nb", "a\nb\r\n", "82q2Bq83q\r\n"},
    {"CR passes over a CR", "\r\r\nx", "\r\n\nx\r\n", "\r\n2Bq99q\r\n"},
    {"CR at the end", "x\r", "x\r\n", "99q\r\n"},
    {"lines of Japanese", "\x82\xA0\r\n\x93\xFA\r\n", "\x82\xA0\r\n\x93\xFA\r\n", "82C1q\r\n941Bq\r\n"},
};

TEST(PiecedSave, TheFileIsTheSameWhereverThePiecesCutTheText) {
  const CipherKey key = std::get<CipherKey>(acceptKey("!"));
  ScratchFolder folder;
  const std::string plain = folder.file("out.txt");
  const std::string cipher = folder.file("out.mqd");
  for (const Case& c : kCases) {
    for (const std::vector<std::size_t>& cuts : cutsOf(c.text)) {
      std::string where;
      for (const std::size_t cut : cuts) where += " " + std::to_string(cut);
      const CutText pieces(c.text, cuts);
      TextFileWriter::write(plain, pieces);
      EXPECT_EQ(readBytes(plain), c.plainFile) << c.description << ", cut at" << where;
      CipherFileWriter::write(cipher, pieces, key);
      EXPECT_EQ(readBytes(cipher), c.cipherFile) << c.description << ", cut at" << where;
    }
  }
}

}  // namespace
}  // namespace sorv
