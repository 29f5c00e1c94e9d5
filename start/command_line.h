// The command line both programs take: --help, --version and one optional
// file to open.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace sorv {

// What a program says of itself on its command line.
struct ProgramIdentity {
  QString name;         // the binary's name; it begins every line printed
  QString version;
  QString description;  // the first lines of --help
  QString fileHelp;     // what the file argument does, for --help
};

// What a command line asks for.
struct CommandLineRequest {
  enum class Kind {
    Run,         // open the window, with `file` when one was named
    Help,        // print `text` on standard output and end
    Version,     // the same
    UsageError,  // print `text` on standard error and end with kUsageErrorStatus
  };
  Kind kind = Kind::Run;
  // The named file as an absolute path in the file system's bytes; empty when
  // none was named.
  std::string file;
  QString text;
};

// Exit status of a command line that cannot be run, as most tools give it.
inline constexpr int kUsageErrorStatus = 2;

// Reads `arguments`, the program's own name first, as the bytes the program
// was given. --help and --version win over anything else on the line, an
// unknown option included; a relative file name is made absolute against the
// working folder. The file's name keeps its bytes, whatever their encoding,
// and so does the working folder's. The usage line of --help names the
// program as the running application was started, when there is one.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments, const ProgramIdentity& program);

}  // namespace sorv
