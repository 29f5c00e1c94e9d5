#include "start/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

namespace sorv {

CommandLineRequest readCommandLine(const QStringList& arguments, const ProgramIdentity& program) {
  QCommandLineParser parser;
  parser.setApplicationDescription(program.description);
  // Our own options rather than addHelpOption(): its --help-all would list
  // Qt's options, which only the window's application object understands.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Print this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Print the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("FILE"), program.fileHelp, QStringLiteral("[FILE]"));

  const bool parsed = parser.parse(arguments);
  CommandLineRequest request;
  if (parser.isSet(help)) {
    request.kind = CommandLineRequest::Kind::Help;
    request.text = parser.helpText();
    return request;
  }
  if (parser.isSet(version)) {
    request.kind = CommandLineRequest::Kind::Version;
    request.text = program.name + u' ' + program.version + u'\n';
    return request;
  }

  const QString tryHelp = QStringLiteral(" (see %1 --help)").arg(program.name);
  const QStringList files = parser.positionalArguments();
  if (!parsed) {
    request.kind = CommandLineRequest::Kind::UsageError;
    request.text = program.name + QStringLiteral(": ") + parser.errorText() + tryHelp;
  } else if (files.size() > 1) {
    request.kind = CommandLineRequest::Kind::UsageError;
    request.text = program.name + QStringLiteral(": only one file can be opened at a time") + tryHelp;
  } else if (files.size() == 1 && files.first().isEmpty()) {
    request.kind = CommandLineRequest::Kind::UsageError;
    request.text = program.name + QStringLiteral(": the file name is empty") + tryHelp;
  } else if (files.size() == 1) {
    // The same form of name the file dialog gives.
    request.file = QFile::encodeName(QFileInfo(files.first()).absoluteFilePath()).toStdString();
  }
  return request;
}

}  // namespace sorv
