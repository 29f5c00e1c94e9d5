/*
 * Picks the startup key from the defaultKey entry of an INI settings file, or falls back to
 * kFallbackKey. readDefaultKey checks the file, reads the entry and tests it with keyProblem,
 * which requires it to be encodable in code page 932 and accepted by acceptKey. When a step fails,
 * fallbackBecause builds the complaint. startupDefaultKey runs this on settingsFilePath and prints
 * any complaint to standard error.
 */
#include "default_key.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <iostream>
#include <string>
#include <variant>

#include "cipher_key.h"
#include "cp932_codec.h"
#include "qt_strings.h"

namespace sorv {
namespace {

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
  }
  // Reached only for a value outside the listed refusals.
  return QStringLiteral("キーとして使えません");
}

// Why `value` cannot be the key, or an empty string when it can.
QString keyProblem(const QString& value) {
  std::string bytes;
  try {
    bytes = encodeCp932(utf16Of(value), RawBytes::Refuse);
  } catch (const UnencodableCharacter& error) {
    // Upper-case hex padded to four digits, so 0xE9 shows as U+00E9.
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
          .arg(path, why, kFallback)};
}

}  // namespace

QString settingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/sorvane/settings.conf");
}

DefaultKey readDefaultKey(const QString& path) {
  const QFileInfo file(path);
  // A missing file or entry is no fault: the fallback comes with an empty complaint, and nothing
  // is printed.
  if (!file.exists()) return {kFallback, {}};
  if (!file.isFile() || !file.isReadable()) {
    return fallbackBecause(path, QStringLiteral("ファイルを読めません"));
  }

  const QSettings settings(path, QSettings::IniFormat);
  if (settings.status() == QSettings::FormatError) {
    return fallbackBecause(path, QStringLiteral("書式が正しくありません"));
  }
  if (settings.status() == QSettings::AccessError) {
    return fallbackBecause(path, QStringLiteral("ファイルを読めません"));
  }
  const QVariant value = settings.value(QStringLiteral("defaultKey"));
  if (!value.isValid()) return {kFallback, {}};

  // An unquoted comma makes QSettings read a list; the key is what was typed.
  const QString key =
      value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
  const QString problem = keyProblem(key);
  if (!problem.isEmpty())
    return fallbackBecause(path, QStringLiteral("「%1」は%2").arg(key, problem));
  return {key, {}};
}

QString startupDefaultKey() {
  const DefaultKey found = readDefaultKey(settingsFilePath());
  // Only a complaint is printed; the key, fallback or not, is returned either way.
  if (!found.complaint.isEmpty()) std::cerr << found.complaint.toStdString() << '\n';
  return found.key;
}

}  // namespace sorv
