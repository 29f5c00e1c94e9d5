#include "text_area/work_progress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include "text_area/qt_strings.h"
#include "shared/work_cancelled.h"

namespace sorv {
namespace {

// How often the window may paint while the dialog shows: about one frame.
constexpr qint64 kEventsEveryMs = 16;

constexpr int kSteps = 1000;

}  // namespace

WorkProgress::WorkProgress(QWidget* window, const QString& title, Work work, const QString& fileName,
                           std::chrono::milliseconds quiet)
    : window_(window), title_(title), quietMs_(quiet.count()), eventsAt_(-kEventsEveryMs) {
  const QString name = QFileInfo(fileName).fileName();
  label_ = work == Work::Load ? QStringLiteral("「%1」を読み込んでいます…").arg(name)
                              : QStringLiteral("「%1」を保存しています…").arg(name);
  running_.start();
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::advance(qint64 done, qint64 total) {
  const qint64 elapsed = running_.elapsed();
  if (!dialog_) {
    if (elapsed < quietMs_) return;
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("キャンセル"), 0, kSteps, window_);
    dialog_->setObjectName(QStringLiteral("WorkProgress"));
    dialog_->setWindowTitle(title_);
    // Modal to the window, so that nothing is typed into a text that is
    // being replaced or written while the events run.
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->show();
  }
  if (elapsed - eventsAt_ >= kEventsEveryMs) {
    eventsAt_ = elapsed;
    dialog_->setValue(total > 0 ? static_cast<int>(done * kSteps / total) : 0);
    QCoreApplication::processEvents();
  }
  if (dialog_->wasCanceled()) throw WorkCancelled();
}

}  // namespace sorv
