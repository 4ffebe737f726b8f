// The viewer program itself: a self-running album built from it starts as the viewer, opens the
// album inside it and, once it ends, leaves nothing behind, its private folder gone; a package
// given on its command line opens too; it exports its host functions and nothing else.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include "core/app.h"
#include "tests/support/programexports.h"
#include "tests/support/privatebus.h"
#include "tests/support/programrun.h"
#include "tests/viewer/viewertest.h"

namespace {

using testing_support::ProgramRun;
using testing_support::TempDir;

const QString kViewer = testing_support::binaryDir() + QStringLiteral("/bin/QuirvelViewer");

// Every file below a folder with its size and time, but those below the folders left out.
QStringList Snapshot(const QString &folder, const QStringList &leftOut) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo f(it.next());
    const QString relative = QDir(folder).relativeFilePath(f.absoluteFilePath());
    bool skip = false;
    for (const QString &l : leftOut) skip = skip || relative.startsWith(l + QLatin1Char('/'));
    if (!skip) files << QStringLiteral("%1 %2 %3").arg(relative).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
  }
  files.sort();
  return files;
}

QStringList PrivateFolders(const ProgramRun &run) {
  return QDir(run.root.file(QStringLiteral("tmp"))).entryList({QStringLiteral("QuirvelViewer-*")}, QDir::Dirs);
}

