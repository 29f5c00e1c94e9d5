// What both programs do to the application before they build their window.
#pragma once

#include <QApplication>
#include <QString>
#include <string>

namespace sorv {

// Installs the Japanese face for the form font, and Qt's own Japanese texts
// (dialog buttons such as "キャンセル") where they are installed, and names
// the desktop entry `desktopName`. A missing Japanese font is reported on
// standard error and the program runs on; without Qt's translations the
// buttons stay in English. Returns what the user is to be told once the
// window is up (UTF-8; the missing font), empty when nothing.
std::string prepareApplication(QApplication& app, const QString& desktopName);

}  // namespace sorv
