#include "text_area_edit.h"

#include <QSignalBlocker>
#include <QTextDocument>

#include "form_font.h"
#include "qt_strings.h"
#include "text_area_text.h"

namespace sorv {

TextAreaEdit::TextAreaEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("Text1"));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFont(formFont(12));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  // textChanged comes once per edit and costs nothing per keystroke; it is
  // silenced while setCp932Text replaces the contents.
  connect(this, &QPlainTextEdit::textChanged, this, &TextAreaEdit::contentsChanged);
}

std::string TextAreaEdit::cp932Text() const {
  // The raw text keeps what toPlainText would alter (no-break spaces) and
  // marks line breaks as U+2029, which cp932FromTextArea writes as CR LF.
  const QString raw = document()->toRawText();
  return cp932FromTextArea(utf16Of(raw));
}

UndecodableBytes TextAreaEdit::setCp932Text(std::string_view text) {
  // Decoded straight into the string the document takes: a long text is
  // then written once, and the part of the storage that a two-byte character
  // leaves unused is never touched.
  QString contents(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  const DecodedSize decoded = textAreaFromCp932Into(
      text, {reinterpret_cast<char16_t*>(contents.data()), static_cast<std::size_t>(contents.size())});
  contents.truncate(static_cast<qsizetype>(decoded.size));

  // The document holds a paragraph separator where the text has a line feed,
  // and one more at its end; the length tells most replacements apart before
  // any text is compared.
  bool changed = document()->characterCount() != contents.size() + 1;
  if (!changed) {
    QString stored = contents;
    stored.replace(u'\n', QChar::ParagraphSeparator);
    changed = document()->toRawText() != stored;
  }
  {
    const QSignalBlocker quiet(this);
    setPlainText(contents);
  }
  if (changed) emit contentsChanged();
  return decoded.undecodable;
}

}  // namespace sorv
