// Opening files and links with the desktop's programs and starting programs. Programs are always
// started from an argument list, never through a shell, so that nothing in a path or a link can
// change what is run.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtGui/QDesktopServices>

#include "core/helpers.h"

namespace {

QMutex g_lock;
UrlOpener g_opener;
ProgramStarter g_starter;
FilePropertiesShower g_propertiesShower;

bool startProgram(const QString &program, const QStringList &arguments) {
  ProgramStarter starter;
  {
    QMutexLocker lock(&g_lock);
    starter = g_starter;
  }
  if (program.isEmpty()) return false;
  return starter ? starter(program, arguments) : QProcess::startDetached(program, arguments);
}

// The values of one group of a desktop-entry style file ("[Desktop Entry]", "[Default
// Applications]"), with the string escapes \s \n \t \r \\ resolved.
QHash<QString, QString> readGroup(const QString &path, const QString &group) {
  QHash<QString, QString> values;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) return values;
  bool inGroup = false;
  for (const QByteArray &raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (values.contains(key)) continue;
    QString value;
    const QString rawValue = line.mid(eq + 1).trimmed();
    for (qsizetype i = 0; i < rawValue.size(); ++i) {
      if (rawValue[i] == QLatin1Char('\\') && i + 1 < rawValue.size()) {
        const QChar n = rawValue[++i];
        if (n == QLatin1Char('s')) value += QLatin1Char(' ');
        else if (n == QLatin1Char('n')) value += QLatin1Char('\n');
        else if (n == QLatin1Char('t')) value += QLatin1Char('\t');
        else if (n == QLatin1Char('r')) value += QLatin1Char('\r');
        else if (n == QLatin1Char('\\')) value += QLatin1Char('\\');
        else value += QLatin1Char('\\') + n;  // an escape of the Exec quoting: kept for the splitter
      } else {
        value += rawValue[i];
      }
    }
    values.insert(key, value);
  }
  return values;
}

// The file of an installed program's desktop entry, or empty.
QString desktopFilePath(const QString &desktopId) {
  if (desktopId.isEmpty() || desktopId.contains(QLatin1String(".."))) return QString();
  return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
}

// The mimeapps.list files in the order the desktop consults them.
QStringList mimeappsLists() {
  QStringList names;
  for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    names << desktop.toLower() + QStringLiteral("-mimeapps.list");
  names << QStringLiteral("mimeapps.list");
  QStringList files;
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  folders += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString &folder : folders)
    for (const QString &name : names) files << folder + QLatin1Char('/') + name;
  return files;
}

// The Exec line of the default program for one MIME type, or empty.
QString defaultExecFor(const QString &mimeType) {
  auto usable = [](const QString &desktopId) -> QString {
    const QString file = desktopFilePath(desktopId);
    if (file.isEmpty()) return QString();
    const QHash<QString, QString> entry = readGroup(file, QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return QString();
    return entry.value(QStringLiteral("Exec"));
  };
  for (const char *group : {"Default Applications", "Added Associations"}) {
    for (const QString &list : mimeappsLists()) {
      const QString ids = readGroup(list, QLatin1String(group)).value(mimeType);
      for (const QString &id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString exec = usable(id.trimmed());
        if (!exec.isEmpty()) return exec;
      }
    }
  }
  // Otherwise the first installed program that says it opens the type.
  for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    const QStringList entries = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString &name : entries) {
      const QHash<QString, QString> entry = readGroup(folder + QLatin1Char('/') + name, QStringLiteral("Desktop Entry"));
      if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
      if (entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(mimeType))
        if (!entry.value(QStringLiteral("Exec")).isEmpty()) return entry.value(QStringLiteral("Exec"));
    }
  }
  return QString();
}

// Splits an Exec value into arguments: blanks separate, double quotes group, and a backslash
// takes the next character as it is.
QStringList splitExec(const QString &command) {
  QStringList args;
  QString current;
  bool inArg = false, quoted = false;
  for (qsizetype i = 0; i < command.size(); ++i) {
    const QChar c = command[i];
    if (c == QLatin1Char('\\') && i + 1 < command.size()) {
      current += command[++i];
      inArg = true;
    } else if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inArg = true;
    } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (inArg) args << current;
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args << current;
  return args;
}

}  // namespace

bool OpenUrl(const QUrl &url) {
  UrlOpener opener;
  {
    QMutexLocker lock(&g_lock);
    opener = g_opener;
  }
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  QMutexLocker lock(&g_lock);
  std::swap(g_opener, opener);
  return opener;
}

FilePropertiesShower SetFilePropertiesShower(FilePropertiesShower shower) {
  QMutexLocker lock(&g_lock);
  std::swap(g_propertiesShower, shower);
  return shower;
}

