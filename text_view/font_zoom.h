// The text's size for this run only: stepped a point at a time within
// bounds, and brought back to the size it was given. Nothing of it is
// stored, so each start shows the size the window gives the text.
#pragma once

#include <optional>

namespace sorv {

class FontZoom {
 public:
  static constexpr double kSmallest = 6;
  static constexpr double kLargest = 72;

  // The size `steps` points larger (smaller when negative) than `current`,
  // within [kSmallest, kLargest]. The first step remembers `current` as the
  // size given.
  double stepped(double current, int steps);
  // The size given before the first step, `current` when none was taken;
  // the steps are forgotten.
  double reset(double current);

 private:
  std::optional<double> given_;
};

}  // namespace sorv
