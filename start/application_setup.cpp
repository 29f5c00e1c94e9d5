#include "start/application_setup.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <iostream>

#include "window/form_font.h"

namespace sorv {

void prepareApplication(QApplication& app, const QString& desktopName) {
  app.setDesktopFileName(desktopName);
  if (installFormFontSubstitute().isEmpty()) {
    std::cerr << desktopName.toStdString()
              << ": 日本語のフォントが見つかりません。fonts-ipafont-gothic を入れてください。\n";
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
}

}  // namespace sorv
