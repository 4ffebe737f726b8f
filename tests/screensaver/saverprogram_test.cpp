// Quirvel Screen Saver against the real main program, on a bus of the test's own whose service
// folder lets the bus start the main program: the saver reaches the program (or has the bus start
// it), has it open the album and shows the eligible pictures in the order asked for (a monitor of
// the bus records every member the saver calls, by number); on its end the program's settings and
// the album's are what they were before, and a program started for the saver ends with it. The
// watch runs the show when the desktop's screen saver (ActiveChanged, sent with gdbus) or the login
// session's idle hint says the desktop is idle, and ends it when it is used again. On an X server
// of the test's own, the show is on the screen (a screenshot goes to the test output) and a move
// of the mouse ends it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <csignal>
#include <set>

#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusnames.h"
#include "core/albumdoc.h"
#include "platform/profilestore.h"
#include "screensaver/saverdispatch.h"
#include "screensaver/saverinstall.h"
#include "tests/support/privatebus.h"
#include "tests/support/programexports.h"
#include "tests/support/testsupport.h"
#include "tests/support/testxserver.h"

namespace {

namespace sd = saverdispatch;
using testing_support::TempDir;

const QString kMainProgram = testing_support::binaryDir() + QStringLiteral("/bin/Quirvel");
const QString kSaverProgram = testing_support::binaryDir() + QStringLiteral("/bin/quirvel-screensaver");
const QString kProgramName = QString::fromLatin1(dbusauto::kServiceName);
const QString kDispatch = QString::fromLatin1(dbusauto::kDispatchInterface);
constexpr int kWaitMs = 60000;
constexpr unsigned kGet = 2, kPut = 4, kMethod = 1;

// One member the saver called, as the bus monitor printed it.
struct SeenCall {
  QString sender, path;
  int id = 0;
  unsigned flags = 0;
  QStringList args;  // "int32 3", "boolean false", "string "x""...
};

// dbus-monitor on the test's bus, for the calls by number.
class BusMonitor {
 public:
  bool Start(const QString &address) {
    m_process.start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--address"), address,
                     QStringLiteral("type='method_call',interface='%1',member='Invoke'").arg(kDispatch)});
    return m_process.waitForStarted(10000);
  }
  ~BusMonitor() {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  // Every call seen so far, but those of the given connection.
  QList<SeenCall> Calls(const QString &except) {
    m_text += QString::fromUtf8(m_process.readAllStandardOutput());
    static const QRegularExpression head(
        QStringLiteral("^method call .* sender=(\\S+) -> destination=\\S+ serial=\\d+ path=([^;]+); interface=[^;]+; member=Invoke"));
    QList<SeenCall> calls;
    SeenCall *current = nullptr;
    int plain = 0;
    for (const QString &raw : m_text.split(QLatin1Char('\n'))) {
      const QRegularExpressionMatch m = head.match(raw);
      if (m.hasMatch()) {
        calls.append(SeenCall{m.captured(1), m.captured(2), 0, 0, {}});
        current = &calls.back();
        plain = 0;
        continue;
      }
      if (!raw.startsWith(QLatin1Char(' '))) {
        current = nullptr;
        continue;
      }
      if (!current) continue;
      const QString line = raw.simplified();
      if (line.startsWith(QLatin1String("variant "))) current->args << line.mid(8);
      else if (plain == 0 && line.startsWith(QLatin1String("int32 "))) current->id = line.mid(6).toInt(), ++plain;
      else if (plain == 1 && line.startsWith(QLatin1String("uint32 "))) current->flags = line.mid(7).toUInt(), ++plain;
    }
    calls.removeIf([&](const SeenCall &c) { return c.sender == except || c.id == 0; });
    return calls;
  }

 private:
  QProcess m_process;
  QString m_text;
};

// The pictures of the test album: four pictures, a sound, and a hidden picture; some with the
// keyword "beach".
struct AlbumEntry {
  const char *name;
  int kind;
  QColor color;
  bool hidden, beach;
};
const AlbumEntry kEntries[] = {
    {"red.png", 4, Qt::red, false, true},      {"tune.wav", 14, QColor(), false, true},
    {"green.png", 4, Qt::green, false, false}, {"hidden.png", 4, Qt::cyan, true, true},
    {"blue.png", 4, Qt::blue, false, true},    {"yellow.png", 4, Qt::yellow, false, false},
};
constexpr std::uint32_t kAlbumFlagsHigh = 0x1;