TEST(ViewerProgram, ASelfRunningAlbumOpensItselfAndLeavesNothingBehind) {
  ProgramRun run(kViewer, QStringLiteral("QuirvelViewer.log"), "[Settings]\nDebug=1\n");
  TempDir sources;
  viewer_test::PackageSpec spec;
  QFile viewer(kViewer);
  ASSERT_TRUE(viewer.open(QIODevice::ReadOnly));
  spec.viewer = viewer.readAll();
  // Built, then copied into another folder as a user would take it elsewhere.
  ASSERT_TRUE(viewer_test::BuildPackage(sources, sources.file(QStringLiteral("Holiday")), spec));
  QDir(run.root.path()).mkpath(QStringLiteral("elsewhere"));
  const QString album = run.root.file(QStringLiteral("elsewhere/Holiday"));
  ASSERT_TRUE(QFile::copy(sources.file(QStringLiteral("Holiday")), album));
  ASSERT_TRUE(QFile::setPermissions(album, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // With the log off the viewer writes nothing of its own; with it on, its log alone.
  for (bool log : {true, false}) {
    SCOPED_TRACE(log);
    if (!log) run.root.write("config/Corvantis/Quirvel.ini", "[Settings]\nDebug=0\n");
    QFile::remove(run.root.file(QStringLiteral("work/QuirvelViewer.log")));
    const QStringList before = Snapshot(run.root.path(), {QStringLiteral("tmp"), QStringLiteral("runtime")});
    run.UseProgram(album);
    run.Start({});
    // The sound the album plays is extracted at once: the album is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PrivateFolders(run).isEmpty() || run.process.state() == QProcess::NotRunning; },
                                ProgramRun::kStartTimeoutMs))
        << run.Errors().toStdString();
    const QString folder = run.root.file(QStringLiteral("tmp/") + PrivateFolders(run).first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder + QStringLiteral("/song.wav")); }, 10000));
    if (log) {
      ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
      EXPECT_TRUE(run.Log().contains(QStringLiteral("[APP]\tAlbum Holiday.alb opened from %1: 3 pictures").arg(album)))
          << run.Log().toStdString();
    } else {
      QTest::qWait(500);
    }
    EXPECT_EQ(run.Terminate(), 0) << run.Errors().toStdString();
    EXPECT_TRUE(PrivateFolders(run).isEmpty()) << "the private folder goes with the viewer";
    QStringList after = Snapshot(run.root.path(), {QStringLiteral("tmp"), QStringLiteral("runtime")});
    if (log) {
      ASSERT_EQ(after.filter(QStringLiteral("work/QuirvelViewer.log")).size(), 1);
      after.removeAll(after.filter(QStringLiteral("work/QuirvelViewer.log")).first());
      EXPECT_TRUE(run.Log().endsWith(QStringLiteral("[APP]\tExit\r\n")));
    }
    EXPECT_EQ(after, before) << "nothing written beside the private folder";
    EXPECT_TRUE(QDir(run.root.file(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  }
}

TEST(ViewerProgram, APackageOnTheCommandLineOpensInThePlainViewer) {
  ProgramRun run(kViewer, QStringLiteral("QuirvelViewer.log"), "[Settings]\nDebug=1\n");
  TempDir sources;
  const QString package = run.root.file(QStringLiteral("work/Holiday.exe"));
  ASSERT_TRUE(viewer_test::BuildPackage(sources, package));
  run.Start({package});
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
  EXPECT_TRUE(run.Log().contains(QStringLiteral("Album Holiday.alb opened from %1: 3 pictures").arg(package))) << run.Log().toStdString();
  EXPECT_EQ(run.Terminate(), 0);
  EXPECT_TRUE(PrivateFolders(run).isEmpty());
  // A file that is neither an album nor a package ends the start with the reason.
  ProgramRun second(kViewer, QStringLiteral("QuirvelViewer.log"), "[Settings]\nDebug=1\n");
  second.root.write("work/notes.txt", "not an album");
  second.Start({QStringLiteral("notes.txt")});
  EXPECT_EQ(second.WaitForExit(), 1);
  EXPECT_TRUE(second.Errors().contains(QStringLiteral("not a valid Quirvel file"))) << second.Errors().toStdString();
}

// Started by an automation client, the viewer shows no window, serves the application object under
// its own bus name with the main program's interface, does nothing for the members that would
// change albums, and ends once its client leaves.
TEST(ViewerProgram, AsAnAutomationServerItAnswersUnderItsOwnName) {
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  QUIRVEL_REQUIRE_TOOL(!gdbus.isEmpty(), "gdbus (libglib2.0-bin)");
  ProgramRun run(kViewer, QStringLiteral("QuirvelViewer.log"), "[Settings]\nDebug=1\n");
  // A bus of its own: other tests' viewers, running at the same time, would answer to the name.
  PrivateBus bus(run.root.file("bus"));
  const QString busError = bus.Start(QProcessEnvironment::systemEnvironment(), run.root.file("work"));
  QUIRVEL_REQUIRE_TOOL(busError.isEmpty(), "dbus-daemon (dbus)");
  run.UseBus(bus.address());
  run.Start({QStringLiteral("-automation")});
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
  auto call = [&](const QString &method, const QStringList &args) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    client.setProcessEnvironment(env);
    client.start(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                    QStringLiteral("com.corvantis.QuirvelViewer"), QStringLiteral("--object-path"),
                                    QStringLiteral("/com/corvantis/Quirvel/Application"), QStringLiteral("--method"), method} +
                            args);
    client.waitForFinished(20000);
    return QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError()).trimmed();
  };
  // NewAlbum gives Nothing in the viewer. The client holds nothing afterwards.
  EXPECT_EQ(call(QStringLiteral("com.corvantis.Quirvel.Application.NewAlbum"), {}).toStdString(), "(objectpath '/',)");
  EXPECT_EQ(run.WaitForExit(), 0) << "the client left: the viewer ends by itself";
  EXPECT_FALSE(run.Log().contains(QStringLiteral("Album "))) << run.Log().toStdString();
}

TEST(ViewerProgram, ExportsItsHostFunctionsAndNothingElse) {
  const QStringList host = testing_support::HostFunctionList(QStringLiteral("viewer/hostexports.list"));
  ASSERT_EQ(host.size(), 23);
  EXPECT_FALSE(host.contains(QStringLiteral("xmlEncodePicture")) || host.contains(QStringLiteral("xmlDecodePicture")));
  EXPECT_EQ(testing_support::ExportsBeyond(kViewer, host).join(' ').toStdString(), "")
      << "+: exported but no host function, -: a host function not exported";
}

// Its codec libraries are loaded on first use: a start maps none of them.
TEST(ViewerProgram, NeedsNoCodecLibraryToStart) {
  EXPECT_TRUE(testing_support::NeededLibraries(kViewer).contains(QStringLiteral("libQt6Core.so.6")));
  EXPECT_EQ(testing_support::CodecLibrariesNeeded(kViewer).join(' ').toStdString(), "");
}

}  // namespace
