// Scans for line ends over a whole file's bytes, at the speed of the memory:
// each runs on the path named (the plain loop is the reference the others
// must match) or on the fastest this processor has.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/scan_path.h"

namespace sorv {

// True when every CR of `bytes` is followed by LF (a CR as the last byte is
// not): then every line already ends with CR LF, but perhaps the last.
bool everyCrBeforeLf(std::string_view bytes, ScanPath path = fastestScanPath());

// Appends to `offsets`, in order, the offset of the CR of every CR LF in
// `bytes`, kept in 16 bits: an offset past 65,535 wraps, so bytes longer than
// that must be cut and scanned again before their offsets are read.
void appendCrLfOffsets(std::string_view bytes, std::vector<std::uint16_t>& offsets,
                       ScanPath path = fastestScanPath());

}  // namespace sorv
