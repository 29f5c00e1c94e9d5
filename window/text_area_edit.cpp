#include "text_area_edit.h"

#include <algorithm>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextDocument>

#include "form_font.h"
#include "qt_strings.h"
#include "raw_byte_highlighter.h"
#include "text_area_text.h"

namespace sorv {
namespace {

// `text` with every stand-in of a byte replaced by U+FFFD.
QString withoutStandIns(QString text) {
  for (QChar& unit : text) {
    if (isRawByteStandIn(unit.unicode())) unit = QChar::ReplacementCharacter;
  }
  return text;
}

bool holdsStandIn(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar unit) { return isRawByteStandIn(unit.unicode()); });
}

}  // namespace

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
  // Taken off before the new text comes in, so its marks are cleared from the
  // old text rather than looked for in the new; put on after it, so the new
  // text is marked in one pass.
  if (decoded.undecodable.count == 0) {
    delete rawBytes_;
    rawBytes_ = nullptr;
  }
  {
    const QSignalBlocker quiet(this);
    setPlainText(contents);
  }
  if (decoded.undecodable.count > 0 && rawBytes_ == nullptr) {
    rawBytes_ = new RawByteHighlighter(this);
    rawBytes_->setDocument(document());
  }
  if (changed) emit contentsChanged();
  return decoded.undecodable;
}

void TextAreaEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText() || !holdsStandIn(source->text())) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QMimeData plain;
  plain.setText(withoutStandIns(source->text()));
  QPlainTextEdit::insertFromMimeData(&plain);
}

QMimeData* TextAreaEdit::createMimeDataFromSelection() const {
  QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
  if (data->hasText() && holdsStandIn(data->text())) data->setText(withoutStandIns(data->text()));
  return data;
}

void TextAreaEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!holdsStandIn(event->commitString())) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent cleaned(event->preeditString(), event->attributes());
  cleaned.setCommitString(withoutStandIns(event->commitString()), event->replacementStart(),
                          event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cleaned);
}

void TextAreaEdit::keyPressEvent(QKeyEvent* event) {
  if (!holdsStandIn(event->text())) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent cleaned(event->type(), event->key(), event->modifiers(), withoutStandIns(event->text()),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
  QPlainTextEdit::keyPressEvent(&cleaned);
}

}  // namespace sorv
