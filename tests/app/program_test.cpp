// The real program, started as the desktop would start it, offscreen, with a private profile,
// data folder and working folder: it reaches its message loop, takes SIGTERM as a close request,
// and leaves its log and profile as they should be; bad input gets a clear answer and the program
// still runs.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <sys/stat.h>

#include "core/albumdoc.h"
#include "tests/support/privatebus.h"
#include "tests/support/programexports.h"
#include "tests/support/programrun.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

const QString kProgram = ::testing_support::binaryDir() + QStringLiteral("/bin/Quirvel");

// A run of the main program, its log "Quirvel.log" on.
class ProgramRun : public testing_support::ProgramRun {
 public:
  explicit ProgramRun(const QByteArray &settings = "[Settings]\nDebug=1\n")
      : testing_support::ProgramRun(kProgram, QStringLiteral("Quirvel.log"), settings) {}
};

// Every line of the log: "yyyy/MM/dd HH:mm:ss ", an optional "[tag]" and tab, the text, CR LF.
void ExpectWellFormedLog(const QString &log) {
  static const QRegularExpression line(
      QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d (\\[[^\\]\\t]+\\]\\t)?[^\\r\\n]*$"));
  ASSERT_TRUE(log.endsWith(QStringLiteral("\r\n")));
  const QStringList lines = log.left(log.size() - 2).split(QStringLiteral("\r\n"));
  for (const QString &l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << "log line: " << l.toStdString();
}

TEST(Program, ReachesItsLoopAndEndsOnSIGTERMThroughItsExit) {
  ProgramRun run;
  {
    // A real album, as the program writes them, with a picture in it.
    CQuirvelDoc album;
    album.SetDefaults();
    album.sAlbumTitle = QStringLiteral("Holiday Pictures");
    album.AppendPicture(new MyPicture(&album, run.root.file("work/beach.jpg"), PictureKind::Jpeg));
    ASSERT_FALSE(album.WriteAlbumFile(run.root.file("work/Holiday Pictures.alb")).isError());
  }
  run.Start({QStringLiteral("Holiday Pictures.alb")});
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("[APP]\tMessage loop running\r\n"))) << run.Errors().toStdString();
  EXPECT_EQ(run.Terminate(), 0) << run.Errors().toStdString();

  const QString log = run.Log();
  ExpectWellFormedLog(log);
  EXPECT_TRUE(log.contains(QStringLiteral("[APP]\tQuirvel 1.0 starting; texts from the program\r\n")));
  EXPECT_TRUE(log.contains(QStringLiteral("[APP]\tMonitors: ")));
  EXPECT_TRUE(log.endsWith(QStringLiteral("[APP]\tExit\r\n")));  // the exit ran after the loop

  // The profile: the first start is over, the recent list was written at exit.
  const QString profile = run.Profile();
  EXPECT_TRUE(profile.contains(QStringLiteral("FirstStarted=0"))) << profile.toStdString();
  EXPECT_TRUE(profile.contains(QStringLiteral("[Recent File List]\nFile1=") + run.root.file("work/Holiday Pictures.alb")))
      << profile.toStdString();
  // Opening album files from the desktop starts this program.
  const QByteArray entry = run.root.read("data/applications/quirvel.desktop");
  EXPECT_TRUE(entry.contains("Exec=" + kProgram.toUtf8() + " %f")) << entry.toStdString();
  EXPECT_TRUE(run.root.read("data/mime/packages/quirvel.xml").contains("*.alb"));
}

TEST(Program, LanguageFileBesideTheProgramUnlessNolang) {
  const QByteArray lang = "QuirvelLanguage 1\n[Strings]\n41000=Option inconnue \xc2\xab%1\xc2\xbb : ignor\xc3\xa9" "e.\n";
  struct Case { QStringList arguments; bool translated; } cases[] = {
      {{QStringLiteral("-bogus"), QStringLiteral("null")}, true},
      {{QStringLiteral("-bogus"), QStringLiteral("nolang"), QStringLiteral("null")}, false},
  };
  for (const Case &c : cases) {
    ProgramRun run;
    const QString program = run.CopyProgram();
    ASSERT_TRUE(run.root.write("bin/Quirvel.lang", lang));
    run.Start(c.arguments);
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
    EXPECT_EQ(run.Terminate(), 0);
    const std::string what = c.arguments.join(' ').toStdString();
    if (c.translated) {
      EXPECT_TRUE(run.Errors().contains(QStringLiteral("Quirvel: Option inconnue «-bogus» : ignorée."))) << what << run.Errors().toStdString();
      EXPECT_TRUE(run.Log().contains(QStringLiteral("texts from ") + program + QStringLiteral(".lang"))) << what;
    } else {
      EXPECT_TRUE(run.Errors().contains(QStringLiteral("Quirvel: Unknown command-line switch \"-bogus\": it is ignored.")))
          << what << run.Errors().toStdString();
      EXPECT_TRUE(run.Log().contains(QStringLiteral("texts from the program"))) << what;
    }
  }
}

