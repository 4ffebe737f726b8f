// Registration of the program and the album type with the desktop.
#include <gtest/gtest.h>

#include <QtCore/QMimeDatabase>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include "core/albumdoc.h"
#include "core/helpers.h"
#include "core/shellregistration.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

class ScopedDataHome {
 public:
  ScopedDataHome() : m_old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path())); }
  ~ScopedDataHome() { qputenv("XDG_DATA_HOME", m_old); }
  TempDir dir;

 private:
  QByteArray m_old;
};

TEST(ShellRegistration, ExecLinesQuoteWhatNeedsIt) {
  EXPECT_EQ(QuoteExecArgument(QStringLiteral("/usr/bin/Quirvel")), QStringLiteral("/usr/bin/Quirvel"));
  EXPECT_EQ(QuoteExecArgument(QStringLiteral("/opt/my apps/Quirvel")), QStringLiteral("\"/opt/my apps/Quirvel\""));
  EXPECT_EQ(QuoteExecArgument(QStringLiteral("/opt/$x`\"\\/Q")), QStringLiteral("\"/opt/\\$x\\`\\\"\\\\/Q\""));
  // Whatever the path, the entry's Exec line gives it back as one argument.
  // A "%" is a field code's start in an Exec line: "/opt/%f/Q" must not become the album's name.
  for (const QString &path : {QStringLiteral("/opt/my apps/Quirvel"), QStringLiteral("/opt/$x`\"\\ q/Q"),
                              QStringLiteral("/opt/%f/Quirvel"), QStringLiteral("/opt/100% sure/Quirvel")}) {
    const QString entry = DesktopEntryText(path);
    const qsizetype exec = entry.indexOf(QStringLiteral("\nExec="));
    ASSERT_GE(exec, 0);
    QString line = entry.mid(exec + 6, entry.indexOf(QLatin1Char('\n'), exec + 1) - exec - 6);
    line.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));  // the string level of the entry
    EXPECT_EQ(BuildOpenArguments(line, QStringLiteral("a.alb")), (QStringList{path, "a.alb"})) << path.toStdString();
  }
}

TEST(ShellRegistration, WritesWhatIsMissingAndKeepsWhatIsThere) {
  ScopedDataHome home;
  QList<QStringList> started;
  ScopedHook starter(SetProgramStarter, [&](const QString &p, const QStringList &a) {
    started << (QStringList{p} + a);
    return true;
  });
  const QString program = home.dir.file("bin/Quirvel");
  home.dir.write("bin/Quirvel", "#!");
  ASSERT_TRUE(RegisterDesktopIntegration(program));
  const QByteArray entry = home.dir.read("applications/quirvel.desktop");
  EXPECT_TRUE(entry.contains("Exec=" + program.toUtf8() + " %f\n"));
  EXPECT_TRUE(entry.contains("MimeType=application/x-quirvel-album;\n"));
  EXPECT_TRUE(entry.contains("\nIcon=quirvel\n"));
  const QByteArray type = home.dir.read("mime/packages/quirvel.xml");
  EXPECT_TRUE(type.contains("<glob pattern=\"*.alb\"/>"));
  EXPECT_TRUE(type.contains("<match type=\"string\" value=\"QVRN\" offset=\"0\"/>"));
  EXPECT_TRUE(type.contains("type=\"application/x-quirvel-album\""));
  // The icon the entry names, in every size of the theme.
  EXPECT_TRUE(home.dir.read("icons/hicolor/scalable/apps/quirvel.svg").startsWith("<?xml"));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage png = QImage::fromData(home.dir.read(QStringLiteral("icons/hicolor/%1x%1/apps/quirvel.png").arg(size)));
    EXPECT_EQ(png.size(), QSize(size, size)) << size;
  }
  // The desktop's caches are brought up to date, for the private folder only.
  for (const QStringList &s : started) EXPECT_TRUE(s.last().startsWith(home.dir.path())) << s.join(' ').toStdString();

  // Present and naming a program that exists: kept as the user or the install left it.
  home.dir.write("applications/quirvel.desktop", "[Desktop Entry]\nExec=/bin/sh %f\n");
  ASSERT_TRUE(RegisterDesktopIntegration(program));
  EXPECT_EQ(home.dir.read("applications/quirvel.desktop"), QByteArray("[Desktop Entry]\nExec=/bin/sh %f\n"));
  // Naming a program that is gone: written anew.
  home.dir.write("applications/quirvel.desktop", "[Desktop Entry]\nExec=/gone/Quirvel %f\n");
  ASSERT_TRUE(RegisterDesktopIntegration(program));
  EXPECT_TRUE(home.dir.read("applications/quirvel.desktop").contains(program.toUtf8()));
  // An icon that is there is kept; a type an older program wrote (the name only) is brought up
  // to date, and the desktop's type database is rebuilt.
  home.dir.write("icons/hicolor/48x48/apps/quirvel.png", "own");
  home.dir.write("mime/packages/quirvel.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                 "  <mime-type type=\"application/x-quirvel-album\">\n    <comment>Quirvel album</comment>\n"
                 "    <glob pattern=\"*.alb\"/>\n  </mime-type>\n</mime-info>\n");
  started.clear();
  ASSERT_TRUE(RegisterDesktopIntegration(program));
  EXPECT_EQ(home.dir.read("icons/hicolor/48x48/apps/quirvel.png"), QByteArray("own"));
  EXPECT_EQ(home.dir.read("mime/packages/quirvel.xml"), type);
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started[0].last(), home.dir.file("mime"));
  // All up to date: nothing written, nothing started.
  started.clear();
  ASSERT_TRUE(RegisterDesktopIntegration(program));
  EXPECT_TRUE(started.isEmpty());
}

