#include "sample_text.h"

#include <array>
#include <string_view>

namespace sorv::bench {
namespace {

// splitmix64: a few lines and the same sequence everywhere, which the
// standard library's distributions do not promise.
class Random {
 public:
  explicit Random(std::uint64_t seed) noexcept : state_(seed) {}

  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // Uniform in [0, bound), bound > 0.
  std::uint32_t below(std::uint32_t bound) noexcept {
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
  }

  std::uint32_t between(std::uint32_t low, std::uint32_t high) noexcept {
    return low + below(high - low + 1);
  }

 private:
  std::uint64_t state_;
};

void appendPair(unsigned lead, unsigned trail, std::string& out) {
  out.push_back(static_cast<char>(lead));
  out.push_back(static_cast<char>(trail));
}

// ぁ (0x829F) .. ん (0x82F1).
void appendHiragana(Random& random, std::string& out) {
  appendPair(0x82, 0x9F + random.below(0xF1 - 0x9F + 1), out);
}

// ァ (0x8340) .. ヶ (0x8396); 0x7F is no trail byte.
void appendKatakana(Random& random, std::string& out) {
  unsigned trail = 0x40 + random.below(0x96 - 0x40);
  if (trail >= 0x7F) ++trail;
  appendPair(0x83, trail, out);
}

// Level-1 kanji are JIS rows 16..47 (row 47 ends at cell 51): 亜 (0x889F) .. 腕 (0x9872).
void appendKanji(Random& random, std::string& out) {
  const unsigned row = random.between(16, 47);
  const unsigned cell = random.between(1, row == 47 ? 51 : 94);
  const unsigned jisRow = row + 0x20;
  const unsigned jisCell = cell + 0x20;
  const unsigned lead = ((jisRow + 1) >> 1) + 0x70;
  unsigned trail = 0;
  if (jisRow % 2 == 1) {
    trail = jisCell + 0x1F;
    if (trail >= 0x7F) ++trail;
  } else {
    trail = jisCell + 0x7E;
  }
  appendPair(lead, trail, out);
}

// 、。・ー「」
void appendJapanesePunctuation(Random& random, std::string& out) {
  constexpr std::array<unsigned, 6> kTrails{0x41, 0x42, 0x45, 0x5B, 0x75, 0x76};
  appendPair(0x81, kTrails[random.below(kTrails.size())], out);
}

void appendAscii(Random& random, std::string& out) {
  // Lower case twice over: it is the commonest in Latin words.
  constexpr std::string_view kAscii =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"
      "01234567890123456789 .,:;!?()-/'\"&%#+=<>[]";
  out.push_back(kAscii[random.below(static_cast<std::uint32_t>(kAscii.size()))]);
}

// ｡ (0xA1) .. ﾟ (0xDF).
void appendHalfWidthKatakana(Random& random, std::string& out) {
  out.push_back(static_cast<char>(0xA1 + random.below(0xDF - 0xA1 + 1)));
}

struct Script {
  void (*append)(Random&, std::string&);
  std::uint32_t weight;   // in percent
  std::uint32_t longestRun;
};

// Roughly the mix of a Japanese prose text with some Latin words and numbers.
constexpr std::array<Script, 6> kScripts{{
    {appendHiragana, 36, 8},
    {appendKanji, 30, 4},
    {appendKatakana, 12, 6},
    {appendAscii, 12, 8},
    {appendJapanesePunctuation, 6, 1},
    {appendHalfWidthKatakana, 4, 6},
}};

const Script& pickScript(Random& random) {
  std::uint32_t roll = random.below(100);
  for (const Script& script : kScripts) {
    if (roll < script.weight) return script;
    roll -= script.weight;
  }
  return kScripts.front();
}

}  // namespace

std::string makeSampleText(std::size_t size, std::uint64_t seed) {
  Random random(seed);
  std::string text;
  // One allocation: a process that holds this text then holds no more than it.
  text.reserve(size);
  std::string line;
  for (;;) {
    line.clear();
    const std::uint32_t characters = random.between(30, 50);
    for (std::uint32_t count = 0; count < characters;) {
      const Script& script = pickScript(random);
      const std::uint32_t run = random.between(1, script.longestRun);
      for (std::uint32_t i = 0; i < run && count < characters; ++i, ++count) {
        script.append(random, line);
      }
    }
    line += "\r\n";
    if (text.size() + line.size() > size) break;
    text += line;
  }
  return text;
}

}  // namespace sorv::bench
