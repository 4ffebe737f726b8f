// The Sharing pictures window in the program's windows: opened by the Share command only when the
// Debug setting allows it; messages and pictures to and from a member (a bare conference link of
// the test) shown in its log, received pictures added to the active album with their files in the
// chosen folder, a picture that does not decode leaving the album as it was; ">XML" and "XML>";
// and sharing between two processes of the program on the loopback interface, with a peer that
// sends garbage dropped.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "automation/sharing/conferencelink.h"
#include "automation/sharing/sharepicturesdlg.h"
#include "automation/sharing/sharingmessage.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using namespace sharing;

// Lets the loop run until the condition holds (or the time passes); true when it holds.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }

class SharePictures : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    InstallPictureSharing();
  }
  void TearDown() override {
    if (SharePicturesWindow()->isVisible()) Click(ids::IDC_SHARE_CLOSE);
    delete SharePicturesWindow();
    ScriptCommands().sharePictures = nullptr;
    theApp.settings().nDebug = 0;
    ViewFixture::TearDown();
  }
  // Opens the window through the Share command, its received pictures going to the test's folder.
  CSharePicturesDlg *Open() {
    theApp.settings().nDebug = 2;
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_SHARE_PICTURES));
    CSharePicturesDlg *window = SharePicturesWindow();
    Edit(ids::IDC_SHARE_FOLDER)->setText(Folder(QStringLiteral("received")));
    return window;
  }
  static QWidget *Control(int id) { return FindControl(SharePicturesWindow(), id); }
  static QLineEdit *Edit(int id) { return static_cast<QLineEdit *>(Control(id)); }
  static void Click(int id) { static_cast<QPushButton *>(Control(id))->click(); }
  // The window's log without the times.
  static QStringList Log() {
    QStringList lines;
    for (const QString &line : SharePicturesWindow()->LogLines())
      lines << line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char('|') + line.section(QLatin1Char('\t'), 2);
    return lines;
  }
  // A member of the window's conference: a bare link of the test that called the window.
  std::unique_ptr<ConferenceLink> Member() {
    Edit(ids::IDC_SHARE_COMPUTER)->setText(QStringLiteral("127.0.0.1"));
    Edit(ids::IDC_SHARE_PORT)->setText(QStringLiteral("0"));
    Click(ids::IDC_SHARE_WAIT);
    const quint16 port = SharePicturesWindow()->Link()->waitingPort();
    auto member = std::make_unique<ConferenceLink>(QStringLiteral("Bob"));
    member->call(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(WaitFor([&] { return member->hasMembers(); }));
    return member;
  }

  testing_support::MessageRecorder messages;
};

