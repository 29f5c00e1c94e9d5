// Bytes written out in hexadecimal for test messages, where a raw byte of
// code page 932 would print as nothing readable.
#pragma once

#include <string>
#include <string_view>

namespace sorv::testkit {

// "82A0" for the bytes 0x82 0xA0.
inline std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
  }
  return text;
}

}  // namespace sorv::testkit
