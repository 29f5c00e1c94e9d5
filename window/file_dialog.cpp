#include "window/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "window/dialog_filter.h"
#include "window/file_name_text.h"

namespace sorv {

void FileDialog::setFilter(std::string_view filter) {
  nameFilters_ = nameFiltersFromFilter(filter);
}

void FileDialog::showOpen() { run(false); }

void FileDialog::showSave() { run(true); }

void FileDialog::run(bool save) {
  if (!dialog_) {
    dialog_ = new QFileDialog(parent_);
    dialog_->setObjectName(QStringLiteral("CommonDialog1"));
    // The descriptions already name their patterns, as "(*.txt)"; showing
    // Qt's own list of patterns after them would say it twice.
    dialog_->setOption(QFileDialog::HideNameFilterDetails);
  }
  dialog_->setWindowTitle(save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"));
  dialog_->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog_->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog_->setNameFilters(nameFilters_);
  if (!nameFilters_.isEmpty()) dialog_->selectNameFilter(nameFilters_.first());
  dialog_->selectFile(QString());

  fileName_.clear();
  if (dialog_->exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog_->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  fileName_ = fileNameBytes(QFileInfo(chosen.first()).absoluteFilePath());
}

}  // namespace sorv
