// What each command line asks of a program, read before any window exists.
#include "start/command_line.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>

namespace {

using sorv::CommandLineRequest;
using Kind = CommandLineRequest::Kind;

// The name, version and two help texts that readCommandLine uses in its help and version answers.
const sorv::ProgramIdentity kProgram{QStringLiteral("sorvane"), QStringLiteral("9.8.7"),
                                     QStringLiteral("Edits text."), QStringLiteral("The file to open.")};

// A relative name is expected back as an absolute path in the current folder, in local 8-bit bytes
// from encodeName; rows with ".." pass the name already resolved.
std::string inWorkingFolder(const char* name) {
  return QFile::encodeName(QDir::current().absoluteFilePath(QString::fromUtf8(name))).toStdString();
}

TEST(CommandLine, EachLineAsksForWhatItSays) {
  // An empty expected file means none, as for help, version and usage errors; an empty argument
  // counts as a usage error.
  const struct {
    QStringList arguments;  // after the program's name
    Kind kind;
    std::string file;
  } cases[] = {
      {{}, Kind::Run, ""},
      {{QStringLiteral("/tmp/a.mqd")}, Kind::Run, "/tmp/a.mqd"},
      {{QStringLiteral("メモ.txt")}, Kind::Run, inWorkingFolder("メモ.txt")},
      {{QStringLiteral("sub/../b.MQD")}, Kind::Run, inWorkingFolder("b.MQD")},
      // After "--" a name that looks like an option is a file.
      {{QStringLiteral("--"), QStringLiteral("-h")}, Kind::Run, inWorkingFolder("-h")},
      {{QStringLiteral("-h")}, Kind::Help, ""},
      {{QStringLiteral("--help")}, Kind::Help, ""},
      {{QStringLiteral("-v")}, Kind::Version, ""},
      {{QStringLiteral("--version")}, Kind::Version, ""},
      // Asking for help is answered whatever else is on the line.
      {{QStringLiteral("--bogus"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--help")},
       Kind::Help, ""},
      {{QStringLiteral("--bogus")}, Kind::UsageError, ""},
      {{QStringLiteral("a.txt"), QStringLiteral("b.txt")}, Kind::UsageError, ""},
      {{QString()}, Kind::UsageError, ""},
  };
  for (const auto& c : cases) {
    // The joined line only labels failures.
    const std::string line = c.arguments.join(u' ').toStdString();
    const CommandLineRequest request =
        sorv::readCommandLine(QStringList{QStringLiteral("sorvane")} + c.arguments, kProgram);
    EXPECT_EQ(request.kind, c.kind) << line;
    EXPECT_EQ(request.file, c.file) << line;
  }
}

TEST(CommandLine, TextsNameTheProgramAndWhatWentWrong) {
  const auto text = [](QStringList arguments) {
    return sorv::readCommandLine(QStringList{QStringLiteral("sorvane")} + arguments, kProgram).text;
  };
  // The version answer is the program's name and version on one line.
  EXPECT_EQ(text({QStringLiteral("--version")}), QStringLiteral("sorvane 9.8.7\n"));

  const QString help = text({QStringLiteral("--help")});
  // The help must carry the usage with its optional file, both of kProgram's texts, and the
  // version option.
  for (const QString& part : {QStringLiteral("[FILE]"), QStringLiteral("Edits text."),
                              QStringLiteral("The file to open."), QStringLiteral("--version")}) {
    EXPECT_TRUE(help.contains(part)) << part.toStdString() << " missing from:\n" << help.toStdString();
  }

  // One line each, beginning with the program's name.
  for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus")},
                                   QStringList{QStringLiteral("a"), QStringLiteral("b")}}) {
    const QString error = text(wrong);
    // Each error must start with the program's name and a colon and contain no line break.
    EXPECT_TRUE(error.startsWith(QStringLiteral("sorvane: "))) << error.toStdString();
    EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
  }
  // The unknown option is named in its error.
  EXPECT_TRUE(text({QStringLiteral("--bogus")}).contains(QStringLiteral("bogus")));
}

}  // namespace
