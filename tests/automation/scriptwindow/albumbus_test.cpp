// The program's albums over the session bus while a long loop works on them: a call that would
// change the album waits for the save to end, and the saved file holds the album as it was when
// the save began.
#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>

#include "automation/dbus/dbusnames.h"
#include "automation/dbus/dbusserver.h"
#include "automation/objects/autoobjects.h"
#include "core/albumdoc.h"
#include "core/services.h"
#include "platform/scopedhook.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "tests/support/testsupport.h"
#include "windows/commands/longloop.h"
#include "windows/quirvelview.h"

namespace scriptwindow_test {
namespace {

using AlbumOverTheBus = ScriptWindowFixture;

TEST_F(AlbumOverTheBus, ACallThatChangesTheAlbumWaitsForTheSaveToEnd) {
  QUIRVEL_REQUIRE_TOOL(QDBusConnection::sessionBus().isConnected(), "A D-Bus session bus (dbus-run-session)");
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  for (int i = 0; i < 50; ++i) {
    album->AppendPicture(new MyPicture(album, pictures.file(QStringLiteral("p%1.jpg").arg(i)), PictureKind::Jpeg,
                                       MyPicture::NoThumbnail{false}));
  }
  const int before = album->RecountPictures();
  const QString name = QStringLiteral("com.corvantis.Quirvel.AlbumBusTest%1").arg(QCoreApplication::applicationPid());
  DBusAutomationServer server(name);
  server.setApplication(AlbumObject(album));
  // As the program installs it.
  server.setBusyCheck([] { return LongLoop::IsRunning(); });
  ASSERT_TRUE(server.Connect());
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("album-bus-client"));
  ASSERT_TRUE(client.isConnected());

  // The save's loop holds its first step until the call has reached the program: it then either
  // waits (as it should) or has run inside the save.
  const auto original = Services().beginLongWork;
  class HoldingPump : public LongWorkPump {
   public:
    HoldingPump(std::unique_ptr<LongWorkPump> inner, std::function<bool()> arrived)
        : m_inner(std::move(inner)), m_arrived(std::move(arrived)) {}
    void pump() override {
      if (!m_held) {
        m_held = true;
        ScriptWindowFixture::WaitFor(m_arrived, 10000);
      }
      m_inner->pump();
    }

   private:
    std::unique_ptr<LongWorkPump> m_inner;
    std::function<bool()> m_arrived;
    bool m_held = false;
  };
  ScopedValue<std::function<std::unique_ptr<LongWorkPump>()>> holding(
      Services().beginLongWork, [&]() -> std::unique_ptr<LongWorkPump> {
        return std::make_unique<HoldingPump>(original(), [&] {
          return server.waitingCalls() > 0 || album->RecountPictures() != before;
        });
      });
  const QString appPath = QString::fromLatin1(dbusauto::kApplicationPath);
  const auto call = [&](const QString &method, const QVariantList &args) {
    QDBusMessage m = QDBusMessage::createMethodCall(name, appPath, QString(), method);
    m.setArguments(args);
    return client.asyncCall(m, 20000);
  };
  // The last picture, to be deleted while the save writes the ones before it.
  QDBusPendingCall get = call(QStringLiteral("GetPicture"), {before - 1});
  ASSERT_TRUE(WaitFor([&] { return get.isFinished(); }));
  const QDBusObjectPath last = get.reply().arguments().value(0).value<QDBusObjectPath>();
  ASSERT_FALSE(last.path().isEmpty());
  QDBusPendingCall pending = call(QStringLiteral("DeletePicture"), {QVariant::fromValue(last)});
  const QString path = pictures.file(QStringLiteral("saved.alb"));
  ASSERT_TRUE(album->DoSave(path));
  // The call waited: the file holds every picture of before, and the call was answered after.
  CQuirvelDoc saved;
  ASSERT_FALSE(saved.ReadAlbumFile(path).isError());
  ASSERT_EQ(saved.RecountPictures(), before);
  EXPECT_EQ(saved.GetLastPicture()->getShortFileName(), QStringLiteral("p%1.jpg").arg(before - 1));
  ASSERT_TRUE(WaitFor([&] { return pending.isFinished(); }));
  EXPECT_EQ(pending.reply().type(), QDBusMessage::ReplyMessage) << pending.reply().errorMessage().toStdString();
  EXPECT_EQ(album->RecountPictures(), before - 1);
  QDBusConnection::disconnectFromBus(QStringLiteral("album-bus-client"));
  server.Disconnect();
}

}  // namespace
}  // namespace scriptwindow_test
