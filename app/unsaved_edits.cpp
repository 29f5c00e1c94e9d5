/*
 * Asks before unsaved edits are dropped, and asks nothing when there are none.
 */
#include "app/unsaved_edits.h"

namespace sorv {

bool mayDropEdits(bool unsaved, WindowOps& window) {
  return !unsaved || window.showMessage(kUnsavedEditsQuestion, MessageStyle::OkCancelDefaultCancel) == MessageButton::Ok;
}

}  // namespace sorv