TEST_F(SharePictures, TheShareCommandOpensTheWindowOnlyWhenTheDebugSettingAllowsIt) {
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_SHARE_PICTURES));
  theApp.settings().nDebug = 1;
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_SHARE_PICTURES));
  CSharePicturesDlg *window = Open();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Sharing pictures"));
  for (int id : {ids::IDC_SHARE_SEND_TO, ids::IDC_SHARE_MESSAGES, ids::IDC_SHARE_CLEAR, ids::IDC_SHARE_TEXT,
                 ids::IDC_SHARE_SEND, ids::IDC_SHARE_FOLDER, ids::IDC_SHARE_BROWSE, ids::IDC_SHARE_SEND_PICTURES,
                 ids::IDC_SHARE_CLOSE, ids::IDC_SHARE_WAIT, ids::IDC_SHARE_CALL, ids::IDC_SHARE_SAVE_XML,
                 ids::IDC_SHARE_LOAD_XML, ids::IDC_SHARE_COMPUTER, ids::IDC_SHARE_PORT, ids::IDC_SHARE_HANG_UP})
    EXPECT_NE(Control(id), nullptr) << id;
  // Nothing listens until the user waits for calls, and sending needs a member.
  EXPECT_EQ(window->Link(), nullptr);
  Edit(ids::IDC_SHARE_TEXT)->setText(QStringLiteral("Hi"));
  Click(ids::IDC_SHARE_SEND);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Cannot send data.\nNo active conference."));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error !"));
  EXPECT_EQ(Edit(ids::IDC_SHARE_TEXT)->text(), QStringLiteral("Hi"));
  // A port that is no port is said so, and nothing waits.
  Edit(ids::IDC_SHARE_PORT)->setText(QStringLiteral("70000"));
  Click(ids::IDC_SHARE_WAIT);
  EXPECT_EQ(messages.shown.size(), 2);
  EXPECT_EQ(window->Link(), nullptr);
  Click(ids::IDC_SHARE_CLOSE);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SharePictures, MessagesAndPicturesOfAMemberAreShownAndReceivedPicturesJoinTheActiveAlbum) {
  CQuirvelView *view = AlbumWith({QStringLiteral("mine.jpg")});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  Open();
  messages.answers << mb::IDYES;  // the user accepts the caller
  std::unique_ptr<ConferenceLink> bob = Member();
  EXPECT_TRUE(messages.shown.value(0).text.startsWith(QStringLiteral("Bob at 127.0.0.1:"))) << messages.shown.value(0).text.toStdString();
  QList<QByteArray> toBob;
  QObject::connect(bob.get(), &ConferenceLink::received, [&](quint16, const QByteArray &m) { toBob << m; });

  // A picture of another album, with its file, as Bob's copy sends it.
  const QString theirs = WriteJpeg(QStringLiteral("elsewhere/theirs.jpg"), 48, 32, Qt::red);
  CQuirvelDoc other;
  auto *picture = new MyPicture(&other, theirs, PictureKind::Jpeg);
  picture->sComment = QStringLiteral("From Bob");
  other.AppendPicture(picture);
  ASSERT_TRUE(bob->send(0, EncodeInstantMessage(QStringLiteral("Hello there"))));
  ASSERT_TRUE(bob->send(0, EncodePictureXml(picture->xmlEncode(0))));
  ASSERT_TRUE(bob->send(0, EncodePictureXml("<not a picture/>")));
  ASSERT_TRUE(bob->send(0, QByteArray("\x63\0\0\0\0\0\0\0", 8)));
  ASSERT_TRUE(WaitFor([&] { return Log().size() >= 7; })) << Log().join("\n").toStdString();
  EXPECT_EQ(Log(), (QStringList{"|Waiting in Host Mode", QStringLiteral("|Waiting for calls on port %1").arg(SharePicturesWindow()->Link()->waitingPort()),
                                "Bob|<joined>", "Bob|<Text>\tHello there", "Bob|<Pic>", "Bob|<Pic>", "Bob|<?}"}));
  ASSERT_EQ(album->RecountPictures(), 2);
  MyPicture *received = album->GetPictureByIndex(1);
  EXPECT_EQ(received->sComment, QStringLiteral("From Bob"));
  EXPECT_TRUE(QFile::exists(Folder(QStringLiteral("received/theirs.jpg"))));
  EXPECT_EQ(received->getResolvedPath(), Folder(QStringLiteral("received/theirs.jpg")));

  // To Bob: a message, and the selected pictures of the active view.
  Edit(ids::IDC_SHARE_TEXT)->setText(QStringLiteral("Thanks"));
  Click(ids::IDC_SHARE_SEND);
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) p->nViewFlags |= 1;
  Click(ids::IDC_SHARE_SEND_PICTURES);
  ASSERT_TRUE(WaitFor([&] { return toBob.size() == 3; }));
  EXPECT_EQ(InstantMessageText(*DecodeMessage(toBob[0])), QStringLiteral("Thanks"));
  for (int i : {1, 2}) {
    const std::optional<SharingMessage> m = DecodeMessage(toBob[i]);
    ASSERT_TRUE(m && m->type == kPictureXml);
    MyPicture decoded;
    EXPECT_TRUE(decoded.xmlDecode(PictureXmlText(*m), QString()));
  }
  EXPECT_EQ(Log().mid(7), (QStringList{"|<Text>\tThanks", "|<Pic>", "|<Pic>"}));

  // Hanging up leaves the conference: Bob sees it.
  Click(ids::IDC_SHARE_HANG_UP);
  EXPECT_TRUE(WaitFor([&] { return !bob->hasMembers(); }));
  EXPECT_EQ(Log().last(), QStringLiteral("|No conference"));
}

TEST_F(SharePictures, WithoutAnActiveAlbumAReceivedPictureIsDropped) {
  Open();
  messages.answers << mb::IDYES;
  std::unique_ptr<ConferenceLink> bob = Member();
  CQuirvelDoc other;
  auto *picture = new MyPicture(&other, WriteJpeg(QStringLiteral("p.jpg")), PictureKind::Jpeg);
  other.AppendPicture(picture);
  ASSERT_TRUE(bob->send(0, EncodePictureXml(picture->xmlEncode(0))));
  ASSERT_TRUE(WaitFor([&] { return Log().contains("Bob|<Pic>"); }));
  EXPECT_FALSE(QDir(Folder(QStringLiteral("received"))).exists() && !QDir(Folder(QStringLiteral("received"))).isEmpty());
}

