// What Copy and Cut hand the clipboard: a promise of the text, made into the
// form another program asks for only when it asks, so that copying a long
// text costs nothing until it is pasted.
#pragma once

#include <QMimeData>
#include <QString>
#include <memory>

#include "text_model/edited_text.h"
#include "text_model/text_document.h"

namespace sorv {

// Reads the document's own text while it stays as it was. Just before the
// document first changes, it takes the stretch's text for itself, so what
// was copied is what it gives, whatever is done to the document after.
class ClipboardPromise : public QMimeData, private TextWatcher {
 public:
  ClipboardPromise(TextDocument& document, TextPoint from, TextPoint to);
  ~ClipboardPromise() override;

  // Takes the copy now and stops watching `document`, if it watches it:
  // the document is about to go.
  void letGoOf(const TextDocument& document);

  // The text as a paste here takes it; throws std::bad_alloc when it does
  // not fit in memory, for the view to report.
  QString wholeText() const;

  bool hasFormat(const QString& mimeType) const override;
  QStringList formats() const override;

 protected:
  // text/plain only: UTF-8 bytes for a QByteArray (what the X11 clipboard
  // sends), the toolkit's string for QString (QMimeData::text()), each made
  // afresh for the request. Nothing when it does not fit in memory: the
  // request comes from the event loop, where nothing could report it.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  void aboutToChange(TextPoint from, TextPoint to) override;
  void changed(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) override;
  // Copies the stretch out of the document and stops watching it. A copy
  // that does not fit in memory leaves the promise empty rather than wrong.
  void keepOwnCopy();
  const EditedText* source() const;

  TextDocument* document_;  // none once the copy is taken
  std::unique_ptr<QString> own_;  // the text, once the document changed
  TextPoint from_;
  TextPoint to_;
};

}  // namespace sorv
