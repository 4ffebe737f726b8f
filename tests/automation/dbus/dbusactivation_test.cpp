// The activation file: its text, the copy a program run from anywhere writes into the user's data
// folder, and the one the install puts beside the desktop entry.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusnames.h"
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

TEST(DBusActivation, TheInstalledFileNamesTheInstalledProgram) {
  QFile f(::testing_support::binaryDir() + QStringLiteral("/com.corvantis.Quirvel.service"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.startsWith(QLatin1String("[D-BUS Service]\nName=com.corvantis.Quirvel\nExec=/"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QLatin1String("/bin/Quirvel -automation\n"))) << text.toStdString();
  // The install rule puts it where the bus looks for session services.
  QFile install(::testing_support::binaryDir() + QStringLiteral("/cmake_install.cmake"));
  ASSERT_TRUE(install.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(install.readAll())
                  .contains(QStringLiteral("/dbus-1/services\" TYPE FILE FILES \"") + ::testing_support::binaryDir() +
                            QStringLiteral("/com.corvantis.Quirvel.service\"")));
}

}  // namespace
