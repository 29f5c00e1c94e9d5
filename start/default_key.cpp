#include "start/default_key.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <iostream>
#include <string>
#include <variant>

#include "shared/cipher_key.h"
#include "codec/cp932_codec.h"
#include "shared/file_error.h"
#include "shared/whole_file.h"
#include "window/qt_strings.h"

namespace sorv {
namespace {

// A settings file holds a few lines; this is plenty.
constexpr std::uint64_t kLargestSettingsFile = 64 * 1024;

const QString kFallback =
    QString::fromLatin1(kFallbackKey.data(), static_cast<qsizetype>(kFallbackKey.size()));

QString refusalReason(KeyRefusal refusal) {
  switch (refusal) {
    case KeyRefusal::Empty:
      return QStringLiteral("空です");
    case KeyRefusal::TooLong:
      return QStringLiteral("１０文字を超えています");
    case KeyRefusal::TwoByteCharacter:
      return QStringLiteral("全角文字を含みます");
    case KeyRefusal::ControlCharacter:
      return QStringLiteral("制御文字を含みます");
    case KeyRefusal::SpaceAtEnd:
      return QStringLiteral("先頭か末尾が空白です");
    case KeyRefusal::Unencodable:
      return QStringLiteral("シフトJISで表せない文字を含みます");
  }
  return QStringLiteral("キーとして使えません");
}

// Why `value` cannot be the key, or an empty string when it can.
QString keyProblem(const QString& value) {
  std::string bytes;
  try {
    bytes = encodeCp932(utf16Of(value), RawBytes::Refuse);
  } catch (const UnencodableCharacter& error) {
    const QString codePoint = QString::number(error.codePoint(), 16).toUpper();
    return QStringLiteral("シフトJISで表せない文字 U+%1 を含みます")
        .arg(codePoint.rightJustified(4, u'0'));
  }
  const auto accepted = acceptKey(bytes);
  if (const auto* refusal = std::get_if<KeyRefusal>(&accepted)) return refusalReason(*refusal);
  return {};
}

DefaultKey fallbackBecause(const QString& path, const QString& why) {
  return {
      kFallback,
      QStringLiteral("設定ファイル %1 の defaultKey を使いません: %2。既定のキー %3 を使います。")
          .arg(path, why, kFallback),
      {}};
}

// `line` as a note quotes it: control characters escaped, so that the note
// stays one line and shows what the masked key box would hide.
QString quotedLine(const QString& line) {
  QString quoted;
  for (const QChar c : line) {
    if (c == u'\t') {
      quoted += QStringLiteral("\\t");
    } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      quoted += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    } else {
      quoted += c;
    }
  }
  return quoted;
}

bool holdsControl(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

// A note for every line of the settings file that QSettings reads otherwise
// than it stands: it reads keys under another section as another setting,
// stops a value at ";", takes quotes away and keeps a TAB, all without a word,
// and what the user meant then never reaches the key.
QStringList notesOn(const QString& path, const QString& text) {
  QStringList notes;
  const auto note = [&](qsizetype index, const QString& line, const QString& what) {
    notes << QStringLiteral("設定ファイル %1 の %2 行目「%3」: %4")
                 .arg(path, QString::number(index + 1), quotedLine(line), what);
  };
  QString section = QStringLiteral("General");
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) continue;
    if (trimmed.startsWith(u'[')) {
      section = trimmed.mid(1, trimmed.endsWith(u']') ? trimmed.size() - 2 : -1);
      if (section != QStringLiteral("General")) {
        note(i, line, QStringLiteral("[General] 以外の節です。この節の設定は読みません"));
      }
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
      note(i, line, QStringLiteral("「名前=値」の形でないため無視します"));
      continue;
    }
    const QString name = line.left(equals).trimmed();
    if (section != QStringLiteral("General")) {
      note(i, line, QStringLiteral("節 [%1] の中にあるため無視します").arg(section));
      continue;
    }
    if (name != QStringLiteral("defaultKey")) {
      note(i, line, QStringLiteral("知らない設定 %1 のため無視します").arg(name));
      continue;
    }
    const QString value = line.mid(equals + 1);
    if (value.contains(u';')) note(i, line, QStringLiteral("値の「;」から後は注釈として読まれません"));
    if (value.contains(u'"')) note(i, line, QStringLiteral("値の引用符は取り除かれます"));
    if (holdsControl(value)) note(i, line, QStringLiteral("値に制御文字（タブなど）が含まれています"));
  }
  return notes;
}

// The setting as QSettings reads it from the UTF-8 file at `path`.
DefaultKey readSetting(const QString& path) {
  const QSettings settings(path, QSettings::IniFormat);
  if (settings.status() == QSettings::FormatError) {
    return fallbackBecause(path, QStringLiteral("書式が正しくありません"));
  }
  if (settings.status() == QSettings::AccessError) {
    return fallbackBecause(path, QStringLiteral("ファイルを読めません"));
  }
  const QVariant value = settings.value(QStringLiteral("defaultKey"));
  if (!value.isValid()) return {kFallback, {}, {}};

  // An unquoted comma makes QSettings read a list; the key is what was typed.
  const QString key =
      value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
  const QString problem = keyProblem(key);
  if (!problem.isEmpty())
    return fallbackBecause(path, QStringLiteral("「%1」は%2").arg(quotedLine(key), problem));
  return {key, {}, {}};
}

}  // namespace

QString settingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/sorvane/settings.conf");
}

DefaultKey readDefaultKey(const QString& path) {
  const QFileInfo file(path);
  if (!file.exists()) return {kFallback, {}, {}};
  if (!file.isFile() || !file.isReadable()) {
    return fallbackBecause(path, QStringLiteral("ファイルを読めません"));
  }
  // Read once by the core's bounded reader first: a settings file is a few
  // lines, and one of gigabytes (or a pipe put in its place) must not hold up
  // or fill the start-up.
  std::string bytes;
  try {
    bytes = readWholeFile(path.toStdString(), kLargestSettingsFile);
  } catch (const FileTooLarge&) {
    return fallbackBecause(path, QStringLiteral("%1 KiB を超えています").arg(kLargestSettingsFile / 1024));
  } catch (const std::exception&) {
    return fallbackBecause(path, QStringLiteral("ファイルを読めません"));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decoded = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError()) {
    return fallbackBecause(path, QStringLiteral("UTF-8 で書かれていません（シフトJISなど別の文字コードで保存されているようです）"));
  }

  const QStringList notes = notesOn(path, decoded);
  DefaultKey found = readSetting(path);
  found.notes = notes;
  return found;
}

QString startupDefaultKey() {
  const DefaultKey found = readDefaultKey(settingsFilePath());
  for (const QString& note : found.notes) std::cerr << note.toStdString() << '\n';
  if (!found.complaint.isEmpty()) std::cerr << found.complaint.toStdString() << '\n';
  return found.key;
}

}  // namespace sorv