class SaverRun : public testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QUIRVEL_REQUIRE_TOOL(!daemon.isEmpty(), "dbus-daemon (dbus)");
    QUIRVEL_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty(), "dbus-monitor (dbus)");
    QUIRVEL_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty(), "gdbus (libglib2.0-bin)");
    for (const char *dir : {"config/Corvantis", "data", "runtime", "work"}) QDir(root.path()).mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(root.file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bus = std::make_unique<PrivateBus>(root.path());
    address = bus->address();
    ASSERT_TRUE(root.write(QStringLiteral("services/%1.service").arg(kProgramName), DBusActivationText(kMainProgram, kProgramName).toUtf8()));
    album = MakeAlbum();
    const QString error = bus->Start(Environment(), root.file(QStringLiteral("work")));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    holder = QDBusConnection::connectToBus(address, QStringLiteral("saver-test-holder"));
    ASSERT_TRUE(holder.isConnected());
    ASSERT_TRUE(monitor.Start(address));
  }

  void TearDown() override {
    for (QProcess *saver : saverProcesses) {
      if (saver->state() != QProcess::NotRunning) {
        saver->kill();
        saver->waitForFinished(5000);
      }
      delete saver;
    }
    // Not ours to leave running: the program the bus started for this test, and a watch that an
    // installation started.
    if (holder.isConnected())
      for (const QString &name : {kProgramName, QString::fromLatin1(kSaverWatchName)})
        if (const std::optional<uint> pid = OwnerProcess(name)) ::kill(pid_t(*pid), SIGKILL);
    holder = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("saver-test-holder"));
    if (login) {
      *login = QDBusConnection(QString());
      QDBusConnection::disconnectFromBus(QStringLiteral("saver-test-login"));
    }
    bus.reset();
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("runtime")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // The login session, when a test stands in for it, lives on the same bus.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.remove(QStringLiteral("XDG_SESSION_ID"));
    return env;
  }

  QString MakeAlbum() {
    QDir(root.path()).mkpath(QStringLiteral("work/pictures"));
    CQuirvelDoc doc;
    doc.SetDefaults();
    FieldDef *beach = doc.AppendKeyword(QStringLiteral("beach"));
    for (const AlbumEntry &e : kEntries) {
      const QString path = root.file(QStringLiteral("work/pictures/") + QString::fromLatin1(e.name));
      if (e.color.isValid()) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(e.color);
        EXPECT_TRUE(picture.save(path));
      } else {
        EXPECT_TRUE(root.write(QStringLiteral("work/pictures/") + QString::fromLatin1(e.name), QByteArray(64, '\0')));
      }
      auto *p = new MyPicture(&doc, path, std::uint32_t(e.kind) | (e.hidden ? 0x200u : 0u));
      if (e.beach) p->keywords.append(beach->nKeyID);
      doc.AppendPicture(p);
    }
    // Hidden pictures are skipped; the high word of the flags is one the show must leave as it is.
    doc.SetFlagsLow(doc.FlagsLow() | AlbumFlag::HideHidden);
    doc.SetFlagsHigh(kAlbumFlagsHigh);
    const QString path = root.file(QStringLiteral("work/Holiday.alb"));
    EXPECT_FALSE(doc.WriteAlbumFile(path).isError());
    return path;
  }

  void WriteSaverSettings(const QMap<QString, QString> &values) {
    ProfileStore profile(root.file(QStringLiteral("config/Corvantis/Quirvel.ini")));
    QList<ProfileStore::Change> changes;
    for (auto it = values.begin(); it != values.end(); ++it) changes.append({QStringLiteral("ScreenSaver"), it.key(), it.value()});
    ASSERT_TRUE(profile.apply(changes));
  }

  QProcess *StartSaver(const QStringList &arguments) {
    auto *saver = new QProcess;
    saverProcesses.push_back(saver);
    saver->setProcessEnvironment(Environment());
    saver->setWorkingDirectory(root.file(QStringLiteral("work")));
    saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver->start(kSaverProgram, arguments);
    EXPECT_TRUE(saver->waitForStarted(10000));
    return saver;
  }
  // SIGTERM, and the exit code of a normal end (-1 otherwise).
  static int Terminate(QProcess *saver) {
    saver->terminate();
    if (!QTest::qWaitFor([&] { return saver->state() == QProcess::NotRunning; }, kWaitMs)) return -1;
    return saver->exitStatus() == QProcess::NormalExit ? saver->exitCode() : -1;
  }

  std::optional<uint> OwnerProcess(const QString &name) {
    const QDBusReply<uint> pid = holder.interface()->servicePid(name);
    if (!pid.isValid()) return std::nullopt;
    return pid.value();
  }
  bool Owned(const QString &name) { return holder.interface()->isServiceRegistered(name).value(); }

  // A member of the program's object, called by the test's own connection by number.
  QVariant Invoke(const QString &path, int id, unsigned flags, const QVariantList &args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kProgramName, path, kDispatch, QStringLiteral("Invoke"));
    m << id << flags << QVariant::fromValue(args);
    const QDBusMessage reply = holder.call(m, QDBus::Block, kWaitMs);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  QVariant Get(const QString &path, int id) { return Invoke(path, id, kGet); }
  void Put(const QString &path, int id, const QVariant &value) { Invoke(path, id, kPut, {value}); }
  QString Path(const QVariant &object) { return object.value<QDBusObjectPath>().path(); }

  // The application (the bus starts the program) and the album, held by the test.
  void Hold() {
    QDBusMessage create = QDBusMessage::createMethodCall(kProgramName, QString::fromLatin1(dbusauto::kRootPath),
                                                         QString::fromLatin1(dbusauto::kFactoryInterface), QStringLiteral("CreateObject"));
    create << QStringLiteral("Quirvel.Application");
    const QDBusMessage created = holder.call(create, QDBus::Block, kWaitMs);
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    app = created.arguments().value(0).value<QDBusObjectPath>().path();
    albumPath = Path(Invoke(app, sd::app::LoadAlbum, kMethod, {album}));
    ASSERT_NE(albumPath, QStringLiteral("/"));
  }

  // What the saver changes and must put back.
  struct ProgramState {
    int navigation = 0, multiSubMode = 0, displayMode = 0, displayMode2 = 0;
    short multiX = 0, multiY = 0;
    bool multiMode = false, silent = false;
    QRect fullScreen;
    bool operator==(const ProgramState &) const = default;
  };
  ProgramState Read() {
    ProgramState s;
    s.navigation = Get(app, sd::app::nUseNavigation).toInt();
    s.multiMode = Get(app, sd::app::bMultiMode).toBool();
    s.multiSubMode = Get(app, sd::app::nMultiSubMode).toInt();
    s.multiX = Get(app, sd::app::nMultiX).value<short>();
    s.multiY = Get(app, sd::app::nMultiY).value<short>();
    const QString rect = Path(Get(app, sd::app::FullScreenRect));
    s.fullScreen = QRect(Get(rect, sd::rect::x).toInt(), Get(rect, sd::rect::y).toInt(), Get(rect, sd::rect::w).toInt(),
                         Get(rect, sd::rect::h).toInt());
    s.displayMode = Get(albumPath, sd::album::nDisplayMode).toInt();
    s.displayMode2 = Get(albumPath, sd::album::nDisplayMode2).toInt();
    s.silent = Get(albumPath, sd::album::bSilent).toBool();
    return s;
  }
  // Settings of the program other than its defaults, so that putting back is seen.
  ProgramState SetNonDefaults() {
    Put(app, sd::app::nUseNavigation, 0x9);  // Space, and the desktop's screen saver held off
    Put(app, sd::app::bMultiMode, false);
    Put(app, sd::app::nMultiSubMode, 1);
    Put(app, sd::app::nMultiX, QVariant::fromValue<short>(2));
    Put(app, sd::app::nMultiY, QVariant::fromValue<short>(5));
    const QString rect = Path(Get(app, sd::app::FullScreenRect));
    Put(rect, sd::rect::x, 10);
    Put(rect, sd::rect::y, 20);
    Put(rect, sd::rect::w, 300);
    Put(rect, sd::rect::h, 200);
    Put(app, sd::app::FullScreenRect, QVariant::fromValue(QDBusObjectPath(rect)));
    return Read();
  }
  int State() { return Get(app, sd::app::nState).toInt(); }

  // The numbers the album window gives the pictures the saver may show, in album order.
  QList<int> Eligible(bool onlyBeach) {
    QList<int> shown;
    for (int j = 0; j < int(std::size(kEntries)); ++j) {
      const AlbumEntry &e = kEntries[j];
      if (e.kind != 4 || e.hidden || (onlyBeach && !e.beach)) continue;
      shown << Invoke(albumPath, sd::album::CvtNumPic, kMethod, {j, false}).toInt();
    }
    return shown;
  }
  // The pictures the saver asked the album window for, in order, and the shows it asked for.
  QList<int> Picks(int *displays = nullptr) {
    QList<int> picks;
    int shows = 0;
    for (const SeenCall &c : monitor.Calls(holder.baseService())) {
      if (!c.path.contains(QLatin1String("/Album/"))) continue;
      if (c.id == sd::album::nCurrentPicture && c.flags == kPut && c.args.size() == 1) picks << c.args[0].section(u' ', 1).toInt();
      if (c.id == sd::album::DisplayPicture && c.flags == kMethod) ++shows;
    }
    if (displays) *displays = shows;
    return picks;
  }
  bool WaitForPicks(int count) {
    return QTest::qWaitFor([&] { return Picks().size() >= count; }, kWaitMs);
  }
  bool WaitForShows(int count) {
    return QTest::qWaitFor([&] {
      int shows = 0;
      Picks(&shows);
      return shows >= count;
    }, kWaitMs);
  }

  TempDir root;
  QString address, album, app, albumPath;
  QString platform = QStringLiteral("offscreen");
  QByteArray display;
  std::unique_ptr<PrivateBus> bus;
  QDBusConnection holder{QString()};
  std::optional<QDBusConnection> login;
  BusMonitor monitor;
  std::vector<QProcess *> saverProcesses;
};

