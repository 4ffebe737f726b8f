// The activation file: its text, the copy a program run from anywhere writes into the user's data
// folder, and the one the install puts beside the desktop entry for the prefix it installs to.
#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusnames.h"
#include "core/shellregistration.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedDataFolders;

TEST(DBusActivation, TheFileStartsTheProgramWithItsAutomationSwitch) {
  struct Case {
    const char *program;
    const char *exec;
  } cases[] = {
      {"/usr/bin/Quirvel", "Exec=/usr/bin/Quirvel -automation"},
      // The bus splits the line as a shell would, and knows no field codes.
      {"/opt/My Pictures/100%/Quirvel", "Exec=\"/opt/My Pictures/100%/Quirvel\" -automation"},
      {"/opt/a\"b$c/Quirvel", "Exec=\"/opt/a\\\"b\\$c/Quirvel\" -automation"},
  };
  for (const Case &c : cases) {
    const QString text = DBusActivationText(QString::fromUtf8(c.program), QStringLiteral("com.corvantis.Quirvel"));
    EXPECT_EQ(text, QStringLiteral("[D-BUS Service]\nName=com.corvantis.Quirvel\n%1\n").arg(QString::fromUtf8(c.exec)));
  }
}

TEST(DBusActivation, TheUsersCopyIsWrittenWhenMissingOrStale) {
  ScopedDataFolders data;
  const QString name = QString::fromLatin1(dbusauto::kServiceName);
  const QString path = DBusActivationPath(name);
  EXPECT_EQ(path, data.dir().path() + QStringLiteral("/dbus-1/services/com.corvantis.Quirvel.service"));
  const QString program = data.dir().file(QStringLiteral("Quirvel"));
  ASSERT_TRUE(data.dir().write(QStringLiteral("Quirvel"), "#!/bin/sh\n"));
  QString error;
  ASSERT_TRUE(RegisterDBusActivation(program, name, &error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), DBusActivationText(program, name));
  f.close();
  // A file naming another program that exists is the user's choice and stays.
  const QByteArray other = "[D-BUS Service]\nName=com.corvantis.Quirvel\nExec=/bin/sh -automation\n";
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(other);
  f.close();
  ASSERT_TRUE(RegisterDBusActivation(program, name));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), other);
  f.close();
  // One naming a program that is gone is replaced.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[D-BUS Service]\nName=com.corvantis.Quirvel\nExec=/nowhere/Quirvel -automation\n");
  f.close();
  ASSERT_TRUE(RegisterDBusActivation(program, name));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), DBusActivationText(program, name));
}

// The install writes both files for the prefix it installs to, whatever the build was configured
// with, and quotes the program's path as the program does in its own copies. The program's modules
// go to one folder of their own.
TEST(DBusActivation, TheInstallNamesTheProgramUnderItsPrefix) {
  const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
  QUIRVEL_REQUIRE_TOOL(!cmake.isEmpty(), "cmake");
  testing_support::TempDir root;
  const QString prefix = root.path() + QStringLiteral("/my prefix $1 100%");
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(cmake, {QStringLiteral("--install"), ::testing_support::binaryDir(), QStringLiteral("--prefix"), prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
  const QString program = prefix + QStringLiteral("/bin/Quirvel");
  EXPECT_TRUE(QFileInfo(program).isExecutable());
  QFile service(prefix + QStringLiteral("/share/dbus-1/services/com.corvantis.Quirvel.service"));
  ASSERT_TRUE(service.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(service.readAll()), DBusActivationText(program, QStringLiteral("com.corvantis.Quirvel")));
  QFile entry(prefix + QStringLiteral("/share/applications/quirvel.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(entry.readAll()), DesktopEntryText(program));
  QStringList modules;
  for (QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    if (const QString path = it.next(); QFileInfo(path).fileName().startsWith(QLatin1String("libquirvel_")))
      modules << path.mid(prefix.size() + 1);
  modules.sort();
  ASSERT_EQ(modules.size(), 4) << modules.join(' ').toStdString();
  const QString folder = QFileInfo(modules.front()).path();
  EXPECT_TRUE(folder.endsWith(QLatin1String("/quirvel"))) << folder.toStdString();
  for (const char *name : {"libquirvel_jscript.so", "libquirvel_media.so", "libquirvel_network.so", "libquirvel_webengine.so"})
    EXPECT_TRUE(modules.contains(folder + QLatin1Char('/') + QLatin1String(name))) << name << " in " << modules.join(' ').toStdString();
}

}  // namespace
