// The main of the widget tests: one QApplication for every test, on the
// offscreen platform unless the caller chose another, with the fonts and
// translations the programs install.
#include <gtest/gtest.h>

#include <QApplication>

#include "start/application_setup.h"

int main(int argc, char* argv[]) {
  // Test discovery runs this program at build time, without the test's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  sorv::prepareApplication(app, QStringLiteral("sorv-window-test"));
  return RUN_ALL_TESTS();
}
