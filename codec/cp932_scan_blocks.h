// The scan of code page 932 bytes 64 at a time, on x86-64's vector
// instructions, and the plain loop it hands every unusual block to.
#pragma once

#include <cstddef>
#include <string_view>

#include "codec/cp932_characters.h"
#include "codec/cp932_scan.h"

namespace sorv {

// The plain scan from `at`, a place where a character starts, to the first
// place at or past `end` where one starts (at most end + 1), adding what it
// finds to `scan`; returns that place. `text` is the whole text: a character
// may end past `end`.
std::size_t scanCp932Span(const Cp932Characters& characters, std::string_view text, std::size_t at,
                          std::size_t end, Cp932Scan& scan);

#if defined(__x86_64__)
// Both need characters.leadsAreTheLeadBytes(); the second AVX2 too.
Cp932Scan scanCp932Sse2(const Cp932Characters& characters, std::string_view text);
Cp932Scan scanCp932Avx2(const Cp932Characters& characters, std::string_view text);
#endif

}  // namespace sorv