struct OrderCase {
  const char *what;
  int random, shuffle, multi;
  const char *keyword;
  bool wallpaper = false;
};

class SaverOrder : public SaverRun, public testing::WithParamInterface<OrderCase> {};

TEST_P(SaverOrder, ShowsTheEligiblePicturesInOrderAndPutsTheProgramBack) {
  const OrderCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Hold());
  const ProgramState before = SetNonDefaults();
  const QList<int> eligible = Eligible(QByteArray(c.keyword).size() > 0);
  ASSERT_EQ(eligible.size(), QByteArray(c.keyword).isEmpty() ? 4 : 2);
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("1")},
                      {QStringLiteral("Random"), QString::number(c.random)}, {QStringLiteral("Shuffle"), QString::number(c.shuffle)},
                      {QStringLiteral("Multi"), QString::number(c.multi)}, {QStringLiteral("MultiSubMode"), QStringLiteral("0")},
                      {QStringLiteral("MultiX"), QStringLiteral("3")}, {QStringLiteral("MultiY"), QStringLiteral("2")},
                      {QStringLiteral("Silent"), QStringLiteral("1")}, {QStringLiteral("DisplayComment"), QStringLiteral("0")},
                      {QStringLiteral("KeywordFilter"), QString::fromLatin1(c.keyword)},
                      {QStringLiteral("SetLastAsWallpaper"), c.wallpaper ? QStringLiteral("1") : QStringLiteral("0")}});
  QProcess *saver = StartSaver({QStringLiteral("/s")});

  // The first put is the start of the album window (0), then one pick a picture.
  const int picks = 1 + 3 * int(eligible.size());
  ASSERT_TRUE(WaitForPicks(picks + 1)) << Picks().size();
  // While the show runs: its navigation flags, the whole screen, no sound, no comments.
  const ProgramState during = Read();
  EXPECT_TRUE(State() & 0x2);
  EXPECT_EQ(during.navigation, (before.navigation | 0x390) & ~0x8);
  EXPECT_TRUE(during.silent);
  EXPECT_NE(during.fullScreen, before.fullScreen);
  EXPECT_EQ(during.displayMode & 0x30000, 0x10000);
  EXPECT_EQ(during.displayMode2, before.displayMode2);
  EXPECT_EQ(during.multiMode, c.multi == 1);
  if (c.multi == 1) {
    EXPECT_EQ(during.multiSubMode, 1);
    EXPECT_EQ(during.multiX, 3);
    EXPECT_EQ(during.multiY, 2);
  } else {
    EXPECT_EQ(during.multiX, before.multiX);
  }

  EXPECT_EQ(Terminate(saver), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return State() == 1; }, kWaitMs)) << "the show is closed";
  EXPECT_EQ(Read(), before);

  const QList<int> seen = Picks();
  ASSERT_GE(seen.size(), picks);
  std::string seenText;
  for (int pick : seen) seenText += std::to_string(pick) + " ";
  SCOPED_TRACE("picks: " + seenText);
  EXPECT_EQ(seen[0], 0);
  const QList<int> order = seen.mid(1, picks - 1);
  for (int pick : order) EXPECT_TRUE(eligible.contains(pick)) << pick;
  const int n = int(eligible.size());
  if (c.random == 1) {
    for (int i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
  } else if (c.shuffle == 1) {
    for (int round = 0; round + n <= order.size(); round += n) {
      const QList<int> one = order.mid(round, n);
      EXPECT_EQ(std::set<int>(one.begin(), one.end()).size(), std::size_t(n)) << "round at " << round;
    }
  } else {
    for (int i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], eligible[i % n]) << i;
  }

  // The last picture shown becomes the wallpaper (as it is: the album crops nothing), asked for by
  // its place in the album once the show has ended.
  QStringList wallpaper;
  const QList<SeenCall> calls = monitor.Calls(holder.baseService());
  QString picture;
  for (const SeenCall &call : calls) {
    if (call.id == sd::album::GetPicture && call.flags == kMethod && call.path.contains(QLatin1String("/Album/")))
      picture = call.args.value(0);
    if (call.id == sd::picture::SetAsWallpaper && call.flags == kMethod && call.path.contains(QLatin1String("/Picture/")))
      wallpaper << picture << call.args;
  }
  if (!c.wallpaper) {
    EXPECT_TRUE(wallpaper.isEmpty());
    return;
  }
  const int last = seen.back();
  int position = -1;
  for (int j = 0; j < int(std::size(kEntries)); ++j)
    if (Invoke(albumPath, sd::album::CvtNumPic, kMethod, {j, false}).toInt() == last) position = j;
  EXPECT_EQ(wallpaper, QStringList({QStringLiteral("int32 %1").arg(position), QStringLiteral("boolean false")}));
}

