// Registration of the album file type and the program with the desktop.
#include "core/shellregistration.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include "core/helpers.h"
#include "resources/resources.h"

// Generated from core/shell/: the files as they are installed, with the program's place open.
const QByteArray &quirvelDesktopEntryTemplate();
const QByteArray &quirvelMimeInfo();

namespace {

bool writeFile(const QString &path, const QByteArray &data, QString *error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit()) return true;
  if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
  return false;
}

// The program an existing desktop entry starts (its Exec line's first word), or empty.
QString entryProgram(const QString &entryPath) {
  QFile f(entryPath);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  for (const QByteArray &raw : f.read(256 * 1024).split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.startsWith(QLatin1String("Exec="))) continue;
    const QStringList args = BuildOpenArguments(line.mid(5), QString());
    return args.value(0);
  }
  return QString();
}

// An entry is kept unless it is missing or names a program that is gone.
bool needsWriting(const QString &entryPath) {
  if (!QFileInfo::exists(entryPath)) return true;
  const QString program = entryProgram(entryPath);
  return QFileInfo(program).isAbsolute() && !QFileInfo::exists(program);
}

}  // namespace

QString QuoteExecArgument(const QString &argument, bool fieldCodes) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // A "%" would start a field code that the desktop replaces: it is written doubled.
  QString text = argument;
  if (fieldCodes) text.replace(QLatin1Char('%'), QStringLiteral("%%"));
  bool needsQuotes = false;
  for (QChar c : text)
    if (reserved.contains(c)) needsQuotes = true;
  if (!needsQuotes) return text;
  QString quoted = QStringLiteral("\"");
  for (QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

QString DesktopEntryFromTemplate(const QByteArray &entryTemplate, const QString &programPath) {
  // The Exec value is a desktop-entry string too: its backslashes are written doubled.
  QString exec = QuoteExecArgument(programPath);
  exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  QString text = QString::fromUtf8(entryTemplate).trimmed() + QLatin1Char('\n');
  text.replace(QStringLiteral("@QUIRVEL_EXEC@"), exec);
  return text;
}

QString DesktopEntryText(const QString &programPath) {
  return DesktopEntryFromTemplate(quirvelDesktopEntryTemplate(), programPath);
}

QString AlbumMimeInfoText() { return QString::fromUtf8(quirvelMimeInfo()).trimmed() + QLatin1Char('\n'); }

QString DesktopDataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

bool RegisterDesktopIntegration(const QString &programPath, QString *error) {
  const QString home = DesktopDataHome();
  if (home.isEmpty()) return true;
  const QString applications = home + QStringLiteral("/applications");
  const QString mime = home + QStringLiteral("/mime");
  const QString entryPath = applications + QLatin1Char('/') + QLatin1String(kDesktopEntryName);
  const QString typePath = mime + QStringLiteral("/packages/") + QLatin1String(kMimePackageName);
  bool ok = true;
  // The type is the program's own file: one from an older program (without the header rule, say)
  // is brought up to date.
  const QByteArray type = AlbumMimeInfoText().toUtf8();
  QFile existingType(typePath);
  if (!existingType.open(QIODevice::ReadOnly) || existingType.read(type.size() + 1) != type) {
    existingType.close();
    if (writeFile(typePath, type, error)) {
      const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
      if (!tool.isEmpty()) StartChildProgram(tool, {mime});
    } else {
      ok = false;
    }
  }
  // The icon the entry names, in the user's part of the hicolor theme; files there are kept.
  const QString icons = home + QStringLiteral("/icons/hicolor/");
  for (const EmbeddedFile &file : quirvelApplicationIcons()) {
    const QString iconPath = icons + file.name;
    if (!QFileInfo::exists(iconPath) && !writeFile(iconPath, file.data, error)) ok = false;
  }
  bool written = false;
  if (!RefreshProgramFile(entryPath, DesktopEntryText(programPath).toUtf8(), &written, error)) ok = false;
  if (written) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty()) StartChildProgram(tool, {applications});
  }
  return ok;
}

bool RefreshProgramFile(const QString &path, const QByteArray &data, bool *written, QString *error) {
  *written = false;
  if (!needsWriting(path)) return true;
  if (!writeFile(path, data, error)) return false;
  *written = true;
  return true;
}
