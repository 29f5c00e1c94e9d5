/*
 * Picks an installed Japanese face to stand in for kFormFontFamily and builds fonts of that
 * family. japaneseFace tries the preferred faces in order, then any proportional Japanese face,
 * then the first Japanese face of all. installFormFontSubstitute maps the family to that face and
 * makes it the application's.
 */
#include "window/form_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace sorv {
namespace {

// Proportional Gothic faces that Debian and its neighbours package, best first.
const QStringList kPreferredFaces{
    QStringLiteral("IPAPGothic"),       QStringLiteral("IPAexGothic"),
    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
    QStringLiteral("TakaoPGothic"),
};

// Gives an empty QString when no family covers Japanese, as value(0) on an empty list returns a
// default-constructed string.
QString japaneseFace() {
  const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  for (const QString& face : kPreferredFaces) {
    if (japanese.contains(face)) return face;
  }
  for (const QString& face : japanese) {
    if (!QFontDatabase::isFixedPitch(face)) return face;
  }
  return japanese.value(0);
}

}  // namespace

QFont formFont(qreal pointSize) {
  QFont font(kFormFontFamily);
  font.setPointSizeF(pointSize);
  return font;
}

QString installFormFontSubstitute() {
  const QString face = japaneseFace();
  if (face.isEmpty()) return face;
  QFont::insertSubstitution(kFormFontFamily, face);
  QFont appFont = QGuiApplication::font();
  appFont.setFamilies({kFormFontFamily});
  QGuiApplication::setFont(appFont);
  return face;
}

}  // namespace sorv
