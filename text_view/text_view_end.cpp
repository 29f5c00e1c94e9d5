/*
 * The view's end place: its text's byte count, with uncoded zero.
 */
#include "text_view/text_view.h"

namespace sorv {

TextPoint TextView::textEnd() const { return {text_.size(), 0}; }

}  // namespace sorv
