// The editor's main window: its sizes and its menu.
#pragma once

#include <array>

#include "window/form_layout.h"

namespace sorv::editor {

inline constexpr std::array kEditorMenu{
    MenuEntry{"IDFILES", "ファイル", ""},
    MenuEntry{"IDNEW", "新規作成", "IDFILES"},
    MenuEntry{"IDTEXT", "テキストファイル", "IDFILES"},
    MenuEntry{"TSAVE", "保存", "IDTEXT"},
    MenuEntry{"TLOAD", "読込", "IDTEXT"},
    MenuEntry{"IDMQN", "暗号ファイル", "IDFILES"},
    MenuEntry{"MSAVE", "保存", "IDMQN"},
    MenuEntry{"MLOAD", "読込", "IDMQN"},
    MenuEntry{"IDKEY", "キーの変更", "IDFILES"},
    MenuEntry{"SEP", kSeparatorCaption, "IDFILES"},
    MenuEntry{"exit", "終了", "IDFILES", "Ctrl+E"},
    MenuEntry{"IDVER", "バージョン", ""},
};

// Client area 9735 × 6975 twips; the text area fills it.
inline constexpr FormLayout kEditorForm{649, 465, 649, 465, kEditorMenu};

}  // namespace sorv::editor
