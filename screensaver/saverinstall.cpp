// The screen saver's entries for the desktop.
#include "screensaver/saverinstall.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include "core/helpers.h"
#include "core/shellregistration.h"

// Generated from screensaver/shell/: the entries as they are installed, with the program's place open.
const QByteArray &quirvelSaverDesktopEntryTemplate();
const QByteArray &quirvelSaverAutostartTemplate();

QString SaverDesktopEntryText(const QString &programPath) {
  return DesktopEntryFromTemplate(quirvelSaverDesktopEntryTemplate(), programPath);
}

QString SaverAutostartEntryText(const QString &programPath) {
  return DesktopEntryFromTemplate(quirvelSaverAutostartTemplate(), programPath);
}

QString UserAutostartFolder() {
  // Qt resolves this location to $XDG_CONFIG_HOME, or to ~/.config when that is not set.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

bool InstallSaverEntries(const QString &programPath, QString *error) {
  // A failure is noted here but does not stop the work: the desktop entry is still tried when the
  // autostart entry could not be written.
  bool ok = true;
  // Asked for by the user: an entry switched off in the desktop's start-up settings is put back.
  const QString autostart = UserAutostartFolder() + QLatin1Char('/') + QLatin1String(kSaverEntryName);
  const QByteArray entry = SaverAutostartEntryText(programPath).toUtf8();
  QFile existing(autostart);
  // One byte more than the entry is read, so a file that begins with the right text but goes on
  // after it counts as different. An identical file is left alone.
  if (!existing.open(QIODevice::ReadOnly) || existing.read(entry.size() + 1) != entry) {
    existing.close();
    // QSaveFile creates no folders, and a new user may have no autostart folder yet.
    QDir().mkpath(UserAutostartFolder());
    QSaveFile file(autostart);
    // The text goes to a temporary file that replaces the old entry only at commit, so a failed
    // write leaves the old entry whole.
    if (!(file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit())) {
      if (error) *error = QStringLiteral("%1: %2").arg(autostart, file.errorString());
      ok = false;
    }
  }
  const QString home = DesktopDataHome();
  if (home.isEmpty()) return ok;
  bool written = false;
  const QString menuEntry = home + QStringLiteral("/applications/") + QLatin1String(kSaverEntryName);
  // The error is passed on only while all is well, so the first reason is the one reported.
  if (!RefreshProgramFile(menuEntry, SaverDesktopEntryText(programPath).toUtf8(), &written, ok ? error : nullptr)) ok = false;
  return ok;
}

bool SaverWatchRunning() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The order matters: without a connection the interface is null. A failed query counts as no
  // watch running.
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(kSaverWatchName));
}
