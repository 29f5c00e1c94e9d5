// Which edit control the window's text area (Text1) is: the program's own
// text view when built with SORV_TEXT_VIEW, the plain text edit otherwise.
// Everything that names the text area's type takes it from here.
#pragma once

#ifdef SORV_TEXT_VIEW
#include "text_view/text_view.h"
#else
#include "text_area/text_area_edit.h"
#endif

namespace sorv {

#ifdef SORV_TEXT_VIEW
using TextArea = TextView;
#else
using TextArea = TextAreaEdit;
#endif

}  // namespace sorv
