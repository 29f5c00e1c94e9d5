// What assistive technology reads and edits of the text area.
#pragma once

namespace sorv {

// Has Qt ask the text area's own interface for assistive technology. Its
// edits go the way a paste goes, so that text brought in that way never holds
// a stand-in of a byte: the edit control's interface writes through a cursor
// of its own, past everything the text area does to what the user brings in.
// Offsets are positions of the document, as in the events the edit control
// sends about the caret and the text, so a break between a block and the one
// continuing its line reads as a line break there too.
void installTextAreaAccessibility();

}  // namespace sorv
