// What assistive technology reads and edits of the own text view.
#pragma once

namespace sorv {

// Has Qt ask the view's own interface for assistive technology. Offsets are
// UTF-16 units of the text as TextView::textBetween gives it: a line break is
// one unit "\n", a kept byte or a lone CR or LF one U+FFFD. They are counted
// only once assistive technology asks, and kept in step with edits only
// while it is active. Its edits go through TextView::writeText, as a paste
// goes: one step of the undo history each.
void installTextViewAccessibility();

}  // namespace sorv
