// The question asked before edits that were never saved are replaced or dropped.
#pragma once

#include <string_view>

#include "shared/window_ops.h"

namespace sorv {

inline constexpr std::string_view kUnsavedEditsQuestion{
    "内容が変更されています。\r保存していない変更は失われます。続けますか？"};

// Whether the text's edits may be given up: at once when `unsaved` is false,
// otherwise only when the user answers the question with OK. Cancel is the
// question's default, so a Return typed on as the box opens keeps the edits.
bool mayDropEdits(bool unsaved, WindowOps& window);

}  // namespace sorv
