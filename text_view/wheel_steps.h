// Whole steps out of a stream of small wheel or touchpad movements: what is
// left below a step is kept for the next movement instead of being dropped,
// so that many small movements add up as one large one would.
#pragma once

namespace sorv {

class WheelSteps {
 public:
  // Adds `delta` (in any unit) and gives the whole steps of `perStep` units
  // now reached, signed as `delta`; the rest waits. A movement the other way
  // starts afresh, so that a rest kept from before does not eat into it.
  int take(int delta, int perStep);

 private:
  long long rest_ = 0;
};

}  // namespace sorv
