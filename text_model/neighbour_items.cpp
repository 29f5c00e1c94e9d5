#include "text_model/neighbour_items.h"

#include <string>

#include "shared/char_code.h"

namespace sorv {

bool keepsNeighbourItems(std::string_view before, std::string_view inserted, std::string_view after) {
  std::string joined;
  joined.reserve(before.size() + inserted.size() + after.size());
  joined.append(before).append(inserted).append(after);
  // The bytes before `before` and after `after` are untouched and end and
  // start items, so reading the joined bytes alone tells what changed.
  const std::size_t firstEnd = before.size();
  const std::size_t lastStart = before.size() + inserted.size();
  bool firstKept = false;
  bool lastKept = false;
  for (std::size_t pos = 0;;) {
    firstKept = firstKept || pos == firstEnd;
    lastKept = lastKept || pos == lastStart;
    if (pos >= joined.size()) break;
    const bool crLf = joined[pos] == '\r' && pos + 1 < joined.size() && joined[pos + 1] == '\n';
    pos += crLf ? 2 : characterLength(joined, pos);
  }
  return firstKept && lastKept;
}

}  // namespace sorv