TEST(Program, DamagedLanguageFilesAreRefusedOrReadInPart) {
  struct Case { QByteArray lang; const char *errorText; bool translated; } cases[] = {
      {QByteArray("\x7f" "ELF\x02\x01\x01\0\0garbage", 16), "cannot be used (not a language file", false},
      {"QuirvelLanguage 1\n[Strings]\n41000=Switch %1?\nnot a line\n[Broken\n", "has 2 damaged lines", true},
  };
  for (const Case &c : cases) {
    ProgramRun run;
    run.CopyProgram();
    ASSERT_TRUE(run.root.write("bin/Quirvel.lang", c.lang));
    run.Start({QStringLiteral("-bogus"), QStringLiteral("null")});
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
    EXPECT_EQ(run.Terminate(), 0);
    EXPECT_TRUE(run.Errors().contains(QString::fromUtf8(c.errorText))) << run.Errors().toStdString();
    EXPECT_TRUE(run.Log().contains(QString::fromUtf8(c.errorText)));  // also in the log
    EXPECT_EQ(run.Errors().contains(QStringLiteral("Switch -bogus?")), c.translated) << run.Errors().toStdString();
  }
}

TEST(Program, ADamagedProfileLosesNothing) {
  const QByteArray damaged = "[Settings]\nDebug=1\nThumbSize=abc\n\x01\x02 binary junk \xff\xfe\nno equals sign\n"
                             "[Other]\nKeep=me\n";
  ProgramRun run(damaged);
  run.Start({QStringLiteral("null")});
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
  EXPECT_EQ(run.Terminate(), 0);
  EXPECT_TRUE(run.Errors().contains(QStringLiteral("holds lines that cannot be read"))) << run.Errors().toStdString();
  const QByteArray after = run.root.read("config/Corvantis/Quirvel.ini");
  EXPECT_TRUE(after.contains("\x01\x02 binary junk \xff\xfe\n"));
  EXPECT_TRUE(after.contains("no equals sign\n"));
  EXPECT_TRUE(after.contains("Keep=me"));
  EXPECT_TRUE(after.contains("FirstStarted=0"));
}

TEST(Program, AnUnwritableLogIsToldOnceAndTheProgramRuns) {
  ProgramRun run;
  QDir(run.root.file("work")).mkdir(QStringLiteral("Quirvel.log"));  // a folder where the log goes
  run.Start({QStringLiteral("null")});
  ASSERT_TRUE(run.WaitForErrors(QStringLiteral("Quirvel.log cannot be written"))) << run.Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return run.Profile().contains(QStringLiteral("FirstStarted=0")); }, ProgramRun::kStartTimeoutMs));
  EXPECT_EQ(run.Terminate(), 0);
  EXPECT_EQ(run.Errors().count(QStringLiteral("cannot be written")), 1);
  EXPECT_TRUE(run.root.read("data/applications/quirvel.desktop").contains("Exec="));
}

TEST(Program, AProfileThatCannotBeWrittenIsToldAndTheProgramRuns) {
  ProgramRun run{QByteArray()};  // no profile written: the folder is a file instead
  ASSERT_TRUE(run.root.write("config/Corvantis", "a file where the folder should be"));
  run.Start({QStringLiteral("null")});
  ASSERT_TRUE(run.WaitForErrors(QStringLiteral("The settings cannot be saved"))) << run.Errors().toStdString();
  EXPECT_EQ(run.Terminate(), 0) << run.Errors().toStdString();
  EXPECT_EQ(run.root.read("config/Corvantis"), QByteArray("a file where the folder should be"));
}

TEST(Program, AFileThatDoesNotOpenEndsTheStartWithAReason) {
  ProgramRun run;
  run.Start({QStringLiteral("-tab"), QStringLiteral("3"), QStringLiteral("missing.alb")});
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_TRUE(run.Errors().contains(QStringLiteral("Cannot open \"missing.alb\"."))) << run.Errors().toStdString();
  EXPECT_FALSE(run.Errors().contains(QStringLiteral("\"3\"")));  // the tab's value is no file
  EXPECT_TRUE(run.Log().endsWith(QStringLiteral("[APP]\tExit\r\n")));
}

