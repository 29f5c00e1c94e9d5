// Rations a check that costs as much as dozens of ordinary inputs. It runs on
// inputs that end with the byte 0xA5, which libFuzzer soon learns to write,
// and of those on at most one in `oneIn`: most mutants keep an input's last
// byte, so once such inputs fill the corpus the check would otherwise run on
// most of them. The first such input of a process always runs it, so that an
// input saved for a failure of the check fails again when run alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorv::fuzz {

class RationedCheck {
 public:
  explicit RationedCheck(std::uint32_t oneIn) : oneIn_(oneIn) {}

  bool runsOn(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data[size - 1] != 0xA5) return false;
    if (passed_ > 0 && passed_ < oneIn_) {
      ++passed_;
      return false;
    }
    passed_ = 1;
    return true;
  }

 private:
  std::uint32_t oneIn_;
  std::uint32_t passed_ = 0;  // inputs ending with 0xA5 since the check last ran, that one included
};

}  // namespace sorv::fuzz
