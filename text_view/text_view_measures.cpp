// The view's text counted in lines and items, for the tests and benchmarks
// that place the caret by them.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "text_model/item_reader.h"
#include "text_view/text_view.h"

namespace sorv {

int TextView::lineCount() const { return static_cast<int>(text().lineCount()); }

int TextView::characterCount() const {
  int items = 0;
  for (ItemReader reader(text_, {}); reader.next();) ++items;
  return items;
}

void TextView::placeCaretAtLineEnd(int line) {
  const auto last = text().lineCount() - 1;
  placeCaret(text().lineEnd(std::min(static_cast<std::size_t>(std::max(line, 0)), last)));
}

void TextView::placeCaretBefore(int index) {
  ItemReader reader(text_, {});
  for (int before = 0; before < index && reader.next(); ++before) {
  }
  moveCaret(reader.position(), false);
}

}  // namespace sorv