INSTANTIATE_TEST_SUITE_P(Orders, SaverOrder,
                         testing::Values(OrderCase{"sequential with one picture at a time and the wallpaper", 0, 0, 0, "", true},
                                         OrderCase{"shuffled in multi mode", 0, 1, 1, ""},
                                         OrderCase{"random as the program says", 1, 0, 2, ""},
                                         OrderCase{"sequential with a keyword filter", 2, 0, 2, "beach"}),
                         testing_support::NameFromWhat());

TEST_F(SaverRun, TheBusStartsTheProgramWhichEndsWithTheSaver) {
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("1")}});
  ASSERT_FALSE(Owned(kProgramName));
  QProcess *saver = StartSaver({QStringLiteral("-S")});
  ASSERT_TRUE(WaitForShows(2));
  EXPECT_TRUE(Owned(kProgramName));
  EXPECT_EQ(Terminate(saver), 0);
  // Released by its only client, the program the bus started for it ends by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Owned(kProgramName); }, kWaitMs));
}

TEST_F(SaverRun, AShowClosedInTheProgramEndsTheSaver) {
  ASSERT_NO_FATAL_FAILURE(Hold());
  const ProgramState before = SetNonDefaults();
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("1")}});
  QProcess *saver = StartSaver({QStringLiteral("/s")});
  ASSERT_TRUE(WaitForShows(2));
  // Esc in the show, as the program's own end of it.
  Invoke(albumPath, sd::album::CloseDisplay, kMethod);
  EXPECT_TRUE(QTest::qWaitFor([&] { return saver->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(saver->exitCode(), 0);
  EXPECT_EQ(Read(), before);
}

TEST_F(SaverRun, AnAlbumThatDoesNotOpenLeavesTheProgramAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Hold());
  const ProgramState before = SetNonDefaults();
  WriteSaverSettings({{QStringLiteral("Album"), root.file(QStringLiteral("work/none.alb"))}});
  QProcess *saver = StartSaver({QStringLiteral("/s")});
  // The saver asks for the album, gets Nothing and shows its logo.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const SeenCall &seen : monitor.Calls(holder.baseService()))
      if (seen.id == sd::app::LoadAlbum) return true;
    return false;
  }, kWaitMs));
  QTest::qWait(300);
  EXPECT_EQ(Picks(), QList<int>());
  EXPECT_EQ(saver->state(), QProcess::Running);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(Terminate(saver), 0);
}

