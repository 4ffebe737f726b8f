// Script files as the program reads them: the language a file's kind gives, and its text read
// through the one opener (a regular file, never waiting, of a bounded size). Scripts named from
// outside (by albums, custom tools, command lines) are read here and nowhere else.
#pragma once

#include <QtCore/QString>
#include <optional>

namespace scriptfile {
// The language ids of the script host: 2 VBScript, 3 JScript.
constexpr int kVBScript = 2;
constexpr int kJScript = 3;
// No script the program runs is larger.
constexpr qint64 kMaxBytes = qint64(16) << 20;
}  // namespace scriptfile

// The language of a script file by its kind (its extension): scriptfile::kVBScript,
// scriptfile::kJScript, or 0 for a file that is no script.
int ScriptLanguageOfFile(const QString &path);
// The text (UTF-8) of a script file; nothing, with *error set, when it cannot be read.
std::optional<QString> ReadScriptFile(const QString &path, QString *error);
