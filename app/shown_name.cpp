/*
 * Escapes a name's control bytes so that a caption or message keeps its own line layout.
 */
#include "app/shown_name.h"

namespace sorv {

std::string shownName(std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass unchanged. 0x1B becomes \x1B, built from kHex[1] and kHex[0xB].
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

}  // namespace sorv
