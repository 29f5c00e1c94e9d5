/*
 * Checks how the default key is read from a settings file: readDefaultKey gives the key, a
 * complaint when it falls back, and one note for each line read otherwise than it stands, while
 * startupDefaultKey finds the file under XDG_CONFIG_HOME and prints complaints on standard error.
 * Each table row runs in a fresh scratch folder, and the folder's listing and the file's bytes are
 * compared before and after, to show that reading writes nothing. The permission case runs in a
 * child process without root, so that the missing read permission is really enforced.
 */
#include "start/default_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace {

using sorv::testkit::ScratchFolder;

// One table row: the file's bytes or none, the key expected and part of the complaint expected.
struct SettingCase {
  const char* what;
  std::optional<std::string> file;  // the settings file's bytes; none for no file
  QString key;
  QString because;  // part of the complaint; empty for none
};

// Rows with a usable setting expect it as the key and no complaint; every other row expects the
// fallback key. The ten- and eleven-character rows sit on either side of the length limit, and the
// last row passes 64 KiB by its comment line alone.
const SettingCase kCases[] = {
    {"no settings file", std::nullopt, QStringLiteral("quillbex"), {}},
    {"a good key", "defaultKey=abc123\n", QStringLiteral("abc123"), {}},
    {"ten characters", "defaultKey=abcdefghij\n", QStringLiteral("abcdefghij"), {}},
    {"a comma, which QSettings reads as a list", "defaultKey=ab,c\n", QStringLiteral("ab,c"), {}},
    {"a file without the setting", "other=1\n", QStringLiteral("quillbex"), {}},
    {"eleven characters", "defaultKey=abcdefghijk\n", QStringLiteral("quillbex"),
     QStringLiteral("「abcdefghijk」は１０文字を超えています")},
    {"an empty key", "defaultKey=\n", QStringLiteral("quillbex"), QStringLiteral("「」は空です")},
    {"a full-width character", "defaultKey=ａb\n", QStringLiteral("quillbex"),
     QStringLiteral("「ａb」は全角文字を含みます")},
    {"a broken section header", "[General\ndefaultKey=abc\n", QStringLiteral("quillbex"),
     QStringLiteral("書式が正しくありません")},
    {"a character code page 932 cannot hold", "defaultKey=k\xF0\x9F\x94\x91\n",
     QStringLiteral("quillbex"), QStringLiteral("U+1F511")},
    {"a key written in Shift-JIS", "defaultKey=\x82\xA0\n", QStringLiteral("quillbex"),  // あ
     QStringLiteral("UTF-8 で書かれていません")},
    {"a file over 64 KiB", "defaultKey=abc\n#" + std::string(64 * 1024, 'x') + "\n",
     QStringLiteral("quillbex"), QStringLiteral("64 KiB を超えています")},
};

TEST(DefaultKeyTest, ReadsTheSettingOrFallsBackSayingWhy) {
  for (const auto& row : kCases) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.conf");
    if (row.file) sorv::testkit::writeBytes(path, *row.file);
    // The listing is taken after the file is written, so anything reading adds beside it shows.
    const std::string before = folder.listing();

    const sorv::DefaultKey found = sorv::readDefaultKey(QString::fromStdString(path));
    EXPECT_EQ(found.key, row.key) << row.what;
    if (row.because.isEmpty()) {
      EXPECT_TRUE(found.complaint.isEmpty()) << row.what << ": " << found.complaint.toStdString();
    } else {
      EXPECT_TRUE(found.complaint.contains(row.because))
          << row.what << ": " << found.complaint.toStdString();
      // A complaint must also name the file's path and the fallback key it chose.
      EXPECT_TRUE(found.complaint.contains(QString::fromStdString(path))) << row.what;
      EXPECT_TRUE(found.complaint.contains(QStringLiteral("quillbex"))) << row.what;
    }
    // Reading never writes the file or leaves anything beside it.
    EXPECT_EQ(folder.listing(), before) << row.what;
    if (row.file) {
      EXPECT_EQ(sorv::testkit::readBytes(path), *row.file) << row.what;
    }
  }
}

