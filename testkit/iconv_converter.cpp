/*
 * Holds one iconv descriptor from constructor to destructor; each tryConvert resets it to the
 * initial state first, so no shift state carries from one call to the next. convert throws where
 * the buffer overload gives nothing, and the string overload sizes an output string and trims it
 * to what was written.
 */
#include "testkit/iconv_converter.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace sorv::testkit {

const char* utf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

IconvConverter::IconvConverter(const char* to, const char* from)
    : description_(std::string(from) + " -> " + to), cd_(::iconv_open(to, from)) {
  // iconv_open reports failure as (iconv_t)-1, not as a null handle.
  if (cd_ == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
    throw std::system_error(errno, std::generic_category(), "iconv_open " + description_);
  }
}

IconvConverter::~IconvConverter() { ::iconv_close(cd_); }

std::optional<std::size_t> IconvConverter::tryConvert(const void* in, std::size_t inSize, void* out,
                                                      std::size_t outCapacity) {
  ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface takes non-const input though it never writes to it.
  auto* inPtr = const_cast<char*>(static_cast<const char*>(in));
  auto* outPtr = static_cast<char*>(out);
  std::size_t inLeft = inSize;
  std::size_t outLeft = outCapacity;
  constexpr auto kFailed = static_cast<std::size_t>(-1);
  if (::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == kFailed) return std::nullopt;
  // A stateful encoding writes what closes its last character here.
  if (::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == kFailed) return std::nullopt;
  // outLeft counts down as iconv writes, so the difference is the byte count: 8 bytes of room with
  // 6 left means 2 written.
  return outCapacity - outLeft;
}

std::size_t IconvConverter::convert(const void* in, std::size_t inSize, void* out, std::size_t outCapacity) {
  const std::optional<std::size_t> written = tryConvert(in, inSize, out, outCapacity);
  // errno still holds the error of the iconv call that just failed.
  if (!written) throw std::system_error(errno, std::generic_category(), "iconv " + description_);
  return *written;
}

std::optional<std::string> IconvConverter::tryConvert(std::string_view in, std::size_t outCapacity) {
  std::string out(outCapacity, '\0');
  const std::optional<std::size_t> written = tryConvert(in.data(), in.size(), out.data(), out.size());
  if (!written) return std::nullopt;
  out.resize(*written);
  return out;
}

}  // namespace sorv::testkit