void ShowFileProperties(const QString &path, std::function<void(bool shown)> done) {
  FilePropertiesShower shower;
  {
    QMutexLocker lock(&g_lock);
    shower = g_propertiesShower;
  }
  if (shower) {
    const bool shown = shower(path);
    if (done) done(shown);
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    if (done) done(false);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
  call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
  // The file manager may have to start first: the window goes on meanwhile.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done] {
    const bool shown = !watcher->isError();
    watcher->deleteLater();
    if (done) done(shown);
  });
}

ProgramStarter SetProgramStarter(ProgramStarter starter) {
  QMutexLocker lock(&g_lock);
  std::swap(g_starter, starter);
  return starter;
}

bool StartDetached(const QString &program, const QStringList &arguments) { return startProgram(program, arguments); }

namespace {
QList<QProcess *> &childPrograms() {
  static QList<QProcess *> children;
  return children;
}
}  // namespace

bool StartChildProgram(const QString &program, const QStringList &arguments) {
  {
    QMutexLocker lock(&g_lock);
    if (g_starter) {
      const ProgramStarter starter = g_starter;
      lock.unlock();
      return starter(program, arguments);
    }
  }
  auto *process = new QProcess;
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->start(program, arguments);
  if (!process->waitForStarted(5000)) {
    delete process;
    return false;
  }
  childPrograms() << process;
  return true;
}

void WaitForChildPrograms(int timeoutMs) {
  for (QProcess *process : std::as_const(childPrograms())) {
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs)) process->kill();
    process->waitForFinished(1000);
    delete process;
  }
  childPrograms().clear();
}

bool GetShellOpenCommand(const QString &typeName, QString *command) {
  QString exec = defaultExecFor(typeName);
  if (exec.isEmpty()) return false;
  // A trailing switch after the last blank is dropped.
  const qsizetype blank = exec.lastIndexOf(QLatin1Char(' '));
  if (blank >= 0 && blank + 1 < exec.size() &&
      (exec[blank + 1] == QLatin1Char('/') || exec[blank + 1] == QLatin1Char('-')))
    exec.truncate(blank);
  if (command) *command = exec;
  return true;
}

QStringList BuildOpenArguments(const QString &command, const QString &path) {
  static const QStringList pathCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                     QStringLiteral("%U"), QStringLiteral("%1")};
  QStringList out;
  bool placed = false;
  for (const QString &arg : splitExec(command)) {
    if (pathCodes.contains(arg)) {
      out << path;
      placed = true;
      continue;
    }
    // Within an argument: "%1" and the path codes take the path, "%%" is a percent sign, and the
    // other field codes (icon, name, location and the deprecated ones) are dropped.
    QString expanded;
    bool hadCode = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      if (arg[i] != QLatin1Char('%') || i + 1 >= arg.size()) {
        expanded += arg[i];
        continue;
      }
      const QChar code = arg[++i];
      hadCode = true;
      if (code == QLatin1Char('%')) {
        expanded += QLatin1Char('%');
      } else if (QStringLiteral("fFuU1").contains(code)) {
        expanded += path;
        placed = true;
      }
    }
    if (!hadCode || !expanded.isEmpty()) out << expanded;
  }
  if (!placed) out << path;
  return out;
}

bool ShellOpenFile(const QString &pathOrLink, bool useShell) {
  if (pathOrLink.isEmpty()) return false;
  if (useShell) {
    // A link with a scheme ("mailto:", "https:") opens as it is; anything else is a file.
    const QUrl asLink(pathOrLink, QUrl::TolerantMode);
    const bool isLink = asLink.isValid() && asLink.scheme().size() > 1 && !asLink.isLocalFile();
    return OpenUrl(isLink ? asLink : QUrl::fromLocalFile(QFileInfo(pathOrLink).absoluteFilePath()));
  }
  if (QFileInfo(pathOrLink).suffix().isEmpty()) return false;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(pathOrLink, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return false;
  QString command;
  QStringList candidates{type.name()};
  candidates += type.allAncestors();
  // Every file is a byte stream: a program for any stream is no program for this type.
  candidates.removeAll(QStringLiteral("application/octet-stream"));
  for (const QString &name : candidates) {
    if (!GetShellOpenCommand(name, &command)) continue;
    const QStringList args = BuildOpenArguments(command, pathOrLink);
    return !args.isEmpty() && startProgram(args.first(), args.mid(1));
  }
  return false;
}

int RunProgram(const QString &commandLine, int showState) {
  Q_UNUSED(showState);
  const QStringList args = QProcess::splitCommand(commandLine);
  if (args.isEmpty()) return 0;
  return startProgram(args.first(), args.mid(1)) ? 32 : 0;
}
