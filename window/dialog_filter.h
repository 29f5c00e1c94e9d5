// Filter strings of the file dialog in the form QFileDialog takes them.
#pragma once

#include <QStringList>
#include <string_view>

namespace sorv {

// The name filters for `filter` (UTF-8), "description|patterns|description|
// patterns", several patterns in one part separated by ";": one entry
// "description (pattern pattern)" per pair. Qt reads the patterns from the
// last parentheses, so a description may hold parentheses of its own. Blanks
// around patterns are dropped; a pair without any pattern and a description
// left without its pattern part are left out.
QStringList nameFiltersFromFilter(std::string_view filter);

}  // namespace sorv
