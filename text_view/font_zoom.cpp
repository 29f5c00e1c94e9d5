/*
 * Remembers the size first given, so reset returns to it after any number of clamped steps.
 */
#include "text_view/font_zoom.h"

#include <algorithm>

namespace sorv {

double FontZoom::stepped(double current, int steps) {
  if (!given_) given_ = current;
  return std::clamp(current + steps, kSmallest, kLargest);
}

double FontZoom::reset(double current) {
  const double given = given_.value_or(current);
  given_.reset();
  return given;
}

}  // namespace sorv
