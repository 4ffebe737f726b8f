// The stereo plug-in as the program has it: the real library loaded from the program's plug-in
// folder through the plug-in host, a stereo pair shown as an anaglyph in a full-screen show, its
// set-up dialog over the program; and Cut and Send between two running programs on the loopback
// interface, each on a bus of its own and driven through its automation objects: pictures and
// selections arrive, every message is answered, a peer that misbehaves is dropped while the
// program goes on, and nothing listens once the receiving side is closed.
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

#include "automation/pluginhost/hostexports.h"
#include "automation/pluginhost/pluginhost.h"
#include "automation/pluginhost/qpxlibrary.h"
#include "core/app.h"
#include "core/base64.h"
#include "resources/ids/command_ids.h"
#include "settings/setupsheet.h"
#include "windows/mainframe.h"
#include "tests/plugins/stereo/program/programonbus.h"
#include "tests/slideshow/fullscreenshowfixture.h"

namespace {

using stereo_program::ListensOn;
using stereo_program::ProgramOnBus;

QString PluginFolderOfTheBuild() { return testing_support::binaryDir() + QStringLiteral("/lib/quirvel/plugins"); }

// A stereo pair as a bitmap file: the left half in one colour, the right half in another.
QString WritePair(const QString &path, int width, int height, QColor left, QColor right) {
  QImage pair(width, height, QImage::Format_RGB32);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) pair.setPixelColor(x, y, x < width / 2 ? left : right);
  EXPECT_TRUE(pair.save(path, "BMP"));
  return path;
}

class DuospecInProgram : public fs_test::FullScreenShow {
 protected:
  void SetUp() override {
    // The program's functions, which the plug-in binds by name, are linked into this test program
    // through their table, as into the program.
    std::size_t exported = 0;
    ASSERT_NE(HostExports(&exported), nullptr);
    // A first start: the program's plug-in folder is scanned.
    theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("FirstStarted"), QStringLiteral("1"));
    InstallPluginHost(PluginFolderOfTheBuild());
    FullScreenShow::SetUp();
    stereo = theApp.FindXtension(QStringLiteral("QPX_Duospec"));
    ASSERT_NE(stereo, nullptr) << "the plug-in folder " << qPrintable(PluginFolderOfTheBuild()) << " holds QPX_Duospec.so";
  }
  void TearDown() override {
    FullScreenShow::TearDown();
    Services().loadXtensions = nullptr;
    SetupHooks().loadXtension = nullptr;
    SetupHooks().xtensionFolder = nullptr;
  }
  QString Result(const QString &command) {
    stereo->Execute(command);
    return stereo->GetResultText().value_or(QString());
  }
  QuirvelXtension *stereo = nullptr;
};

TEST_F(DuospecInProgram, TheRealPluginLoadsThroughTheHost) {
  auto *library = dynamic_cast<QpxLibrary *>(stereo);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(QFileInfo(stereo->m_strPath).fileName(), QStringLiteral("QPX_Duospec.so"));
  EXPECT_EQ(stereo->m_nFlags, 4156u);
  // It asks for the program it was built with, and no newer one.
  EXPECT_EQ(library->MinVersion(), theApp.m_strVersion);
  EXPECT_EQ(stereo->LoadText(5), QStringLiteral("JPS file processor plugin for Quirvel"));
  EXPECT_TRUE(library->HasSetup());
  EXPECT_EQ(Result(QStringLiteral("mode=?")), QStringLiteral("0"));
  EXPECT_EQ(Result(QStringLiteral("MODE=11")), QStringLiteral("0")) << "setting keeps the last answer";
  EXPECT_EQ(Result(QStringLiteral("mode=?")), QStringLiteral("11"));
  EXPECT_TRUE(theApp.m_pluginFailures.isEmpty());
}

TEST_F(DuospecInProgram, AStereoPairIsShownAsAnAnaglyph) {
  // 640 x 240: two 320 x 240 halves, which the 320 x 240 show draws as they are.
  const QString pair = WritePair(pictures.file(QStringLiteral("pair.bmp")), 640, 240, QColor(200, 0, 0), QColor(0, 0, 200));
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {pair});
  view->GetAlbum()->clrBackground = 0;
  const struct {
    const char *mode;
    QColor shown;  // worked out by hand
    const char *screenshot;
  } cases[] = {
      // Dubois: red 0.437 x 200 - 0.007 x 200 = 86, green below 0, blue -0.048 x 200 + 1.234 x 200 = 237.2.
      {"11", QColor(86, 0, 237), "stereo-dubois-anaglyph.png"},
      {"4", QColor(200, 0, 200), "stereo-colour-anaglyph.png"},
      {"3", QColor(60, 22, 22), "stereo-grey-anaglyph.png"},
  };
  for (const auto &c : cases) {
    Result(QStringLiteral("mode=") + QLatin1String(c.mode));
    CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Centre(w), c.shown) << c.mode;
    Save(w, QString::fromLatin1(c.screenshot));
    w->OnQuitSlideshow();
    Flush();
    // The next show reads the file again.
    view->GetAlbum()->pFirstPicture->freeBits();
  }
}

