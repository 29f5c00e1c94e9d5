// How a fuzz target reports a broken property: it prints what it expected and
// what it got, then aborts, which libFuzzer treats as a crash and so saves the
// input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sorv::fuzz {

// Bytes as space-separated hexadecimal pairs, so that a report shows CR, LF
// and the halves of two-byte characters exactly.
inline std::string hexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xFu]);
  }
  return out;
}

// UTF-16 code units as space-separated four-digit hexadecimal numbers.
inline std::string hexUnits(std::u16string_view units) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(units.size() * 5);
  for (const char16_t unit : units) {
    if (!out.empty()) out.push_back(' ');
    for (int shift = 12; shift >= 0; shift -= 4) {
      out.push_back(kDigits[(static_cast<unsigned>(unit) >> shift) & 0xFu]);
    }
  }
  return out;
}

[[noreturn]] inline void fail(std::string_view property, std::string_view expected,
                              std::string_view got) {
  std::fprintf(stderr, "\n*** broken: %.*s\n    expected: %.*s\n    got:      %.*s\n",
               static_cast<int>(property.size()), property.data(),
               static_cast<int>(expected.size()), expected.data(),
               static_cast<int>(got.size()), got.data());
  std::abort();
}

// Fails with both byte strings in hexadecimal unless they are equal.
inline void expectBytes(std::string_view property, std::string_view expected,
                        std::string_view got) {
  if (expected != got) fail(property, hexBytes(expected), hexBytes(got));
}

inline void expectUnits(std::string_view property, std::u16string_view expected,
                        std::u16string_view got) {
  if (expected != got) fail(property, hexUnits(expected), hexUnits(got));
}

// Fails unless `holds`; `details` is called, to describe the input, only then,
// since building a description for every passing check would slow fuzzing.
template <typename Details>
void expectTrue(std::string_view property, bool holds, Details&& details) {
  if (!holds) fail(property, "true", std::string(details()));
}

}  // namespace sorv::fuzz