// Started from the desktop, nobody reads the error output: a file that opens as nothing ends the
// start with a box (here, with no screen, its line on the error output), and a pipe named as the
// album is refused at once instead of waiting for a writer.
TEST(Program, FilesThatOpenAsNothingEndTheStartWithABox) {
  struct Case {
    const char *file;
    const char *box;
  } cases[] = {
      {"/dev/zero", "[message] Error !: Cannot open \"/dev/zero\": it is neither an album nor a script file."},
      {"notes.txt", "[message] Error !: Cannot open \"notes.txt\": it is neither an album nor a script file."},
      {"pipe.alb", "[message] Error !: Cannot open the album"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ProgramRun run;
    ASSERT_TRUE(run.root.write("work/notes.txt", "not an album"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(run.root.file("work/pipe.alb")).constData(), 0600), 0);
    run.Start({QString::fromLatin1(c.file)});
    EXPECT_EQ(run.WaitForExit(), 1) << run.Errors().toStdString();
    EXPECT_TRUE(run.Errors().contains(QString::fromUtf8(c.box))) << run.Errors().toStdString();
    EXPECT_TRUE(run.Log().endsWith(QStringLiteral("[APP]\tExit\r\n")));
  }
}

TEST(Program, MonitorTableFromTheScreensTheSystemReports) {
  ProgramRun run;
  ASSERT_TRUE(run.root.write(
      "screens.json",
      R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                      {"name": "right", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"));
  run.Start({QStringLiteral("null")}, QStringLiteral("offscreen:configfile=") + run.root.file("screens.json"));
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
  EXPECT_EQ(run.Terminate(), 0);
  EXPECT_TRUE(run.Log().contains(QStringLiteral("[APP]\tMonitors: 0,0,1280,1024; 1280,0,3200,1080\r\n"))) << run.Log().toStdString();
}

TEST(Program, ExportsNothingButItsHostFunctions) {
  const QStringList host = testing_support::HostFunctionList(QStringLiteral("app/hostexports.list"));
  ASSERT_EQ(host.size(), 25);
  EXPECT_EQ(testing_support::ExportsBeyond(kProgram, host).join(' ').toStdString(), "")
      << "+: exported but no host function, -: a host function not exported";
  // The check itself finds what a program exports beyond its host functions: this one exports
  // every function it defines.
  const QStringList planted = testing_support::ExportsBeyond(::testing_support::binaryDir() + QStringLiteral("/bin/planted_exports"), {"GetContext"});
  EXPECT_TRUE(planted.contains(QStringLiteral("+NotAHostFunction"))) << planted.join(' ').toStdString();
  EXPECT_FALSE(planted.contains(QStringLiteral("+GetContext")));
  EXPECT_FALSE(planted.contains(QStringLiteral("-GetContext")));
  EXPECT_EQ(testing_support::ExportsBeyond(::testing_support::binaryDir() + QStringLiteral("/bin/planted_exports"), {"GetContext", "Trace"})
                .filter(QStringLiteral("-"))
                .join(' ')
                .toStdString(),
            "-Trace");
}

// The picture codec libraries are loaded the first time the program calls them, so the loader
// maps none of them at its start; the check finds them in a program that needs one.
TEST(Program, NeedsNoCodecLibraryToStart) {
  EXPECT_TRUE(testing_support::NeededLibraries(kProgram).contains(QStringLiteral("libQt6Core.so.6")));
  EXPECT_EQ(testing_support::CodecLibrariesNeeded(kProgram).join(' ').toStdString(), "");
  const QStringList planted = testing_support::CodecLibrariesNeeded(::testing_support::binaryDir() + QStringLiteral("/bin/planted_exports"));
  ASSERT_EQ(planted.size(), 1) << planted.join(' ').toStdString();
  EXPECT_TRUE(planted.front().startsWith(QStringLiteral("libtiff.so."))) << planted.front().toStdString();
}

TEST(Program, HostFunctionsAreInTheDynamicSymbolTable) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), kProgram});
  ASSERT_TRUE(nm.waitForFinished(60000));
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
  const QString symbols = QString::fromLocal8Bit(nm.readAllStandardOutput());
  for (const char *name : {"GetAppDispatch", "GetContext", "GetMyProfileString", "GetMyProfileInt",
                           "WriteMyProfileString", "MyLoadString", "Trace", "GlobalAlloc", "GlobalFree",
                           "GlobalLock", "GlobalUnlock", "GlobalSize", "GlobalReAlloc", "ExpandDisplayString",
                           "Apply2DisplayString", "SetPictureComment", "SetPictureURL", "SetPicturePlayCmd",
                           "SetPictureCField", "GetPictureCField", "xmlEncodePicture", "xmlDecodePicture",
                           "InitDlgBoxText", "qpxAddPicture", "ReDrawDoc"}) {
    const QRegularExpression exported(QStringLiteral(" T %1\\n").arg(QLatin1String(name)));
    EXPECT_TRUE(exported.match(symbols).hasMatch()) << name << " is not exported by its plain name";
  }
}

