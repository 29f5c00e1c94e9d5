// The progress of a long load or save of the text area.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <memory>

class QProgressDialog;
class QWidget;

namespace sorv {

class WorkProgress {
 public:
  enum class Work { Load, Save };

  // Work on the file named `fileName` over `window`, in a dialog titled
  // `title`. Nothing shows until the work has run for `quiet`: most loads and
  // saves end sooner.
  WorkProgress(QWidget* window, const QString& title, Work work, const QString& fileName,
               std::chrono::milliseconds quiet = std::chrono::milliseconds(500));
  ~WorkProgress();
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // `done` of `total` are done. Once the work has run long, shows a dialog
  // modal to the window with the file's name, how far the work has got and a
  // button that cancels it, and lets the window paint. Throws WorkCancelled
  // once the user has cancelled.
  void advance(qint64 done, qint64 total);

 private:
  QWidget* window_;
  QString title_;
  QString label_;
  qint64 quietMs_;
  QElapsedTimer running_;
  qint64 eventsAt_;  // ms into the work when events were last handled
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace sorv
