// What the own text view does not do yet. The edit model test leaves such
// steps out on the view (on both sides: neither the view nor the model takes
// them) and says how many it left out; an entry goes from kUnsupported when
// the work named beside it is merged, and the test then holds the view to it.
#pragma once

#include <cstdint>
#include <optional>

#include "text_area_driver.h"

namespace sorv::model {

enum class NotYet : std::uint8_t {
  // Ctrl+C, Ctrl+X, Ctrl+V, and a paste (which is Ctrl+V on the view).
  Clipboard,
  // Ctrl+Z, Ctrl+Y and undo().
  UndoRedo,
  // Editable text through QAccessible.
  Accessibility,
  // Text bringing a character code page 932 has no code for, which the text
  // must keep until a save refuses it.
  UncodedCharacters,
};

struct Unsupported {
  NotYet what;
  const char* name;
  const char* until;  // what the view must do before the entry goes
};

inline constexpr Unsupported kUnsupported[] = {
    {NotYet::UncodedCharacters, "characters without a code",
     "agree with the model where an undo meets them (seed 139, step 148: typed before a character, not after)"},
};

bool unsupportedByView(NotYet what);

// The first unsupported thing `step` asks of the view, as the runner's model
// stands before it runs.
std::optional<NotYet> notYetOnView(const Step& step, ScriptRunner& runner);

const char* nameOf(NotYet what);

}  // namespace sorv::model
