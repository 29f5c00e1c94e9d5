// The end of a long load or save that the user cancelled.
#pragma once

#include <exception>

namespace sorv {

// Raised when the user cancelled a long load or save while it ran: nothing
// has changed, and there is nothing to report.
class WorkCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the user cancelled the work"; }
};

}  // namespace sorv
