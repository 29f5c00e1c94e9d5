// The reader's main window: its sizes and its menu.
#pragma once

#include <array>

#include "window/form_layout.h"

namespace sorv::reader {

inline constexpr std::array kReaderMenu{
    MenuEntry{"IDFILES", "ファイル", ""},
    MenuEntry{"IDSAVE", "テキストファイル保存", "IDFILES"},
    MenuEntry{"IDLOAD", "暗号ファイル読込", "IDFILES"},
    MenuEntry{"IDKEY", "キーの変更", "IDFILES"},
    MenuEntry{"SEP", kSeparatorCaption, "IDFILES"},
    MenuEntry{"exit", "終了", "IDFILES", "Ctrl+E"},
};

// Client area 9510 × 6975 twips; the text area starts one pixel narrower
// (9495 twips) until Form_Resize fits it to the client area.
inline constexpr FormLayout kReaderForm{634, 465, 633, 465, kReaderMenu};

}  // namespace sorv::reader