// Every line read otherwise than it stands is named in a note of its own:
// the key it gives may not be the one the user wrote.
TEST(DefaultKeyTest, EachLineIgnoredOrCutIsReported) {
  const struct {
    const char* what;
    std::string file;
    QString key;
    QStringList notes;  // the line each note quotes and part of what it says, in order
  } cases[] = {
      {"a key in another section", "[keys]\ndefaultKey=abc\n", QStringLiteral("quillbex"),
       {QStringLiteral("1 行目「[keys]」: [General] 以外の節"), QStringLiteral("2 行目「defaultKey=abc」: 節 [keys] の中")}},
      {"back to [General]", "[keys]\nx=1\n[General]\ndefaultKey=abc\n", QStringLiteral("abc"),
       {QStringLiteral("1 行目「[keys]」"), QStringLiteral("2 行目「x=1」")}},
      {"a comment character in the value", "defaultKey=ab;cd\n", QStringLiteral("ab"),
       {QStringLiteral("1 行目「defaultKey=ab;cd」: 値の「;」から後")}},
      {"quotes", "defaultKey=\"abc\"\r\n", QStringLiteral("abc"),
       {QStringLiteral("1 行目「defaultKey=\"abc\"」: 値の引用符")}},
      {"a TAB", "defaultKey=ab\tc\n", QStringLiteral("quillbex"),
       {QStringLiteral("1 行目「defaultKey=ab\\tc」: 値に制御文字")}},
      {"an unknown setting and a line that is none", "; a comment\n\ndefaultkey=abc\nhello\n",
       QStringLiteral("quillbex"),
       {QStringLiteral("3 行目「defaultkey=abc」: 知らない設定 defaultkey"), QStringLiteral("4 行目「hello」: 「名前=値」")}},
      {"a clean file", "# keys\n[General]\ndefaultKey = abc\n", QStringLiteral("abc"), {}},
  };
  for (const auto& row : cases) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.conf");
    sorv::testkit::writeBytes(path, row.file);
    const sorv::DefaultKey found = sorv::readDefaultKey(QString::fromStdString(path));
    EXPECT_EQ(found.key, row.key) << row.what;
    // The counts are compared first, the notes joined with '|' on failure, before each note is
    // checked by position.
    ASSERT_EQ(found.notes.size(), row.notes.size()) << row.what << ": " << found.notes.join(u'|').toStdString();
    for (qsizetype i = 0; i < row.notes.size(); ++i) {
      EXPECT_TRUE(found.notes[i].contains(row.notes[i])) << row.what << ": " << found.notes[i].toStdString();
      // Each note starts with a fixed prefix followed by the settings file's path.
      EXPECT_TRUE(found.notes[i].startsWith(QStringLiteral("設定ファイル ") + QString::fromStdString(path)))
          << row.what;
    }
  }
}

TEST(DefaultKeyTest, AFolderInPlaceOfTheFileIsReported) {
  ScratchFolder folder;
  const std::string asFolder = folder.file("settings.conf");
  // A folder where the file should be must be reported as unreadable, with the fallback key used.
  std::filesystem::create_directory(asFolder);
  const sorv::DefaultKey found = sorv::readDefaultKey(QString::fromStdString(asFolder));
  EXPECT_EQ(found.key, QStringLiteral("quillbex"));
  EXPECT_TRUE(found.complaint.contains(QStringLiteral("読めません")))
      << found.complaint.toStdString();
}

TEST(DefaultKeyTest, AFileWithoutReadPermissionIsReported) {
  ScratchFolder folder;
  const std::string locked = folder.file("settings.conf");
  sorv::testkit::writeBytes(locked, "defaultKey=abc\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Root reads it anyway, so the reading runs as nobody, who must reach the folder.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // runInChild with dropRoot runs the lambda in a child process; the lambda returns an empty
  // string on success or text saying what differed, which the parent compares to "".
  const std::string failure = sorv::testing::runInChild({.dropRoot = true}, [&]() -> std::string {
    const sorv::DefaultKey found = sorv::readDefaultKey(QString::fromStdString(locked));
    if (found.key != QStringLiteral("quillbex")) return "key " + found.key.toStdString();
    if (!found.complaint.contains(QStringLiteral("読めません")))
      return "complaint " + found.complaint.toStdString();
    return {};
  });
  EXPECT_EQ(failure, "");
}

// The start-up path: the file in $XDG_CONFIG_HOME, complaints on standard error.
class StartupDefaultKeyTest : public ::testing::Test {
 protected:
  // Saves XDG_CONFIG_HOME only if set; saved_ otherwise stays empty, so TearDown unsets the
  // variable rather than setting it empty.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The program's folder is created first, since the settings file is expected at
  // sorvane/settings.conf under XDG_CONFIG_HOME.
  void writeSettings(const std::string& bytes) {
    std::filesystem::create_directories(folder.path() / "sorvane");
    sorv::testkit::writeBytes(folder.file("sorvane/settings.conf"), bytes);
  }

  ScratchFolder folder;

 private:
  std::optional<std::string> saved_;
};

TEST_F(StartupDefaultKeyTest, TheFileLivesInTheUsersConfigurationFolder) {
  EXPECT_EQ(sorv::settingsFilePath().toStdString(), folder.file("sorvane/settings.conf"));
}

TEST_F(StartupDefaultKeyTest, AGoodValueIsTheKeyAndNothingIsSaid) {
  writeSettings("defaultKey=moonrise\n");
  ::testing::internal::CaptureStderr();
  // Standard error is captured before the call so that anything it prints is caught.
  EXPECT_EQ(sorv::startupDefaultKey(), QStringLiteral("moonrise"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StartupDefaultKeyTest, ABadValueIsReportedOnStandardErrorAndTheFallbackUsed) {
  // "much-too-long-a-key" is nineteen characters, past the ten allowed.
  writeSettings("defaultKey=much-too-long-a-key\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sorv::startupDefaultKey(), QStringLiteral("quillbex"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(folder.file("sorvane/settings.conf")), std::string::npos) << said;
  EXPECT_NE(said.find("１０文字を超えています"), std::string::npos) << said;
}

TEST_F(StartupDefaultKeyTest, NoFileMeansTheFallbackSilently) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sorv::startupDefaultKey(), QStringLiteral("quillbex"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // With no file, reading must not create the program's folder either.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "sorvane")) << "reading created the folder";
}

}  // namespace
