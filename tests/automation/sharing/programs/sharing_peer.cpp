// A copy of the program for the picture-sharing tests: the program's main window with an album
// of a few pictures, and its Sharing pictures window opened by the Share command, in a process of
// its own. The test drives it through its input, one command a line, as a user would drive the
// window, and reads what it shows on its output:
//
//   wait              waits for calls on 127.0.0.1 at a free port    -> "waiting <port>"
//   call <port>       calls the copy waiting at that port
//   say <text>        sends an instant message to everyone
//   send              sends every picture of its album
//   quit              closes the window and ends
//
// Every line the window's log gains is written as "log <line>" (tabs as " | "), every change of
// its album as "album <names in order>", every message box as "box <text>"; callers are accepted.
#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <cstdio>
#include <unistd.h>

#include "automation/sharing/conferencelink.h"
#include "automation/sharing/sharepicturesdlg.h"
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

void Say(const QString &line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class SharingPeer : public view_test::ViewFixture {};

TEST_F(SharingPeer, Serve) {
  CQuirvelView *view = AlbumWith({QStringLiteral("%1-one.jpg").arg(getpid()), QStringLiteral("%1-two.jpg").arg(getpid())});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  MessageService::setHandler([](const MessageRequest &request) {
    Say(QStringLiteral("box ") + QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return request.type & mb::MB_YESNO ? mb::IDYES : mb::IDOK;
  });
  InstallPictureSharing();
  theApp.settings().nDebug = 2;
  view->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_SHARE_PICTURES));
  CSharePicturesDlg *window = SharePicturesWindow();
  ASSERT_TRUE(window->isVisible());
  auto control = [window](int id) { return FindControl(window, id); };
  static_cast<QLineEdit *>(control(ids::IDC_SHARE_FOLDER))->setText(Folder(QStringLiteral("received")));

  // What the window and the album show, as it changes.
  auto *log = static_cast<QListWidget *>(control(ids::IDC_SHARE_MESSAGES));
  QObject::connect(log->model(), &QAbstractItemModel::rowsInserted, [log](const QModelIndex &, int first, int last) {
    for (int row = first; row <= last; ++row) Say(QStringLiteral("log ") + log->item(row)->text().replace(QLatin1Char('\t'), QStringLiteral(" | ")));
  });
  QObject::connect(album, &CQuirvelDoc::picturesAdded, [album] {
    QStringList names;
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) names << p->getShortFileName();
    Say(QStringLiteral("album ") + names.join(QLatin1Char(' ')));
  });

  QEventLoop loop;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  auto run = [&](const QString &line) {
    const QString command = line.section(QLatin1Char(' '), 0, 0), rest = line.section(QLatin1Char(' '), 1);
    auto *computer = static_cast<QLineEdit *>(control(ids::IDC_SHARE_COMPUTER));
    auto *port = static_cast<QLineEdit *>(control(ids::IDC_SHARE_PORT));
    auto click = [&](int id) { static_cast<QPushButton *>(control(id))->click(); };
    if (command == QLatin1String("wait")) {
      computer->setText(QStringLiteral("127.0.0.1"));
      port->setText(QStringLiteral("0"));
      click(ids::IDC_SHARE_WAIT);
      Say(QStringLiteral("waiting ") + QString::number(window->Link() ? window->Link()->waitingPort() : 0));
    } else if (command == QLatin1String("call")) {
      computer->setText(QStringLiteral("127.0.0.1"));
      port->setText(rest);
      click(ids::IDC_SHARE_CALL);
    } else if (command == QLatin1String("say")) {
      static_cast<QLineEdit *>(control(ids::IDC_SHARE_TEXT))->setText(rest);
      click(ids::IDC_SHARE_SEND);
    } else if (command == QLatin1String("send")) {
      for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) p->nViewFlags |= 1;
      view->setFocus();
      click(ids::IDC_SHARE_SEND_PICTURES);
    } else if (command == QLatin1String("quit")) {
      click(ids::IDC_SHARE_CLOSE);
      loop.quit();
    }
  };
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      loop.quit();  // the test has gone
      return;
    }
    pending.append(buffer, n);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
      run(line);
    }
  });
  Say(QStringLiteral("ready"));
  loop.exec();
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
