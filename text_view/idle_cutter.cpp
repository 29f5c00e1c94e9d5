#include "text_view/idle_cutter.h"

#include <new>
#include <stdexcept>

namespace sorv {
namespace {

// Lines a search for a long line passes at most between two looks at the clock.
constexpr std::size_t kSearchSteps = 256;

}  // namespace

IdleCutter::IdleCutter(const EditedText& text, LayoutCache& cache) : text_(text), cache_(cache) {
  // A zero timer fires once the events waiting are handled, so each slice
  // runs between them.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &IdleCutter::slice);
}

void IdleCutter::restart(std::size_t line) {
  first_ = line_ = std::min(line, text_.bytes().lineCount() - 1);
  wrapped_ = false;
  linesCut_ = 0;
  timer_.start();
}

void IdleCutter::stop() { timer_.stop(); }

bool IdleCutter::cutFor(std::chrono::nanoseconds budget) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + budget;
  for (;;) {
    const std::size_t end = wrapped_ ? first_ : text_.bytes().lineCount();
    const LayoutCache::LongLineSearch search = cache_.findLongLine(line_, end, kSearchSteps);
    line_ = search.line;
    if (search.found) {
      while (!cache_.cutFurther(line_)) {
        if (Clock::now() >= until) return false;
      }
      ++line_;
      if (++linesCut_ >= kMostLines) return true;
    } else if (line_ >= end) {
      if (wrapped_ || first_ == 0) return true;
      wrapped_ = true;
      line_ = 0;
    }
    if (Clock::now() >= until) return false;
  }
}

void IdleCutter::slice() {
  bool done = true;
  try {
    done = cutFor(kSlice);
  } catch (const std::bad_alloc&) {
    // Cutting here only saves a key the time: with memory short, the lines
    // are cut when they are asked for, as they would be without it.
  } catch (const std::length_error&) {
  }
  if (!done) return;
  timer_.stop();
  emit finished();
}

}  // namespace sorv
