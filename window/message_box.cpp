#include "window/message_box.h"

#include <QMessageBox>
#include <QString>

#include "window/qt_strings.h"
#include "window/file_name_text.h"

namespace sorv {

MessageButton showMessageBox(QWidget* parent, std::string_view text, MessageStyle style) {
  // A file name the message quotes may be in code page 932.
  QString shown = readableText(text);
  shown.replace(u'\r', u'\n');

  QMessageBox box(parent);
  box.setWindowTitle(fromUtf8(kMessageTitle));
  // File names are part of some messages; a name with "<" must not turn the
  // text into markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(shown);
  switch (style) {
    case MessageStyle::InformationOk:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageStyle::OkCancel:
      box.setIcon(QMessageBox::NoIcon);
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      break;
    case MessageStyle::OkCancelKeeping:
      box.setIcon(QMessageBox::NoIcon);
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Cancel);
      break;
    case MessageStyle::WarningOk:
      box.setIcon(QMessageBox::Warning);
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  return box.exec() == QMessageBox::Ok ? MessageButton::Ok : MessageButton::Cancel;
}

}  // namespace sorv
