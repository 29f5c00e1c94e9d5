// A loaded buffer kept as the chunks' own memory: the text must be whole
// whatever room the buffer leaves before its bytes, and must stay in the
// buffer's pages when the room suffices.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "shared/load_buffer.h"
#include "text_model/chunked_text.h"

namespace sorv {
namespace {

LoadBuffer bufferOf(std::string_view text, std::size_t headroom) {
  LoadBuffer buffer(headroom, text.size() + 1);
  text.copy(buffer.data(), text.size());
  buffer.setSize(text.size());
  return buffer;
}

// Whether every chunk of `text` lies in [begin, begin + size).
bool chunksLieIn(const ChunkedText& text, const char* begin, std::size_t size) {
  bool inside = true;
  text.forEachChunk([&](std::string_view chunk) {
    if (chunk.empty()) return;
    inside = inside && chunk.data() >= begin && chunk.data() + chunk.size() <= begin + size;
  });
  return inside;
}

// Letters, CR, LF and CR LF at random, so that line breaks fall on and
// around every chunk boundary.
std::string randomText(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static constexpr std::string_view kPieces[] = {"a", "\x82\xA0", "\r\n", "\r", "\n", "bc"};
  std::string text;
  while (text.size() < size) text += kPieces[random() % std::size(kPieces)];
  return text;
}

TEST(AdoptedLoad, HoldsTheTextWhateverTheRoomBeforeIt) {
  const std::string texts[] = {"", "ab", "abcd\r\nefgh\r\n", "abc\r\ndefg\r\n\r\n\r\nh", randomText(3000, 7)};
  // Chunks of 32 bytes: shorter ones would stand inside their strings and
  // take no memory from the buffer at all.
  constexpr std::size_t kChunk = 32;
  for (const std::string& text : texts) {
    for (std::size_t headroom = 0; headroom < 3000 / kChunk * 3 + 2 * kChunk; headroom += 1 + headroom / 32) {
      ChunkedText model(kChunk);
      model.adoptLoaded(bufferOf(text, headroom));
      EXPECT_EQ(model.all(), text) << "headroom " << headroom << ", text of " << text.size() << " bytes";
      EXPECT_NO_THROW(model.checkInvariants()) << "headroom " << headroom;
      ChunkedText appended(kChunk);
      appended.append(text);
      EXPECT_EQ(model.lineCount(), appended.lineCount()) << "headroom " << headroom;
    }
  }
}

TEST(AdoptedLoad, ALoadKeepsTheBuffersPagesAndStaysEditable) {
  const std::string text = randomText(std::size_t{300} << 10, 11);
  LoadBuffer buffer = bufferOf(text, loadHeadroomFor(text.size() + 1));
  const char* const begin = buffer.data() - buffer.headroom();
  const std::size_t size = buffer.headroom() + buffer.capacity();
  ChunkedText model;
  model.adoptLoaded(std::move(buffer));
  EXPECT_EQ(model.all(), text);
  EXPECT_TRUE(chunksLieIn(model, begin, size)) << "the bytes were copied out of the buffer";

  // Edits that grow, split and empty chunks take memory after the chunks.
  std::string expected = text;
  const std::string inserted(70000, 'x');
  model.insert(100000, inserted);
  expected.insert(100000, inserted);
  model.erase(5, 200000);
  expected.erase(5, 200000 - 5);
  EXPECT_EQ(model.all(), expected);
  EXPECT_NO_THROW(model.checkInvariants());
}

TEST(AdoptedLoad, ATextThatIsNotEmptyCopiesTheBuffer) {
  ChunkedText model(4);
  model.append("ab\r\n");
  LoadBuffer buffer = bufferOf("cd", 4096);
  const char* const begin = buffer.data() - buffer.headroom();
  model.adoptLoaded(std::move(buffer));
  EXPECT_EQ(model.all(), "ab\r\ncd");
  EXPECT_FALSE(chunksLieIn(model, begin, 4096 + 3));
}

}  // namespace
}  // namespace sorv
