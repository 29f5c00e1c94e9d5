#include "start/program_start.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "shared/save_record.h"
#include "shared/state_folder.h"
#include "start/end_signals.h"

namespace sorv {
namespace {

std::vector<std::string> argumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Why no display can be opened, judged before Qt tries: neither an X nor a
// Wayland display is named, and no platform was chosen (the offscreen one of
// the tests, for one, needs no display).
std::optional<QString> missingDisplay(int argc, char** argv) {
  if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return std::nullopt;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return std::nullopt;
    }
  }
  return QStringLiteral("no graphical display (DISPLAY or WAYLAND_DISPLAY) is available");
}

// Installed while the application object is built: a named display that
// cannot be opened ends in qFatal there, which would abort with a core dump
// after a paragraph about reinstalling the program. Other messages are
// printed as Qt prints them.
void reportUnopenedDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
    return;
  }
  const QString line = QCoreApplication::applicationName() +
                       QStringLiteral(": the graphical display could not be opened (DISPLAY=%1, "
                                      "WAYLAND_DISPLAY=%2)\n")
                           .arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
  std::fputs(qPrintable(line), stderr);
  std::fflush(stderr);
  // Nothing is open yet that an exit would save, and returning would abort.
  std::_Exit(kNoDisplayStatus);
}

int answer(const CommandLineRequest& request) {
  if (request.kind == CommandLineRequest::Kind::UsageError) {
    std::cerr << request.text.toStdString() << '\n';
    return kUsageErrorStatus;
  }
  std::cout << request.text.toStdString() << std::flush;
  return 0;
}

}  // namespace

int runProgram(int& argc, char** argv, const ProgramIdentity& program, const WindowProgram& run) {
  QCoreApplication::setApplicationName(program.name);
  QCoreApplication::setApplicationVersion(program.version);

  // --help and --version are decided on the raw arguments, so they need no
  // display; a core application, which opens none, names the program in the
  // usage line. Any other error waits until Qt has taken its own options.
  const CommandLineRequest early = readCommandLine(argumentsOf(argc, argv), program);
  if (early.kind == CommandLineRequest::Kind::Help || early.kind == CommandLineRequest::Kind::Version) {
    const QCoreApplication core(argc, argv);
    return answer(readCommandLine(argumentsOf(argc, argv), program));
  }

  if (const std::optional<QString> missing = missingDisplay(argc, argv)) {
    // A wrong command line says so first, with its own status, as it does
    // with a display: a script told "no display" would look for the fault in
    // the wrong place. Qt's own options cannot be told apart here, and
    // without a display they could not be used anyway.
    if (early.kind == CommandLineRequest::Kind::UsageError) {
      const QCoreApplication core(argc, argv);
      return answer(readCommandLine(argumentsOf(argc, argv), program));
    }
    std::cerr << program.name.toStdString() << ": " << missing->toStdString() << '\n';
    return kNoDisplayStatus;
  }

  // Before the application starts Qt's threads, so that none of them takes
  // a TERM in the middle of a save.
  holdEndSignals();
  const QtMessageHandler previous = qInstallMessageHandler(reportUnopenedDisplay);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  std::optional<EndSignals> endSignals;
  try {
    endSignals.emplace();
  } catch (const std::system_error& error) {
    // The program still runs, and the signals end it at once as they would
    // by default.
    releaseEndSignals();
    std::cerr << program.name.toStdString() << ": TERM, HUP and INT cannot be watched: " << error.what() << '\n';
  }

  // The application has taken its own options out of argv; what is left are
  // the bytes as given, which QCoreApplication::arguments() would decode.
  const CommandLineRequest request = readCommandLine(argumentsOf(argc, argv), program);
  if (request.kind != CommandLineRequest::Kind::Run) return answer(request);
  // A save that a KILL or a crash cut short left a temporary file or a file
  // half written in place; finish it before anything is loaded.
  for (const std::string& problem : finishInterruptedSaves(stateFolderPath())) {
    std::cerr << program.name.toStdString() << ": " << problem << '\n';
  }
  return run(app, request.file);
}

}  // namespace sorv
