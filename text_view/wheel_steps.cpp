#include "text_view/wheel_steps.h"

namespace sorv {

int WheelSteps::take(int delta, int perStep) {
  if (perStep <= 0 || delta == 0) return 0;
  if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0)) rest_ = 0;
  rest_ += delta;
  // Division truncates towards zero, so the rest keeps the sign of the movement.
  const long long steps = rest_ / perStep;
  rest_ -= steps * perStep;
  return static_cast<int>(steps);
}

}  // namespace sorv
