// What a load must know of code page 932 bytes before it shows them, found in
// one pass without decoding them to UTF-16.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/scan_path.h"
#include "shared/undecodable_bytes.h"

namespace sorv {

struct Cp932Scan {
  // As decodeCp932 reports it, place for place and line for line.
  UndecodableBytes undecodable;
  // Every CR LF, lone CR and lone LF.
  std::uint64_t lineEnds = 0;
  // The CR LFs alone.
  std::uint64_t crLfs = 0;
};

// Reads `bytes` once, cutting characters where decodeCp932 does: what glibc's
// CP932 and the single bytes only Windows maps make a character is one, any
// other lead byte with its trail byte (as characterLength takes it) is one
// undecodable place. The table of characters behind it is read from iconv
// once per process. Throws std::system_error if iconv cannot be opened.
// Runs on the fastest path this processor has; every path reports the same.
Cp932Scan scanCp932(std::string_view bytes);

// The same scan on the path named, which must run here (scanPathRuns), or
// std::invalid_argument is thrown: for tests and benchmarks that set the
// paths side by side.
Cp932Scan scanCp932(std::string_view bytes, ScanPath path);

}  // namespace sorv
