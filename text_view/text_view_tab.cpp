// Tab types a tab, as in the text area, rather than leading out of the view:
// Qt offers Tab and Shift+Tab to focusNextPrevChild before the key reaches
// keyPressEvent, and moves the keyboard to the next control when it says yes.
#include "text_view/text_view.h"

namespace sorv {

bool TextView::focusNextPrevChild(bool) { return false; }

}  // namespace sorv
