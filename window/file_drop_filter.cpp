#include "window/file_drop_filter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace sorv {
namespace {

enum class Verdict { Open, Refuse, PassOn };

// What becomes of a drag offering `data`, as the class comment tells.
Verdict judge(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return Verdict::PassOn;
  const QList<QUrl> urls = data->urls();
  int local = 0;
  for (const QUrl& url : urls) local += url.isLocalFile() ? 1 : 0;
  if (local == 0) return Verdict::PassOn;
  return urls.size() == 1 ? Verdict::Open : Verdict::Refuse;
}

// The bytes of a local file's path. QUrl::toLocalFile() reads the percent
// escapes as UTF-8 and turns any other bytes into U+FFFD, which names another
// file; the escapes are the name's own bytes.
QByteArray pathBytesOf(const QUrl& url) {
  QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  // As toLocalFile() names a file on another host.
  if (!url.host().isEmpty()) path.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
  return path;
}

}  // namespace

FileDropFilter::FileDropFilter(QWidget* target) : QObject(target) { target->installEventFilter(this); }

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QObject::eventFilter(watched, event);
  }
  // QDragEnterEvent and QDragMoveEvent are drop events too.
  auto* drop = static_cast<QDropEvent*>(event);
  const Verdict verdict = judge(drop->mimeData());
  if (verdict == Verdict::PassOn) return false;

  // Only a copy: a move would have the source delete the file once read.
  if (verdict == Verdict::Refuse || !(drop->possibleActions() & Qt::CopyAction)) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) emit fileDropped(pathBytesOf(drop->mimeData()->urls().first()));
  return true;
}

}  // namespace sorv
