#include "text_view/composed_input.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include "codec/cp932_codec.h"
#include "shared/unencodable_character.h"

namespace sorv {
namespace {

bool hasCode(const QString& grapheme) {
  try {
    (void)encodeCp932(grapheme.toStdU16String(), RawBytes::Refuse);
    return true;
  } catch (const UnencodableCharacter&) {
    return false;
  }
}

}  // namespace

QString composedInput(const QString& text) {
  // Text already composed, as nearly all is, is found so in one pass and
  // handed back without a copy.
  if (text.normalized(QString::NormalizationForm_C) == text) return text;
  QString composed;
  composed.reserve(text.size());
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  for (qsizetype to = graphemes.toNextBoundary(); to > from; from = to, to = graphemes.toNextBoundary()) {
    const QStringView grapheme = QStringView(text).sliced(from, to - from);
    // One unit with no canonical decomposition composes to itself.
    if (grapheme.size() == 1 && grapheme.front().decompositionTag() != QChar::Canonical) {
      composed += grapheme;
      continue;
    }
    const QString asIs = grapheme.toString();
    const QString nfc = asIs.normalized(QString::NormalizationForm_C);
    composed += nfc == asIs || hasCode(asIs) ? asIs : nfc;
  }
  return composed;
}

}  // namespace sorv
