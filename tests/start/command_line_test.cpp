// What each command line asks of a program, read before any window exists.
#include "start/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace {

using sorv::CommandLineRequest;
using Kind = CommandLineRequest::Kind;

const sorv::ProgramIdentity kProgram{QStringLiteral("sorvane"), QStringLiteral("9.8.7"),
                                     QStringLiteral("Edits text."), QStringLiteral("The file to open.")};

// Reads `arguments` as the program gets them: UTF-8 bytes.
CommandLineRequest read(const QStringList& arguments) {
  std::vector<std::string> bytes;
  for (const QString& argument : arguments) bytes.push_back(argument.toStdString());
  return sorv::readCommandLine(bytes, kProgram);
}

std::string inWorkingFolder(const char* name) {
  return QFile::encodeName(QDir::current().absoluteFilePath(QString::fromUtf8(name))).toStdString();
}

TEST(CommandLine, EachLineAsksForWhatItSays) {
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
    const std::string line = c.arguments.join(u' ').toStdString();
    const CommandLineRequest request = read(QStringList{QStringLiteral("sorvane")} + c.arguments);
    EXPECT_EQ(request.kind, c.kind) << line;
    EXPECT_EQ(request.file, c.file) << line;
  }
}

TEST(CommandLine, TextsNameTheProgramAndWhatWentWrong) {
  const auto text = [](QStringList arguments) {
    return read(QStringList{QStringLiteral("sorvane")} + arguments).text;
  };
  EXPECT_EQ(text({QStringLiteral("--version")}), QStringLiteral("sorvane 9.8.7\n"));

  const QString help = text({QStringLiteral("--help")});
  for (const QString& part : {QStringLiteral("[FILE]"), QStringLiteral("Edits text."),
                              QStringLiteral("The file to open."), QStringLiteral("--version")}) {
    EXPECT_TRUE(help.contains(part)) << part.toStdString() << " missing from:\n" << help.toStdString();
  }

  // One line each, beginning with the program's name.
  for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus")},
                                   QStringList{QStringLiteral("a"), QStringLiteral("b")}}) {
    const QString error = text(wrong);
    EXPECT_TRUE(error.startsWith(QStringLiteral("sorvane: "))) << error.toStdString();
    EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
  }
  EXPECT_TRUE(text({QStringLiteral("--bogus")}).contains(QStringLiteral("bogus")));
}

// A name in code page 932 (テスト) is opened by its bytes, in a working folder
// whose own name is in code page 932 (フォルダ) too.
TEST(CommandLine, AFileNameKeepsItsBytes) {
  sorv::testkit::ScratchFolder folder;
  const std::string working = folder.file("\x83\x74\x83\x48\x83\x8B\x83\x5F");
  ASSERT_EQ(::mkdir(working.c_str(), 0700), 0);
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(::chdir(working.c_str()), 0);
  const std::string name = "x\x83\x65\x83\x58\x83\x67.txt";
  const CommandLineRequest relative = sorv::readCommandLine({"sorvane", name}, kProgram);
  const CommandLineRequest absolute = sorv::readCommandLine({"sorvane", "--", working + "/./" + name}, kProgram);
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_EQ(relative.kind, Kind::Run);
  EXPECT_EQ(relative.file, working + "/" + name);
  EXPECT_EQ(absolute.file, working + "/" + name);
}

}  // namespace
