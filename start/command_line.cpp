#include "start/command_line.h"

#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <climits>

#include "window/file_name_text.h"

namespace sorv {
namespace {

// `path` made absolute against the working folder and cleaned as QDir
// cleans a path, by its bytes.
std::string absolutePath(const std::string& path) {
  std::string whole = path;
  if (path.empty() || path.front() != '/') {
    char folder[PATH_MAX];
    // A working folder that is gone leaves the name as given, for the load
    // to report.
    if (::getcwd(folder, sizeof folder) == nullptr) return path;
    whole = std::string(folder) + "/" + path;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  return clean.empty() ? "/" : clean;
}

}  // namespace

CommandLineRequest readCommandLine(const std::vector<std::string>& byteArguments, const ProgramIdentity& program) {
  QStringList arguments;
  for (const std::string& argument : byteArguments) arguments << fileNameString(argument);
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
    request.file = absolutePath(fileNameBytes(files.first()));
  }
  return request;
}

}  // namespace sorv
