// The view's events when memory runs out: Qt has no way to carry an exception
// through its event loop, and an allocation that fails while a key, a click
// or a drop is handled would otherwise end the program with the user's text.
#include <QEvent>
#include <new>
#include <stdexcept>

#include "text_view/text_view.h"

namespace sorv {
namespace {

// Runs the handling of one event; a failed allocation ends it as handled.
template <class Handle>
bool guarded(TextView& view, Handle&& handle) {
  try {
    return handle();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // What a container throws for a size beyond any it can hold.
  }
  // Queued, so that the report is shown after this event's handling has
  // unwound and freed what it took.
  QMetaObject::invokeMethod(&view, &TextView::memoryExhausted, Qt::QueuedConnection);
  return true;
}

}  // namespace

bool TextView::event(QEvent* event) {
  return guarded(*this, [&] { return QAbstractScrollArea::event(event); });
}

bool TextView::viewportEvent(QEvent* event) {
  return guarded(*this, [&] { return QAbstractScrollArea::viewportEvent(event); });
}

}  // namespace sorv