TEST(ShellRegistration, TheDesktopToolsAcceptTheFiles) {
  ScopedDataHome home;
  ASSERT_TRUE(home.dir.write("applications/quirvel.desktop", DesktopEntryText("/usr/bin/Quirvel").toUtf8()));
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  ASSERT_FALSE(validate.isEmpty()) << "desktop-file-utils is in deps/debian-packages.txt";
  QProcess check;
  check.start(validate, {home.dir.file("applications/quirvel.desktop")});
  ASSERT_TRUE(check.waitForFinished(30000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

  // The type database built from the description knows albums by their extension and by their
  // header, whatever their name.
  ASSERT_TRUE(home.dir.write("mime/packages/quirvel.xml", AlbumMimeInfoText().toUtf8()));
  const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  ASSERT_FALSE(update.isEmpty()) << "shared-mime-info is in deps/debian-packages.txt";
  QProcess build;
  build.start(update, {home.dir.file("mime")});
  ASSERT_TRUE(build.waitForFinished(60000));
  EXPECT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
  EXPECT_TRUE(home.dir.read("mime/globs2").contains("application/x-quirvel-album:*.alb"));
  const QByteArray magic = home.dir.read("mime/magic");
  EXPECT_TRUE(magic.contains(QByteArrayLiteral("[50:application/x-quirvel-album]\n>0=\0\4QVRN"))) << magic.toStdString();

  // The toolkit reads the database as the desktop does.
  CQuirvelDoc album;
  album.SetDefaults();
  ASSERT_FALSE(album.WriteAlbumFile(home.dir.file("Holiday pictures")).isError());
  ASSERT_TRUE(home.dir.write("notes", "QVR is not the header"));
  QMimeDatabase types;
  // The toolkit looks at the type folders again every few seconds: wait until it has seen this one.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return types.mimeTypeForFile(home.dir.file("Holiday pictures")).name() == QLatin1String(kAlbumMimeType); },
      10000))
      << types.mimeTypeForFile(home.dir.file("Holiday pictures")).name().toStdString();
  EXPECT_NE(types.mimeTypeForFile(home.dir.file("notes")).name(), QLatin1String(kAlbumMimeType));
  EXPECT_EQ(types.mimeTypeForFile(QStringLiteral("/nowhere/Trip.alb"), QMimeDatabase::MatchExtension).name(),
            QLatin1String(kAlbumMimeType));
}

}  // namespace
