// glibc's iconv over a whole buffer in one call: the reference the core's
// and the codec's rates are compared with.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace sorv::bench {

class IconvConverter {
 public:
  // Throws std::system_error when glibc has no such conversion.
  IconvConverter(const char* to, const char* from)
      : description_(std::string(from) + " -> " + to), cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::system_error(errno, std::generic_category(), "iconv_open " + description_);
    }
  }
  ~IconvConverter() { ::iconv_close(cd_); }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Converts all of [in, in + inSize) into [out, out + outCapacity) in one
  // iconv call and returns the bytes written. Throws std::system_error on an
  // invalid sequence or too small an output.
  std::size_t convert(const void* in, std::size_t inSize, void* out, std::size_t outCapacity) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    // iconv's interface takes non-const input though it never writes to it.
    auto* inPtr = const_cast<char*>(static_cast<const char*>(in));
    auto* outPtr = static_cast<char*>(out);
    std::size_t inLeft = inSize;
    std::size_t outLeft = outCapacity;
    if (::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      throw std::system_error(errno, std::generic_category(), "iconv " + description_);
    }
    return outCapacity - outLeft;
  }

 private:
  std::string description_;
  iconv_t cd_;
};

}  // namespace sorv::bench
