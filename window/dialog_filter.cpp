/*
 * Turns a description|patterns filter string into QFileDialog name filters, taking the parts two
 * at a time.
 */
#include "window/dialog_filter.h"

#include <QString>

#include "window/qt_strings.h"

namespace sorv {

QStringList nameFiltersFromFilter(std::string_view filter) {
  const QStringList parts = fromUtf8(filter).split(u'|');
  QStringList nameFilters;
  // Stepping by two while i + 1 fits drops a trailing description; "Text|*.txt; *.log" gives "Text
  // (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';')) {
      if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
    }
    if (patterns.isEmpty()) continue;
    nameFilters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return nameFilters;
}

}  // namespace sorv