TEST_F(SaverRun, ActiveChangedStartsAndEndsTheShowOfTheWatch) {
  ASSERT_NO_FATAL_FAILURE(Hold());
  const ProgramState before = SetNonDefaults();
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("1")}});
  QProcess *watch = StartSaver({QStringLiteral("--watch")});
  const QString watchName = QString::fromLatin1(kSaverWatchName);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Owned(watchName); }, kWaitMs));
  // A second watch leaves the first at work.
  QProcess *second = StartSaver({QStringLiteral("--watch")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(second->exitCode(), 0);

  const auto emitActive = [&](bool active) {
    // A signal for every client of the bus: gdbus sends it as a client of the bus only with --session
    // (with --address it speaks to the bus as to a peer, which passes nothing on).
    QProcess gdbus;
    gdbus.setProcessEnvironment(Environment());
    gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("emit"), QStringLiteral("--session"), QStringLiteral("--object-path"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("--signal"),
                                          QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"),
                                          active ? QStringLiteral("true") : QStringLiteral("false")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
  };
  QTest::qWait(200);
  EXPECT_EQ(Picks(), QList<int>()) << "nothing before the desktop is idle";
  for (int run = 1; run <= 2; ++run) {
    emitActive(true);
    ASSERT_TRUE(WaitForShows(3 * run)) << "run " << run;
    EXPECT_TRUE(State() & 0x2);
    emitActive(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return State() == 1 && Read() == before; }, kWaitMs)) << "run " << run;
    EXPECT_EQ(watch->state(), QProcess::Running);
  }
  EXPECT_EQ(Terminate(watch), 0);
}

