#include "window/file_dialog.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "window/dialog_filter.h"
#include "window/file_name_text.h"

namespace sorv {

void FileDialog::setFilter(std::string_view filter) {
  nameFilters_ = nameFiltersFromFilter(filter);
}

void FileDialog::setStart(std::string_view folder, std::string_view name) {
  startFolder_ = folder;
  startName_ = name;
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
  const std::string folder = std::exchange(startFolder_, {});
  const std::string name = std::exchange(startName_, {});
  if (!folder.empty()) dialog_->setDirectory(fileNameString(folder));
  const QString shownName = name.empty() ? QString() : readableText(name);
  dialog_->selectFile(shownName);
  // What the dialog gives back for the name as it was filled in.
  // Measured against the folder asked for: where the dialog could not enter
  // it (a folder named in code page 932, say), it shows another, and a name
  // kept there is Qt's.
  const QString kept = folder.empty() || name.empty()
                           ? QString()
                           : QFileInfo(QDir(fileNameString(folder)), shownName).absoluteFilePath();

  fileName_.clear();
  if (dialog_->exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog_->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const QString path = QFileInfo(chosen.first()).absoluteFilePath();
  if (!kept.isEmpty() && path == kept) {
    fileName_ = folder.ends_with('/') ? folder + name : folder + "/" + name;
  } else {
    fileName_ = fileNameBytes(path);
  }
}

}  // namespace sorv
