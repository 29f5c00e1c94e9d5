// Cuts the long lines of the text into pieces while the event loop has
// nothing else to do, a slice of a few milliseconds at a time, so that the
// first key far into a long line finds its cuts made instead of making them.
// The cuts are those the cache makes when asked, so nothing shown changes;
// a line asked for before its turn is cut then, as without it.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstddef>

#include "text_model/edited_text.h"
#include "text_view/layout_cache.h"

namespace sorv {

class IdleCutter : public QObject {
  Q_OBJECT

 public:
  // How long a slice cuts at most (but a piece), so that a key or a paint
  // waits no longer than that for it.
  static constexpr std::chrono::milliseconds kSlice{4};
  // Long lines cut at most after a restart, half of those the cache keeps,
  // so that the lines the user goes to are not forgotten for those it cut.
  static constexpr std::size_t kMostLines = LayoutCache::kMostCutLines / 2;

  IdleCutter(const EditedText& text, LayoutCache& cache);

  // Starts over from `line` to the text's end, then from its start: the text
  // was replaced, or an edit left lines to cut.
  void restart(std::size_t line = 0);
  void stop();
  bool running() const { return timer_.isActive(); }
  // One slice: cuts until `budget` has passed, a piece at least, and
  // returns true when nothing is left to cut.
  bool cutFor(std::chrono::nanoseconds budget);

 signals:
  // Every long line it was to cut is cut.
  void finished();

 private:
  void slice();

  const EditedText& text_;
  LayoutCache& cache_;
  QTimer timer_;
  std::size_t first_ = 0;   // where it started
  std::size_t line_ = 0;    // the line it is at
  bool wrapped_ = false;    // gone on from the text's start
  std::size_t linesCut_ = 0;
};

}  // namespace sorv