TEST_F(SaverRun, InstallingWritesTheUsersEntriesAndStartsTheWatch) {
  const QString autostart = root.file(QStringLiteral("config/autostart/quirvel-screensaver.desktop"));
  const QString menuEntry = root.file(QStringLiteral("data/applications/quirvel-screensaver.desktop"));
  for (int run = 1; run <= 2; ++run) {
    QProcess *install = StartSaver({QStringLiteral("--install")});
    // The settings dialog follows; with no one to answer it offscreen, it is cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return install->state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(install->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(root.read(QStringLiteral("config/autostart/quirvel-screensaver.desktop"))),
              SaverAutostartEntryText(kSaverProgram));
    EXPECT_EQ(QString::fromUtf8(root.read(QStringLiteral("data/applications/quirvel-screensaver.desktop"))),
              SaverDesktopEntryText(kSaverProgram));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Owned(QString::fromLatin1(kSaverWatchName)); }, kWaitMs)) << "run " << run;
    // Switched off in the desktop's start-up settings: installing again switches it back on.
    QFile entry(autostart);
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
  }
  EXPECT_TRUE(QFileInfo::exists(menuEntry));
}

TEST(SaverInstall, TheInstallPutsTheSaverAndItsEntriesUnderThePrefix) {
  const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
  QUIRVEL_REQUIRE_TOOL(!cmake.isEmpty(), "cmake");
  TempDir root;
  const QString prefix = root.path() + QStringLiteral("/a prefix");
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(cmake, {QStringLiteral("--install"), testing_support::binaryDir(), QStringLiteral("--prefix"), prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
  const QString saver = prefix + QStringLiteral("/bin/quirvel-screensaver");
  EXPECT_TRUE(QFileInfo(saver).isExecutable());
  // It loads the codec libraries on first use, installed as built.
  EXPECT_EQ(testing_support::CodecLibrariesNeeded(saver).join(' ').toStdString(), "");
  EXPECT_EQ(QString::fromUtf8(root.read(QStringLiteral("a prefix/share/applications/quirvel-screensaver.desktop"))),
            SaverDesktopEntryText(saver));
  EXPECT_EQ(QString::fromUtf8(root.read(QStringLiteral("a prefix/etc/xdg/autostart/quirvel-screensaver.desktop"))),
            SaverAutostartEntryText(saver));
}

// logind's session, as far as the watch asks it: the session of a process, and its idle hint.
class FakeLoginSession : public QDBusVirtualObject {
 public:
  static constexpr const char *kPath = "/org/freedesktop/login1/session/_31";
  QString introspect(const QString &) const override { return QString(); }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    QDBusMessage reply;
    if (message.member() == QLatin1String("GetSessionByPID") || message.member() == QLatin1String("GetSession"))
      reply = message.createReply(QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kPath))));
    else if (message.member() == QLatin1String("Get") && message.path() == QLatin1String(kPath))
      reply = message.createReply(QVariant::fromValue(QDBusVariant(idle)));
    else
      reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member());
    connection.send(reply);
    ++asked;
    return true;
  }
  bool idle = false;
  int asked = 0;
};