TEST_F(SharePictures, SaveXmlAndLoadXmlCarryThePictureThroughTheFolder) {
  CQuirvelView *view = AlbumWith({QStringLiteral("one.jpg")});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  album->pFirstPicture->sComment = QStringLiteral("Carried");
  album->pFirstPicture->nViewFlags |= 1;
  Open();
  Click(ids::IDC_SHARE_SAVE_XML);
  QFile saved(Folder(QStringLiteral("received/MyPicture.xml")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().endsWith("\r\n"));
  Click(ids::IDC_SHARE_LOAD_XML);
  ASSERT_EQ(album->RecountPictures(), 2);
  EXPECT_EQ(album->GetPictureByIndex(1)->sComment, QStringLiteral("Carried"));
  // Without the file the user is told why.
  QFile::remove(saved.fileName());
  Click(ids::IDC_SHARE_LOAD_XML);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("MyPicture.xml")));
  EXPECT_EQ(album->RecountPictures(), 2);
}

// --- two processes of the program ---

// A copy of the program in a process of its own (sharing_peer), driven through its input.
class Peer {
 public:
  Peer() {
    process.setProgram(testing_support::binaryDir() + QStringLiteral("/bin/sharing_peer"));
    process.setArguments({QStringLiteral("--gtest_filter=SharingPeer.Serve")});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
  }
  ~Peer() {
    if (process.state() != QProcess::NotRunning) {
      Send(QStringLiteral("quit"));
      if (!process.waitForFinished(10000)) process.kill();
    }
  }
  void Send(const QString &command) {
    process.write(command.toUtf8() + '\n');
    process.waitForBytesWritten(1000);
  }
  // Waits for the next line of its output that begins with `start` and holds `part`; the lines
  // before it are passed over. The line, or nothing after the time-out.
  QString Expect(const QString &start, const QString &part = QString(), int ms = 20000) {
    QString found;
    WaitFor(
        [&] {
          if (!found.isEmpty()) return true;
          while (process.canReadLine()) lines << QString::fromUtf8(process.readLine()).trimmed();
          for (; next < lines.size(); ++next) {
            if (lines[next].startsWith(start) && lines[next].contains(part)) {
              found = lines[next++];
              return true;
            }
          }
          return process.state() == QProcess::NotRunning;
        },
        ms);
    return found;
  }

  QProcess process;
  QStringList lines;
  qsizetype next = 0;
};

TEST_F(SharePictures, TwoProcessesOfTheProgramShareMessagesAndPicturesAndDropAPeerThatSendsGarbage) {
  Peer ann, bob;
  ASSERT_EQ(ann.Expect("ready"), "ready") << ann.process.readAllStandardError().toStdString();
  ASSERT_EQ(bob.Expect("ready"), "ready");
  ann.Send("wait");
  const QString waiting = ann.Expect("waiting ");
  const quint16 port = quint16(waiting.section(' ', 1).toUInt());
  ASSERT_NE(port, 0) << waiting.toStdString();
  bob.Send(QStringLiteral("call %1").arg(port));
  // Ann's user is asked, and accepts; both see the other join.
  EXPECT_FALSE(ann.Expect("box ", "calls to share pictures").isEmpty());
  EXPECT_FALSE(ann.Expect("log ", "<joined>").isEmpty()) << ann.lines.join("\n").toStdString();
  EXPECT_FALSE(bob.Expect("log ", "<joined>").isEmpty()) << bob.lines.join("\n").toStdString();

  bob.Send("say Hello from Bob");
  EXPECT_FALSE(ann.Expect("log ", "<Text> | Hello from Bob").isEmpty()) << ann.lines.join("\n").toStdString();
  bob.Send("send");
  EXPECT_FALSE(ann.Expect("log ", "<Pic>").isEmpty());
  EXPECT_FALSE(ann.Expect("log ", "<Pic>").isEmpty());
  // Ann's album now holds her two pictures and Bob's two.
  const QString album = ann.Expect("album ");
  EXPECT_EQ(album.split(' ').size(), 5) << album.toStdString();
  EXPECT_TRUE(album.endsWith(QStringLiteral("%1-one.jpg %1-two.jpg").arg(bob.process.processId()))) << album.toStdString();
  ann.Send("say Thanks");
  EXPECT_FALSE(bob.Expect("log ", "<Text> | Thanks").isEmpty()) << bob.lines.join("\n").toStdString();

  // Something that is not the program calls Ann and sends garbage: it is dropped, and Bob stays.
  QTcpSocket garbage;
  garbage.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(garbage.waitForConnected(5000));
  garbage.write(QByteArray("\x10\x00\x00\x00this is no greeting", 22));
  EXPECT_TRUE(WaitFor([&] { return garbage.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_FALSE(ann.Expect("log ", "<dropped>").isEmpty()) << ann.lines.join("\n").toStdString();
  bob.Send("say still here");
  EXPECT_FALSE(ann.Expect("log ", "<Text> | still here").isEmpty()) << ann.lines.join("\n").toStdString();
}

}  // namespace
