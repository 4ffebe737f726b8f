// The D-Bus activation file of the program.
#include "automation/dbus/dbusactivation.h"

#include "core/shellregistration.h"

// Generated from automation/dbus/quirvel-dbus.service.in, the file as it is installed.
const QByteArray &quirvelDBusServiceTemplate();

QString DBusActivationText(const QString &programPath, const QString &serviceName) {
  QString text = QString::fromUtf8(quirvelDBusServiceTemplate()).trimmed() + QLatin1Char('\n');
  text.replace(QStringLiteral("@QUIRVEL_DBUS_NAME@"), serviceName);
  // The path goes in after the name, so that placeholder text inside the path is not replaced as
  // well.
  text.replace(QStringLiteral("@QUIRVEL_EXEC@"), QuoteExecArgument(programPath, /*fieldCodes=*/false));
  return text;
}

QString DBusActivationPath(const QString &serviceName) {
  const QString home = DesktopDataHome();
  // An empty path tells the caller that there is no user data folder to write to.
  if (home.isEmpty()) return QString();
  return home + QStringLiteral("/dbus-1/services/") + serviceName + QStringLiteral(".service");
}

bool RegisterDBusActivation(const QString &programPath, const QString &serviceName, QString *error) {
  const QString path = DBusActivationPath(serviceName);
  // Without a data folder there is nothing to write, which counts as success and leaves the error
  // text untouched.
  if (path.isEmpty()) return true;
  bool written = false;
  return RefreshProgramFile(path, DBusActivationText(programPath, serviceName).toUtf8(), &written, error);
}
