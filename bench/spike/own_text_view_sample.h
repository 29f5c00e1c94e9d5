// The files the own text view's spike is measured on.
#pragma once

#include <cstddef>
#include <string>

namespace sorv::bench {

// Writes to `path`: "japanese-mib" `count` MiB of the sample text (CR LF
// lines of about 40 characters), "empty-lines" `count` CR LFs, or
// "ascii-line-mib" one line of `count` MiB of ASCII words.
void writeSpikeSample(const std::string& kind, std::size_t count, const std::string& path);

}  // namespace sorv::bench