// Qt Network and the libraries below it load with the network module, when sharing or a download
// first needs it, never with a program's start.
TEST(Program, NoProgramNeedsQtNetworkToStart) {
  const QString bin = ::testing_support::binaryDir() + QStringLiteral("/bin/");
  for (const char *program : {"Quirvel", "QuirvelViewer", "quirvel-screensaver"}) {
    const QStringList needed = testing_support::NeededLibraries(bin + QLatin1String(program));
    EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Widgets.so.6"))) << program << ": " << needed.join(' ').toStdString();
    EXPECT_FALSE(needed.contains(QStringLiteral("libQt6Network.so.6"))) << program;
  }
  EXPECT_TRUE(testing_support::NeededLibraries(bin + QStringLiteral("libquirvel_network.so")).contains(QStringLiteral("libQt6Network.so.6")));
}

// The files a running process has mapped, by name ("libQt6Core.so.6.4.2"), one a line.
QString MappedFiles(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const QByteArray &line : maps.readAll().split('\n'))
    if (const int slash = line.lastIndexOf('/'); slash >= 0) names << QString::fromLocal8Bit(line.mid(slash + 1));
  names.removeDuplicates();
  return QLatin1Char('\n') + names.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A script's download in the running program: Qt Network is not there until the first download
// loads the network module from beside the program, which then fetches the page. A copy of the
// program without the module says so in its log and the download fails.
TEST(Program, TheFirstDownloadLoadsTheNetworkModule) {
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  QUIRVEL_REQUIRE_TOOL(!gdbus.isEmpty(), "gdbus (libglib2.0-bin)");
  QTcpServer web;
  ASSERT_TRUE(web.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&web, &QTcpServer::newConnection, &web, [&web] {
    while (QTcpSocket *socket = web.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        socket->disconnectFromHost();
      });
    }
  });
  for (const bool withModule : {true, false}) {
    SCOPED_TRACE(withModule ? "beside the build's module" : "a copy without the module");
    ProgramRun run;
    if (!withModule) run.CopyProgram();
    // A bus of its own: other tests' programs, running at the same time, would answer to the name.
    PrivateBus bus(run.root.file("bus"));
    const QString busError = bus.Start(QProcessEnvironment::systemEnvironment(), run.root.file("work"));
    QUIRVEL_REQUIRE_TOOL(busError.isEmpty(), "dbus-daemon (dbus)");
    run.UseBus(bus.address());
    run.Start({QStringLiteral("null")});
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("Message loop running"))) << run.Errors().toStdString();
    const QString before = MappedFiles(run.process.processId());
    ASSERT_TRUE(before.contains(QStringLiteral("\nlibQt6Widgets.so.6"))) << before.toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("\nlibQt6Network.so.6")));
    EXPECT_FALSE(before.contains(QStringLiteral("\nlibquirvel_network.so\n")));

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    client.setProcessEnvironment(env);
    client.start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), QStringLiteral("com.corvantis.Quirvel"),
                         QStringLiteral("--object-path"), QStringLiteral("/com/corvantis/Quirvel/Application"), QStringLiteral("--method"),
                         QStringLiteral("com.corvantis.Quirvel.Application.HTTPGetString"),
                         QStringLiteral("'http://127.0.0.1:%1/page.txt'").arg(web.serverPort())});
    // The test's server answers from this loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 30000));
    const QString reply = QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError()).trimmed();
    const QString after = MappedFiles(run.process.processId());
    if (withModule) {
      EXPECT_EQ(reply.toStdString(), "('hello',)");
      EXPECT_TRUE(after.contains(QStringLiteral("\nlibquirvel_network.so\n"))) << after.toStdString();
      EXPECT_TRUE(after.contains(QStringLiteral("\nlibQt6Network.so.6")));
    } else {
      EXPECT_EQ(reply.toStdString(), "('',)");
      EXPECT_TRUE(run.Log().contains(QStringLiteral(
          "The network module, which picture sharing and web downloads need, cannot be loaded: libquirvel_network.so is in none of: ")))
          << run.Log().toStdString();
      EXPECT_FALSE(after.contains(QStringLiteral("\nlibQt6Network.so.6")));
    }
    EXPECT_EQ(run.Terminate(), 0);
  }
}

}  // namespace
