// The input method's part of the view: the text being composed (the
// preedit), where it stands and how it is drawn, the edits its events make
// and the answers to its questions about the text around the caret.
#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QVariant>
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "text_model/uncoded_characters.h"

class QInputMethodEvent;

namespace sorv {

class TextView;

class Composition {
 public:
  // Serves `view`, which forwards the input method's events and questions.
  explicit Composition(TextView& view) : view_(view) {}
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  // The layout position of the caret inside the preedit placed at unit
  // `preeditAt`; none while the input method hides it.
  std::optional<int> caretIn(int preeditAt) const;

  // An event of the input method: commits text, replaces text around the
  // caret, or changes the preedit.
  void take(QInputMethodEvent& event);
  // The answer to the input method's question `query`: about the caret and
  // the text around it from the view's text, any other as any widget answers.
  QVariant answer(Qt::InputMethodQuery query) const;
  // Ends composing where it began, as text: what the input method commits
  // when asked, or else the preedit as it stands, the input method then
  // told to start afresh. For a click or a key that moves the caret.
  void commit();
  // Tells the input method, while the view has the focus, that what
  // `queries` ask may have changed.
  void tell(Qt::InputMethodQueries queries = Qt::ImQueryAll) const;

 private:
  // The text the input method is told surrounds the caret: its line, or for
  // a long line the caret's piece and those either side of it; a kept byte
  // or a lone CR or LF is one unit U+FFFD.
  struct Surrounding {
    TextPoint start;
    TextPoint end;
    QString text;
    std::vector<TextPoint> places;  // one a unit (both of a pair the same), and the end
  };
  Surrounding surrounding() const;
  // The unit of `around` holding the place `pos`, not inside a surrogate pair.
  static int unitIn(const Surrounding& around, TextPoint pos);

  TextView& view_;
  QString preedit_;
  TextPoint at_;
  // The view's count of changes after composing erased the selection it
  // began over: the commit that follows it at once is the same step of the
  // history.
  std::optional<std::uint64_t> erasedForComposing_;
  int cursor_ = 0;  // the caret inside the preedit
  bool cursorShown_ = true;
  QList<QTextLayout::FormatRange> formats_;  // relative to the preedit
};

}  // namespace sorv