TEST_F(SaverRun, TheSessionsIdleHintStartsAndEndsTheShowOfTheWatch) {
  ASSERT_NO_FATAL_FAILURE(Hold());
  const ProgramState before = SetNonDefaults();
  FakeLoginSession session;
  login = QDBusConnection::connectToBus(address, QStringLiteral("saver-test-login"));
  ASSERT_TRUE(login->registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &session, QDBusConnection::SubPath));
  ASSERT_TRUE(login->registerService(QStringLiteral("org.freedesktop.login1")));
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("1")}});
  QProcess *watch = StartSaver({QStringLiteral("--watch")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Owned(QString::fromLatin1(kSaverWatchName)) && session.asked >= 2; }, kWaitMs));

  const auto sendIdleHint = [&](bool idle) {
    session.idle = idle;
    QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(FakeLoginSession::kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{QStringLiteral("IdleHint"), idle}} << QStringList();
    EXPECT_TRUE(login->send(changed));
  };
  sendIdleHint(true);
  ASSERT_TRUE(WaitForShows(3));
  sendIdleHint(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return State() == 1 && Read() == before; }, kWaitMs));
  EXPECT_EQ(Terminate(watch), 0);
  login->unregisterService(QStringLiteral("org.freedesktop.login1"));
  login->unregisterObject(QStringLiteral("/org/freedesktop/login1"), QDBusConnection::UnregisterTree);
}

// The whole screen of an X server as an image.
QImage ScreenOf(xcb_connection_t *c) {
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_get_image_reply_t *image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels, ~0u),
      nullptr);
  if (!image) return QImage();
  const QImage shot = QImage(xcb_get_image_data(image), screen->width_in_pixels, screen->height_in_pixels,
                             screen->width_in_pixels * 4, QImage::Format_RGB32)
                          .copy();
  std::free(image);
  return shot;
}

// The same on an X server of the test's own, where the bus starts the program too.
class SaverRunOnX : public SaverRun {
 protected:
  void SetUp() override {
    QUIRVEL_REQUIRE_TOOL(x.Running(), "Xvfb (xvfb)");
    connection = x.Connect();
    ASSERT_NE(connection, nullptr);
    display = x.Display();
    platform = QStringLiteral("xcb");
    SaverRun::SetUp();
  }
  TestXServer x{"800x600x24"};
  xcb_connection_t *connection = nullptr;
};

TEST_F(SaverRunOnX, TheShowIsOnTheScreenAndAMoveOfTheMouseEndsIt) {
  xcb_connection_t *c = connection;
  WriteSaverSettings({{QStringLiteral("Album"), album}, {QStringLiteral("Delay"), QStringLiteral("10")},
                      {QStringLiteral("Random"), QStringLiteral("0")}});
  QProcess *saver = StartSaver({QStringLiteral("/s")});
  ASSERT_TRUE(WaitForShows(1));
  // The first picture, red, fills the screen once the show has drawn it.
  const auto red = [](const QImage &shot) { return !shot.isNull() && shot.pixelColor(400, 300) == QColor(Qt::red); };
  QImage shot;
  EXPECT_TRUE(QTest::qWaitFor([&] { return red(shot = ScreenOf(c)); }, kWaitMs));
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("screensaver-run.png"))));

  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 100, 100);
  xcb_flush(c);
  QTest::qWait(300);
  EXPECT_EQ(saver->state(), QProcess::Running) << "where the mouse stands is no move";
  xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 300, 200);
  xcb_flush(c);
  EXPECT_TRUE(QTest::qWaitFor([&] { return saver->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(saver->exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Owned(kProgramName); }, kWaitMs));
  EXPECT_FALSE(red(ScreenOf(c)));
}

}  // namespace