TEST_F(DuospecInProgram, TheSetupDialogRunsOverTheProgramAndSavesIntoItsProfile) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = dialog->windowTitle() == QStringLiteral("Duospec QPX Setup");
    auto *types = dialog->findChild<QComboBox *>();
    if (types) types->setCurrentIndex(types->findData(9));
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
      if (b->text() == QStringLiteral("OK")) b->click();
    if (dialog->isVisible()) dialog->reject();
  });
  EXPECT_EQ(dynamic_cast<QpxLibrary *>(stereo)->Setup(Frame()->GetWindow()), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("QPX_Duospec"), QStringLiteral("ProcessType")), QStringLiteral("9"));
  EXPECT_EQ(Result(QStringLiteral("mode=?")), QStringLiteral("9"));
}

// --- Two programs ---

QByteArray DisplayProfile(const QString &folder, int port = 0) {
  return QStringLiteral("[Settings]\nDebug=1\nFirstStarted=1\n[QPX_Duospec]\nProcessType=16\nCAS_Port=%1\n"
                        "CAS_ReceiveFolder=%2\nCAS_OnlyFrom=127.0.0.1\n")
      .arg(port)
      .arg(folder)
      .toUtf8();
}

// Starts the display's receiving side; its port from the status text.
int StartReceiving(ProgramOnBus &display) {
  const QString status = display.Execute(QStringLiteral("CAS=client"));
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral(", @Address: 127\\.0\\.0\\.1 is running on port (\\d+)$")).match(status);
  EXPECT_TRUE(m.hasMatch()) << qPrintable(status);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

TEST(CutAndSendPrograms, PicturesAndSelectionsGoFromOneProgramToTheOther) {
  QUIRVEL_REQUIRE_TOOL(stereo_program::HaveSs(), "ss (iproute2)");
  testing_support::TempDir pictures;
  const QString first = WritePair(pictures.file(QStringLiteral("first.bmp")), 64, 32, Qt::red, Qt::blue);
  const QString second = WritePair(pictures.file(QStringLiteral("second.bmp")), 64, 32, Qt::green, Qt::yellow);

  ProgramOnBus display;
  testing_support::TempDir received;
  ASSERT_TRUE(display.Start(DisplayProfile(received.path()))) << qPrintable(display.error());
  const int port = StartReceiving(display);
  ASSERT_GT(port, 0);
  EXPECT_TRUE(ListensOn(port));

  ProgramOnBus source;
  ASSERT_TRUE(source.Start(QStringLiteral("[Settings]\nDebug=1\nFirstStarted=1\n[QPX_Duospec]\nProcessType=15\n"
                                          "CAS_Client=127.0.0.1\nCAS_Port=%1\n")
                               .arg(port)
                               .toUtf8()))
      << qPrintable(source.error());
  EXPECT_EQ(source.Execute(QStringLiteral("CAS=server")),
            QStringLiteral("Connection established with client: 127.0.0.1 on port %1").arg(port));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ListensOn(port); }, 10000)) << "the display took its one source";

  // The source shows the pairs: each is sent as it is read, and selected as it is shown.
  const QString album = source.Call(source.Application(), QStringLiteral("Application"), QStringLiteral("GetCurrentAlbum")).toString();
  ASSERT_FALSE(album.isEmpty());
  source.Call(album, QStringLiteral("Album"), QStringLiteral("AddPicture"), {first});
  source.Call(album, QStringLiteral("Album"), QStringLiteral("AddPicture"), {second});
  source.Call(album, QStringLiteral("Album"), QStringLiteral("DisplayPicture"), {0});
  ASSERT_TRUE(display.WaitForLog(QStringLiteral("Cut and Send: showing \""))) << qPrintable(display.Log());
  const QString view = source.Call(source.Application(), QStringLiteral("Application"), QStringLiteral("GetFullScreenView")).toString();
  ASSERT_NE(view, QStringLiteral("/"));
  for (int index : {1, 0}) {
    const int shown = display.Log().count(QStringLiteral("Cut and Send: showing \""));
    source.Call(view, QStringLiteral("FullScreenView"), QStringLiteral("GotoPicture"), {index});
    ASSERT_TRUE(display.WaitForLog(QStringLiteral("Cut and Send: showing \""), shown + 1)) << index;
  }

  // Both pictures arrived as the halves the source does not show, into the chosen folder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received.file(QStringLiteral("second.bmp"))); }, 10000));
  const QImage half = QImage(received.file(QStringLiteral("first.bmp")));
  ASSERT_EQ(half.size(), QSize(32, 32));
  EXPECT_EQ(half.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(QImage(received.file(QStringLiteral("second.bmp"))).pixelColor(5, 5), QColor(Qt::yellow));
  const QString displayAlbum = display.Call(display.Application(), QStringLiteral("Application"), QStringLiteral("GetCurrentAlbum")).toString();
  EXPECT_EQ(display.Get(displayAlbum, QStringLiteral("Album"), QStringLiteral("nbPicture")).toInt(), 2);
  // The display shows what the source showed last.
  const auto displayShows = [&] {
    const QString displayView =
        display.Call(display.Application(), QStringLiteral("Application"), QStringLiteral("GetFullScreenView")).toString();
    if (displayView.isEmpty() || displayView == QLatin1String("/")) return QString();
    const QString shown = display.Get(displayView, QStringLiteral("FullScreenView"), QStringLiteral("pic")).toString();
    return display.Get(shown, QStringLiteral("Picture"), QStringLiteral("sShortFileName")).toString();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return displayShows() == QStringLiteral("first.bmp"); }, 10000)) << qPrintable(displayShows());

  // Every message was answered: as many answers at the source as messages handled at the display.
  const auto handled = [&] {
    const QString log = display.Log();
    int n = 0;
    for (const char *line : {"Cut and Send: received \"", "Cut and Send: showing \"", "was not taken", "was not shown"})
      n += int(log.count(QLatin1String(line)));
    return n;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return source.Log().count(QStringLiteral("Cut and Send: +OK")) == handled(); }, 10000))
      << handled() << " handled, " << source.Log().count(QStringLiteral("Cut and Send: +OK")) << " answered";
  EXPECT_GE(handled(), 5);

  EXPECT_EQ(display.Execute(QStringLiteral("CAS=off")), QString());
  EXPECT_FALSE(ListensOn(port));
  EXPECT_TRUE(source.WaitForLog(QStringLiteral("Cut and Send: Connection Abandonned (127.0.0.1)")));
}

