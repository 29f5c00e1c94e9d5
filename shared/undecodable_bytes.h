// What a decoding found in bytes that form no code page 932 character.
#pragma once

#include <cstddef>

namespace sorv {

// What setting the text found in bytes that form no code page 932 character:
// each such place is shown as a stand-in a byte, which a save writes back.
struct UndecodableBytes {
  std::size_t count = 0;      // places replaced
  std::size_t firstLine = 0;  // line of the first one, from 1; 0 when count is 0
};

}  // namespace sorv
