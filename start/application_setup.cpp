#include "start/application_setup.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <iostream>

#include "window/form_font.h"

namespace sorv {

std::string prepareApplication(QApplication& app, const QString& desktopName) {
  app.setDesktopFileName(desktopName);
  std::string notice;
  if (installFormFontSubstitute().isEmpty()) {
    std::cerr << desktopName.toStdString()
              << ": 日本語のフォントが見つかりません。fonts-ipafont-gothic を入れてください。\n";
    // Standard error is seldom seen from a desktop menu: the window says it too.
    notice = "日本語のフォントが見つかりません。日本語の文字が正しく表示されないことがあります。\r"
             "fonts-ipafont-gothic を入れてください。";
  }
  // The captions are Japanese whatever the user's locale, so Qt's own
  // buttons and dialog texts follow them rather than the locale.
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
  return notice;
}

}  // namespace sorv
