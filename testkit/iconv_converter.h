// glibc's iconv over a whole buffer in one call: the reference that the
// codec's results and rates are checked against, with nothing of the codec in it.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorv::testkit {

// The native-endian UTF-16 that the toolkit's text is.
const char* utf16Name();

class IconvConverter {
 public:
  // Throws std::system_error when glibc has no such conversion.
  IconvConverter(const char* to, const char* from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Converts all of [in, in + inSize) into [out, out + outCapacity), from the
  // initial state, and returns the bytes written; nothing when iconv refuses
  // any of it or the output is too small.
  std::optional<std::size_t> tryConvert(const void* in, std::size_t inSize, void* out, std::size_t outCapacity);

  // tryConvert that throws std::system_error where it gives nothing.
  std::size_t convert(const void* in, std::size_t inSize, void* out, std::size_t outCapacity);

  // All of `in` converted, at most `outCapacity` bytes; nothing when iconv
  // refuses any of it.
  std::optional<std::string> tryConvert(std::string_view in, std::size_t outCapacity);

 private:
  std::string description_;
  iconv_t cd_;
};

}  // namespace sorv::testkit
