/*
 * Counts line ends, CR LFs and undecodable places in code page 932 bytes in one pass, without
 * decoding them. scanCp932Span is the byte-by-byte loop, and the block scans hand it every unusual
 * block. scanCp932 checks the path, then uses the SSE2 or AVX2 block scan on x86-64 only when the
 * table's lead bytes match those scans' fixed lead bytes; otherwise it runs the loop over the
 * whole text.
 */
#include "codec/cp932_scan.h"

#include <stdexcept>
#include <string>

#include "codec/cp932_characters.h"
#include "codec/cp932_scan_blocks.h"
#include "shared/char_code.h"

namespace sorv {

std::size_t scanCp932Span(const Cp932Characters& characters, std::string_view text, std::size_t at,
                          std::size_t end, Cp932Scan& scan) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  while (at < end) {
    const unsigned char byte = bytes[at];
    switch (characters.kind(byte)) {
      case Cp932Characters::Byte::Character:
        ++at;
        break;
      case Cp932Characters::Byte::Cr:
        ++scan.lineEnds;
        // A CR followed by LF is one line end taking both bytes, so the span may return end + 1.
        if (at + 1 < size && bytes[at + 1] == '\n') {
          ++scan.crLfs;
          at += 2;
        } else {
          ++at;
        }
        break;
      case Cp932Characters::Byte::Lf:
        ++scan.lineEnds;
        ++at;
        break;
      case Cp932Characters::Byte::Other:
        // The size check keeps the look-ahead inside the text, while `end` may be passed.
        if (at + 1 < size && characters.pair(byte, bytes[at + 1])) {
          at += 2;
          break;
        }
        if (scan.undecodable.count == 0) scan.undecodable.firstLine = scan.lineEnds + 1;
        ++scan.undecodable.count;
        // characterLength sets the bytes this place takes, so the cut matches decodeCp932's.
        at += characterLength(text, at);
        break;
    }
  }
  return at;
}

Cp932Scan scanCp932(std::string_view bytes) { return scanCp932(bytes, fastestScanPath()); }

Cp932Scan scanCp932(std::string_view bytes, ScanPath path) {
  if (!scanPathRuns(path)) throw std::invalid_argument(std::string("scan path not available here: ") + scanPathName(path));
  const Cp932Characters& characters = Cp932Characters::get();
  Cp932Scan scan;
#if defined(__x86_64__)
  if (characters.leadsAreTheLeadBytes()) {
    if (path == ScanPath::Sse2) return scanCp932Sse2(characters, bytes);
    if (path == ScanPath::Avx2) return scanCp932Avx2(characters, bytes);
  }
#endif
  scanCp932Span(characters, bytes, 0, bytes.size(), scan);
  return scan;
}

}  // namespace sorv
