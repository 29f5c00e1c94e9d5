// The window's one file dialog (CommonDialog1), shared by every file command.
#pragma once

#include <QPointer>
#include <QStringList>
#include <string>
#include <string_view>

class QFileDialog;
class QWidget;

namespace sorv {

class FileDialog {
 public:
  explicit FileDialog(QWidget* parent) : parent_(parent) {}

  // See nameFiltersFromFilter; the first filter is selected when shown.
  void setFilter(std::string_view filter);

  // Where the next run starts, for that run only: in `folder` with `name`
  // filled in, both the file system's bytes. The name shows as readableText
  // shows it; kept as shown, it comes back as these bytes, which Qt's
  // reading of a name that is not UTF-8 would not give.
  void setStart(std::string_view folder, std::string_view name);

  // Each runs the dialog modally and keeps the chosen name. Open asks for an
  // existing file; save asks before replacing one.
  void showOpen();
  void showSave();

  // The chosen file as an absolute path in the file system's bytes; empty
  // when the dialog was cancelled.
  const std::string& fileName() const { return fileName_; }

 private:
  void run(bool save);

  QWidget* parent_;
  // Kept between commands, so the dialog opens where the last one was left.
  QPointer<QFileDialog> dialog_;
  QStringList nameFilters_;
  std::string fileName_;
  std::string startFolder_;
  std::string startName_;
};

}  // namespace sorv
