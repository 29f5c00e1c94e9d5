// Files dropped on the text area: one local file is opened rather than its
// address being typed into the text.
#pragma once

#include <QObject>
#include <QByteArray>

class QWidget;

namespace sorv {

// Watches the drags over one widget (the text area's viewport, where the edit
// control takes its drops) ahead of the widget itself:
// - exactly one local file: accepted as a copy, and fileDropped on the drop;
// - several files, or local files among other addresses: refused, since the
//   window holds one text and typing their addresses would surprise as much
//   as opening one of them at random;
// - anything else, text or remote addresses alone: left to the widget, which
//   inserts the text as it always did. Nothing is fetched from a network.
class FileDropFilter : public QObject {
  Q_OBJECT

 public:
  // Installs itself on `target`, which owns it.
  explicit FileDropFilter(QWidget* target);

 signals:
  // A file was dropped: its absolute path, in the file system's bytes.
  void fileDropped(const QByteArray& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace sorv
