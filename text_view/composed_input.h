// Text brought into the view composed, before it becomes code page 932
// bytes: other systems write kana decomposed (か followed by the combining
// voiced mark), which has no code, while its composed form (が) has one.
#pragma once

#include <QString>

namespace sorv {

// `text` with every grapheme that code page 932 cannot write as it stands in
// Unicode's composed form (NFC). A grapheme it can write is kept as it is:
// the Angstrom sign and the compatibility ideographs have codes of their own
// that their composed forms (U+00C5, the unified ideographs) do not share,
// so composing them would lose the character or make it another.
QString composedInput(const QString& text);

}  // namespace sorv
