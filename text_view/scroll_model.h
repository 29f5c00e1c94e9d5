// The vertical scrolling of the view, in rows: between places of the text and
// the values of a scroll bar, and the top of the last page, past which the
// view does not scroll. It asks the layout cache for rows and knows no widget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "text_model/edited_text.h"
#include "text_view/layout_cache.h"

namespace sorv {

class ScrollModel {
 public:
  ScrollModel(const EditedText& text, LayoutCache& layouts) : text_(text), layouts_(layouts) {}

  // The viewport: rows it shows, and half-width characters across a row.
  void setViewport(std::size_t rowsVisible, std::size_t bytesPerRow);
  std::size_t rowsVisible() const { return rowsVisible_; }
  // Rows a page moves: those on screen but one, kept in sight.
  int pageRows() const;

  // After the text or the layouts changed: finds the range afresh. The top of
  // the last page is found by laying out the rows that end the text, unless
  // that means cutting a long line not yet cut to its end; then the range is
  // estimated and the last page found when it is asked for.
  void update();
  // The scroll bar's range is [0, maximum()].
  int maximum() const { return maximum_; }
  // An estimate found without laying anything out: every line a row, and one
  // more for every row's worth of text before `pos` (a character without a
  // code counted as two bytes, being full width as a rule). It grows with
  // `pos`, so every place has a value and every value a place.
  std::uint64_t rowsBefore(TextPoint pos) const;
  // The value of the row starting at `pos`: the maximum on the last page.
  int valueOf(TextPoint pos);
  // The row start shown at the top for a value, at most the last page's top;
  // every part of the text has a value that shows it.
  TextPoint placeAt(int value);
  // `pos` moved back to the last page's top if it lies below it.
  TextPoint clampTop(TextPoint pos);
  // Where the top row starts with the last row at the bottom.
  TextPoint lastPageTop();

 private:
  TextPoint textEnd() const;
  // Whether `pos` lies above the last page's top, found where it can by
  // counting the lines and pieces after it (each at least a row).
  bool beforeLastPage(TextPoint pos);
  // Whether the last page can be found from the pieces found already.
  bool lastPageFound() const;
  std::uint64_t scale() const;

  const EditedText& text_;
  LayoutCache& layouts_;
  std::size_t rowsVisible_ = 1;
  std::size_t bytesPerRow_ = 1;
  std::optional<TextPoint> lastPageTop_;
  int maximum_ = 0;
};

}  // namespace sorv
