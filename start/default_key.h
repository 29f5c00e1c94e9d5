// The key both programs start with: the defaultKey setting when it names an
// acceptable key, otherwise kFallbackKey.
#pragma once

#include <QString>
#include <QStringList>

namespace sorv {

struct DefaultKey {
  QString key;        // the key box's initial text
  QString complaint;  // why the setting was not used, naming the file; empty when it was or there
                      // was none
  QStringList notes;  // one for each line read otherwise than it stands, naming the file and the
                      // line: ignored (a section other than [General], an unknown setting, a line
                      // that is none) or cut (a value with a comment character, quotes or control
                      // characters)
};

// settings.conf in the folder "sorvane" of the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).
QString settingsFilePath();

// Reads defaultKey from the INI file at `path` (UTF-8, at most 64 KiB),
// never writing to it. A missing file or a file without the setting gives
// kFallbackKey without complaint; an unreadable, malformed or larger file,
// one not in UTF-8, or a value that is no acceptable key (one code page 932
// cannot hold included), gives kFallbackKey with a complaint.
DefaultKey readDefaultKey(const QString& path);

// readDefaultKey(settingsFilePath()), with its notes and any complaint written
// to standard error.
QString startupDefaultKey();

}  // namespace sorv
