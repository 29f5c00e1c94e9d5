// The one font family of both programs' windows, and the installed face that
// stands in for it.
#pragma once

#include <QFont>
#include <QString>

namespace sorv {

// The family every caption and text asks for.
inline const QString kFormFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

// kFormFontFamily at `pointSize`.
QFont formFont(qreal pointSize);

// Maps kFormFontFamily to an installed Japanese proportional Gothic face
// (IPAPGothic where it exists) and gives the application that family, so
// menus, dialogs and message boxes use the same face. Needs a QGuiApplication.
// Returns the face chosen, empty when no font covers Japanese at all.
QString installFormFontSubstitute();

}  // namespace sorv
