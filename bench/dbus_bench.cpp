// Property reads over the session bus against a bare QtDBus echo service: a second process of
// this program serves both, the application object of an automation server and an echo object
// exported the plain QtDBus way, and this process reads a string property of the one and calls
// the echo of the other, each 10,000 times with blocking calls, in alternating rounds (the best
// round of each counts). Limit: the property reads take at most 2 times the echo calls.
// Usage: dbus_bench [calls]   (default 10000), on a session bus (dbus-run-session -- dbus_bench).
// Exit status 1 when the figure is missed, 2 when there is no bus.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "automation/automembertable.h"
#include "automation/dbus/dbusnames.h"
#include "automation/dbus/dbusserver.h"

namespace {

const AutoMemberTable &pictureTable() {
  static const AutoMemberTable table({
      {QStringLiteral("sFileName"), AutoMemberKind::Property, AutoType::String, {}},
      {QStringLiteral("w"), AutoMemberKind::Property, AutoType::Long, {}},
  });
  return table;
}

class BenchPicture : public TableDispatch {
 public:
  BenchPicture() : TableDispatch(pictureTable()) {}
  QString typeName() const override { return QStringLiteral("Picture"); }
  QString file = QStringLiteral("/home/user/Pictures/2024/holidays/img_01234.jpg");
  int w = 4000;

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    const bool put = kind & autoinvoke::kPropertyPut;
    if (id == 1) {
      if (put) file = args[0].stringValue();
      return AutoVariant(file);
    }
    if (put) w = args[0].longValue();
    return AutoVariant::fromLong(w);
  }
};

class EchoService : public QObject {
  Q_OBJECT
 public slots:
  QString Echo(const QString &text) { return text; }
};

int serve(const QString &name) {
  DBusAutomationServer server(name);
  server.setApplication(AutoObject(new BenchPicture));
  EchoService echo;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!server.Connect() || !bus.registerObject(QStringLiteral("/echo"), &echo, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(name + QStringLiteral(".Echo")))
    return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// Seconds for n blocking calls of the message.
double timeCalls(const QDBusMessage &message, int n, bool *ok) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) {
    const QDBusMessage reply = bus.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
      std::fprintf(stderr, "call failed: %s\n", qPrintable(reply.errorMessage()));
      *ok = false;
      return 0;
    }
  }
  return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) return serve(QString::fromLocal8Bit(argv[2]));
  const int n = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10000;
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "dbus_bench: no session bus; run it as dbus-run-session -- dbus_bench\n");
    return 2;
  }
  const QString name = QStringLiteral("com.corvantis.Quirvel.Bench%1").arg(::getpid());
  QProcess server;
  server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), name});
  if (!server.waitForReadyRead(20000) || !server.readLine().startsWith("ready")) {
    std::fprintf(stderr, "dbus_bench: the serving process did not start\n");
    return 2;
  }

  QDBusMessage read = QDBusMessage::createMethodCall(name, QString::fromLatin1(dbusauto::kApplicationPath),
                                                     QString::fromLatin1(dbusauto::kPropertiesInterface), QStringLiteral("Get"));
  read.setArguments({QStringLiteral("com.corvantis.Quirvel.Picture"), QStringLiteral("sFileName")});
  QDBusMessage echo = QDBusMessage::createMethodCall(name + QStringLiteral(".Echo"), QStringLiteral("/echo"),
                                                     QString(), QStringLiteral("Echo"));
  echo.setArguments({QStringLiteral("/home/user/Pictures/2024/holidays/img_01234.jpg")});

  bool ok = true;
  // A few calls first, so that neither side pays for connecting or first use.
  timeCalls(read, 100, &ok);
  timeCalls(echo, 100, &ok);
  double best[2] = {1e9, 1e9};
  for (int round = 0; round < 3 && ok; ++round) {
    best[0] = std::min(best[0], timeCalls(echo, n, &ok));
    best[1] = std::min(best[1], timeCalls(read, n, &ok));
  }
  server.terminate();
  server.waitForFinished(10000);
  if (!ok) return 2;
  const double ratio = best[1] / best[0];
  const bool within = ratio <= 2.0;
  std::printf("D-Bus calls from a separate client process, %d each (best of 3 rounds)\n", n);
  std::printf("  %-44s %10.3f s  %8.1f us/call\n", "bare QtDBus echo service", best[0], best[0] / n * 1e6);
  std::printf("  %-44s %10.3f s  %8.1f us/call\n", "automation property reads (Properties.Get)", best[1], best[1] / n * 1e6);
  std::printf("  %-44s %10.2f   limit %6.2f   %s\n", "ratio", ratio, 2.0, within ? "ok" : "MISSED");
  return within ? 0 : 1;
}

#include "dbus_bench.moc"
