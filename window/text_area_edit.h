// The text area (Text1): a plain text edit whose contents cross to the logic
// as code page 932 text with CR LF line breaks.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "window_ops.h"

namespace sorv {

class TextAreaEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextAreaEdit(QWidget* parent);

  // The contents as code page 932 bytes. Throws UnencodableCharacter.
  std::string cp932Text() const;

  // Replaces the contents with `text` (code page 932 bytes) in one step and
  // emits contentsChanged once, unless the contents were already the same.
  UndecodableBytes setCp932Text(std::string_view text);

 signals:
  // The contents changed, by the user or by setCp932Text.
  void contentsChanged();
};

}  // namespace sorv