TEST(CutAndSendPrograms, APeerThatMisbehavesIsDroppedAndTheProgramGoesOn) {
  QUIRVEL_REQUIRE_TOOL(stereo_program::HaveSs(), "ss (iproute2)");
  ProgramOnBus display;
  testing_support::TempDir received;
  ASSERT_TRUE(display.Start(DisplayProfile(received.path()))) << qPrintable(display.error());

  auto wire = [](const QString &text) { return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2); };
  QString body;
  QImage tiny(2, 2, QImage::Format_RGB32);
  tiny.fill(Qt::red);
  QByteArray header(40, '\0');
  const qint32 fields[] = {40, 2, 2};
  std::memcpy(header.data(), fields, sizeof fields);
  header[12] = 1;   // planes
  header[14] = 24;  // bits
  CBase64Codec().EncodeByteArray(header + QByteArray(16, '\x7f'), body);
  QString tooMuch;
  CBase64Codec().EncodeByteArray(header + QByteArray(1 << 16, 'x'), tooMuch);
  QByteArray garbage(8192, Qt::Uninitialized);
  QRandomGenerator rng(3);
  for (char &c : garbage) c = char(rng.bounded(256));
  const struct {
    const char *name;
    QByteArray bytes;
    const char *reason;
  } peers[] = {
      {"garbage", garbage, "no text"},
      {"a name that climbs", wire(QStringLiteral("IMG ../../outside.bmp\r\n") + body + QStringLiteral("\r\n.\r\n")), "bare file name"},
      {"too much", wire(QStringLiteral("IMG big.bmp\r\n") + tooMuch), "larger than its header says"},
      {"a line without end", wire(QString(70000, u'V')), "longer than"},
  };
  int dropped = 0;
  for (const auto &peer : peers) {
    const int port = StartReceiving(display);
    ASSERT_GT(port, 0) << peer.name;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    ASSERT_TRUE(socket.waitForConnected(10000)) << peer.name;
    socket.write(peer.bytes);
    socket.flush();
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(10000))
        << peer.name << ": the display closed the connection";
    // The log keeps the earlier peers' lines: this peer's is one more.
    EXPECT_TRUE(display.WaitForLog(QStringLiteral("Dropped the connection from 127.0.0.1: it sent "), ++dropped))
        << peer.name << qPrintable(display.Log());
    EXPECT_TRUE(display.Log().contains(QLatin1String(peer.reason))) << peer.name;
    EXPECT_TRUE(display.Running()) << peer.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ListensOn(port); }, 10000)) << peer.name << ": the dropped peer's port listens no more";
  }
  EXPECT_FALSE(QFileInfo::exists(display.root().file(QStringLiteral("outside.bmp"))));
  EXPECT_TRUE(QDir(received.path()).entryList(QDir::Files).isEmpty()) << "nothing of theirs was written";

  // The program goes on: it listens again and answers a well-formed greeting.
  const int port = StartReceiving(display);
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
  ASSERT_TRUE(socket.waitForConnected(10000));
  socket.write(wire(QStringLiteral("VER\r\n")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        socket.waitForReadyRead(50);
        return socket.bytesAvailable() >= 10;
      },
      10000));
  EXPECT_EQ(socket.readAll(), wire(QStringLiteral("+OK\r\n")));
  EXPECT_EQ(display.Execute(QStringLiteral("CAS=off")), QString());
  EXPECT_FALSE(ListensOn(port));
}

}  // namespace
