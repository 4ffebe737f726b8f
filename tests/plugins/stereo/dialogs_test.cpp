// The plug-in's dialogs, driven offscreen as a user drives them: the set-up dialog's list, preview
// and saving; the Dubois dialog's presets; the Cut-and-Send dialog's modes, start, stop and send.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plugins/stereo/cutandsenddlg.h"
#include "plugins/stereo/dialogkit.h"
#include "plugins/stereo/duboisdlg.h"
#include "plugins/stereo/duospecapp.h"
#include "plugins/stereo/duospecids.h"
#include "plugins/stereo/setupdlg.h"
#include "tests/plugins/stereo/stereotestkit.h"
#include "tests/support/testsupport.h"

namespace {

using namespace duospec;
using stereo_test::FakeHost;

template <typename W>
W *control(const QWidget *dialog, int id) {
  // The result is null both when no control has this id and when the control is of another class.
  // Most callers use it directly, so a wrong id or type ends in a crash rather than a failed
  // check.
  return qobject_cast<W *>(FindById(dialog, id));
}

class DuospecDialogs : public ::testing::Test {
 protected:
  // The application object is a singleton that outlives each test, so its settings are read afresh
  // here. The fake host is a member and exists by the time this runs.
  void SetUp() override { app().InitSettings(); }
  void TearDown() override {
    // A link left running would carry over into the next test, since it belongs to the singleton.
    app().link.Stop();
    SetModalHandler(nullptr);
  }
  static CDuospecApp &app() { return CDuospecApp::Instance(); }
  // Types are chosen by their code, not by their place in the list. A code that is not there gives
  // index -1, which leaves nothing selected.
  static void selectType(QComboBox *types, int code) { types->setCurrentIndex(types->findData(code)); }
  FakeHost host;
  const QString section = QStringLiteral("QPX_Duospec");
};

TEST_F(DuospecDialogs, SetupListsTheTypesAndPreviewsTheSample) {
  host.set(section, QStringLiteral("ProcessType"), QStringLiteral("99"));
  // SetUp has already read the settings, so a value put into the profile afterwards takes effect
  // only once they are read again.
  app().InitSettings();
  CDuospecSetupDlg dialog;
  dialog.show();
  auto *types = control<QComboBox>(&dialog, ids::kProcessType);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->count(), 25);
  EXPECT_EQ(types->itemText(0), QStringLiteral("Side by side (parallel or crossed view)  [0]"));
  EXPECT_EQ(types->currentIndex(), 0) << "a saved type that is not in the list selects the first";
  EXPECT_TRUE(control<QLabel>(&dialog, ids::kVersion)->text().endsWith(QStringLiteral(" [Unicode]")));

  auto *cutAndSend = control<QPushButton>(&dialog, ids::kCutAndSendParameters);
  struct Case {
    int type;
    bool cutAndSend;
    // Each half of the sample is 160 x 120: shown alone it keeps that size, side by side the pair
    // is 320 wide, and stacked it is 240 high.
    int width, height;  // of the preview
  } cases[] = {{kColorAnaglyph, false, 160, 120}, {kCutAndSendSource, true, 320, 120}, {kCutAndSendDisplay, true, 320, 120},
               {kSplitAnaglyph, false, 320, 120}, {kOnePicture, false, 160, 120},     {kOverUnder, false, 160, 240}};
  for (const Case &c : cases) {
    selectType(types, c.type);
    EXPECT_EQ(cutAndSend->isEnabled(), c.cutAndSend) << c.type;
    EXPECT_EQ(stereo_test::WidthOf(dialog.PreviewPicture()), c.width) << c.type;
    EXPECT_EQ(stereo_test::HeightOf(dialog.PreviewPicture()), c.height) << c.type;
  }
  // The one entry is the type that the test itself put in at the start.
  EXPECT_EQ(host.profile.size(), 1) << "nothing is written before OK";
  EXPECT_EQ(app().settings.processType, 99) << "nor is anything live";

  // A ratio out of range keeps the dialog open and says so.
  control<QLineEdit>(&dialog, ids::kRatio)->setText(QStringLiteral("150"));
  // accept refuses by returning with the dialog still open. A caller must not take the call itself
  // as proof that anything was saved.
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(control<QLabel>(&dialog, ids::kSetupError)->isVisibleTo(&dialog));
  control<QLineEdit>(&dialog, ids::kRatio)->setText(QStringLiteral("1.8"));
  selectType(types, kDubois);
  // A click toggles the box. It starts unticked, as the profile holds nothing for it, so one click
  // turns swapping on.
  control<QCheckBox>(&dialog, ids::kSwapLeftRight)->click();
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(app().settings.processType, kDubois);
  EXPECT_TRUE(app().settings.swapLeftRight);
  // The profile stores the type's code, here 11 for kDubois, so the order of the list can change
  // without touching saved settings.
  EXPECT_EQ(host.value(section, QStringLiteral("ProcessType")), QStringLiteral("11"));
  EXPECT_EQ(host.value(section, QStringLiteral("SwapLeftRight")), QStringLiteral("1"));
  EXPECT_EQ(host.value(section, QStringLiteral("JPSratio")), QStringLiteral("1.8"));
  EXPECT_EQ(host.value(section, QStringLiteral("AnaBkgrnd")), QStringLiteral("0,0,0"));
  EXPECT_FALSE(host.value(section, QStringLiteral("DuboisMatrix")).isEmpty());
  // The fake host's keys are section and name in lower case, joined by a slash, which is why this
  // one is not spelled as the values above are.
  EXPECT_FALSE(host.profile.contains(QStringLiteral("qpx_duospec/super3dstation_pos"))) << "the dialog does not edit it";
}

TEST_F(DuospecDialogs, SetupCancelAndAHostThatCannotWriteChangeNothing) {
  {
    // The block destroys the first dialog before the host is taken away, so the second one starts
    // from scratch.
    CDuospecSetupDlg dialog;
    selectType(control<QComboBox>(&dialog, ids::kProcessType), kDubois);
    dialog.reject();
  }
  EXPECT_EQ(app().settings.processType, 0);
  host.canWrite = false;
  // Each lookup of a host function now gives null, so the OK below has nothing to write with.
  app().Init([](const char *) -> void * { return nullptr; });  // a host without any function
  {
    CDuospecSetupDlg dialog;
    selectType(control<QComboBox>(&dialog, ids::kProcessType), kDubois);
    dialog.accept();
  }
  // Here OK was pressed, not Cancel. The live settings stay at 0 because the new ones could not be
  // stored.
  EXPECT_EQ(app().settings.processType, 0);
}

TEST_F(DuospecDialogs, DuboisPresetsAreKeptByTheirExactNames) {
  // The set-up dialog holds the working matrix. The Dubois dialog edits its own fields and hands
  // them back only on accept.
  CDuospecSetupDlg setup;
  CDuboisMatrixDlg dialog(&setup);
  auto *names = control<QComboBox>(&dialog, ids::kPresetNames);
  auto *first = control<QLineEdit>(&dialog, ids::kFirstMatrixEdit);
  EXPECT_EQ(first->text(), QStringLiteral("0.437"));
  // Goes through the visible controls as a user would: name, first coefficient, then the button.
  // The other coefficients stay as they are.
  auto save = [&](const QString &name, const QString &value) {
    names->setEditText(name);
    first->setText(value);
    control<QPushButton>(&dialog, ids::kSavePreset)->click();
  };
  save(QStringLiteral("Mine"), QStringLiteral("0.5"));
  // Saving again under the same spelling replaces the preset, so the list still has one "Mine".
  // The lower-case name on the next line is a second entry.
  save(QStringLiteral("Mine"), QStringLiteral("0.6"));
  save(QStringLiteral("mine"), QStringLiteral("0.7"));
  EXPECT_EQ(dialog.PresetNames(), (QStringList{QStringLiteral("Mine"), QStringLiteral("mine")}));
  EXPECT_EQ(host.value(section, QStringLiteral("Dubois_Settings")), QStringLiteral("Mine|mine"));
  // The two names differ in the list but lead to the same profile key, so the last value saved,
  // 0.7, is the one found there.
  EXPECT_TRUE(host.profile.value(QStringLiteral("qpx_duospec/duboismatrix_mine")).startsWith(QStringLiteral("0.7,")))
      << "keys match without case, as in the profile";

  control<QPushButton>(&dialog, ids::kDefaultValues)->click();
  EXPECT_EQ(first->text(), QStringLiteral("0.437"));
  // Remove acts on the name in the edit field, so the name is put there first. The entry spelled
  // "Mine" stays in the list.
  names->setEditText(QStringLiteral("mine"));
  control<QPushButton>(&dialog, ids::kRemovePreset)->click();
  EXPECT_EQ(dialog.PresetNames(), QStringList{QStringLiteral("Mine")});
  EXPECT_FALSE(host.profile.contains(QStringLiteral("qpx_duospec/duboismatrix_mine")));

  first->setText(QStringLiteral("2"));
  dialog.reject();
  // The field held 2 when the dialog was cancelled, and 0.437 is the value from before it was
  // opened.
  EXPECT_EQ(setup.WorkingMatrix()[0], 0.437) << "Cancel keeps the working matrix";
  CDuboisMatrixDlg again(&setup);
  control<QLineEdit>(&again, ids::kFirstMatrixEdit)->setText(QStringLiteral("x"));
  again.accept();
  EXPECT_EQ(setup.WorkingMatrix()[0], 0.0) << "a number that does not read is 0";
  // The accept above reached only the set-up dialog's working copy, and that dialog was never
  // confirmed.
  EXPECT_TRUE(host.value(section, QStringLiteral("DuboisMatrix")).isEmpty()) << "only the set-up dialog's OK writes it";
}

TEST_F(DuospecDialogs, CutAndSendDialogInClientMode) {
  host.set(section, QStringLiteral("CAS_Client"), QStringLiteral("projector"));
  app().InitSettings();
  // Declared before the dialog, so the folder is removed only after the dialog has been destroyed.
  testing_support::TempDir folder;
  CCutAndSendDlg dialog(kCutAndSendDisplay);
  dialog.show();
  // Mind the wording: client mode is the display, which listens and receives, and server mode is
  // the source, which connects and sends.
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" (Client mode)")));
  EXPECT_FALSE(control<QLineEdit>(&dialog, ids::kRemoteComputer)->isEnabled());
  // Port 0 lets the system pick a free one, so the test does not depend on a certain port being
  // unused.
  control<QLineEdit>(&dialog, ids::kPort)->setText(QStringLiteral("0"));
  control<QPushButton>(&dialog, ids::kStart)->click();
  // The refusal is the first line in the log, and the check after it shows that the link was not
  // started.
  EXPECT_TRUE(dialog.Log()->item(0)->text().startsWith(QStringLiteral("Choose the folder"))) << "nothing listens without one";
  EXPECT_FALSE(app().link.IsStarted());

  control<QLineEdit>(&dialog, ids::kReceiveFolder)->setText(folder.path());
  control<QLineEdit>(&dialog, ids::kOnlyFrom)->setText(QStringLiteral("127.0.0.1"));
  control<QPushButton>(&dialog, ids::kStart)->click();
  EXPECT_TRUE(app().link.IsStarted());
  // The port in the log is the one really bound, which has to be asked of the link because the
  // field says 0.
  EXPECT_TRUE(dialog.Log()->currentItem()->text().contains(QStringLiteral(" is running on port %1").arg(app().link.DisplayPort())));
  EXPECT_FALSE(control<QPushButton>(&dialog, ids::kStart)->isEnabled());
  control<QPushButton>(&dialog, ids::kStop)->click();
  EXPECT_FALSE(app().link.IsStarted());
  EXPECT_TRUE(control<QPushButton>(&dialog, ids::kStart)->isEnabled());

  // Set after the link was stopped, and only saved: nothing is ever opened on 2044 here.
  control<QLineEdit>(&dialog, ids::kPort)->setText(QStringLiteral("2044"));
  dialog.accept();
  EXPECT_EQ(host.value(section, QStringLiteral("CAS_Port")), QStringLiteral("2044"));
  EXPECT_EQ(host.value(section, QStringLiteral("CAS_ReceiveFolder")), folder.path());
  EXPECT_EQ(host.value(section, QStringLiteral("CAS_OnlyFrom")), QStringLiteral("127.0.0.1"));
  // The remote computer's field is disabled in this mode, so OK must not overwrite the stored name
  // with what the field shows.
  EXPECT_EQ(host.value(section, QStringLiteral("CAS_Client")), QStringLiteral("projector")) << "client mode keeps it";
}

TEST_F(DuospecDialogs, CutAndSendDialogInServerModeGreetsAndSends) {
  // A display of the test's own: a socket that takes one connection and collects what comes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
  // Listening has to begin before Start is clicked, because the dialog connects during the click.
  // The system completes the connection by itself, so the click can return although accept is
  // called only later.
  ASSERT_EQ(::listen(listener, 1), 0);
  // getsockname takes the size of the buffer in this variable and then fills in the port that the
  // system chose.
  socklen_t length = sizeof sa;
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &length);
  const int port = ntohs(sa.sin_port);

  CCutAndSendDlg dialog(kCutAndSendSource);
  dialog.show();
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" (Server mode)")));
  EXPECT_EQ(control<QLineEdit>(&dialog, ids::kRemoteComputer)->text(), SocketChannel::GetLocalAddress())
      << "an empty remote computer shows this computer's address";
  control<QLineEdit>(&dialog, ids::kRemoteComputer)->setText(QStringLiteral("127.0.0.1"));
  control<QLineEdit>(&dialog, ids::kPort)->setText(QString::number(port));
  control<QPushButton>(&dialog, ids::kStart)->click();
  EXPECT_EQ(dialog.Log()->item(0)->text(), QStringLiteral("Connection established with client: 127.0.0.1 on port %1").arg(port));
  // This blocks, but the connection is already waiting, as the log line above has confirmed.
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  control<QLineEdit>(&dialog, ids::kTextToSend)->setText(QStringLiteral("hi"));
  // The second click sends the same text again, so the field is not cleared by sending. Neither
  // click waits for an answer, as the peer has sent none yet.
  control<QPushButton>(&dialog, ids::kSend)->click();
  control<QPushButton>(&dialog, ids::kSend)->click();
  // The greeting comes first although nobody typed it. All together it is 5 + 4 + 4 = 13
  // characters, or 26 bytes.
  const QString expected = QStringLiteral("VER\r\nhi\r\nhi\r\n");
  QByteArray got;
  QDeadlineTimer deadline(5000);
  // TCP may hand over the text in pieces, so they are collected until 26 bytes are there. Reading
  // does not block, and qWait keeps the dialog's events running between tries; a closed connection
  // just runs into the deadline.
  while (got.size() < expected.size() * 2 && !deadline.hasExpired()) {
    char buffer[256];
    const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) got.append(buffer, n);
    else QTest::qWait(5);
  }
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(got.constData()), got.size() / 2), expected);
  // The display's answer reaches the log.
  ::send(peer, u"+OK\r\n", 10, 0);
  // The log changes only while events are processed, which qWaitFor does. The newest line is the
  // current one, so that is the one compared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Log()->currentItem()->text() == QStringLiteral("+OK"); }, 5000));
  dialog.accept();
  EXPECT_EQ(host.value(section, QStringLiteral("CAS_Client")), QStringLiteral("127.0.0.1"));
  // Confirming the dialog does not stop the link. TearDown does that for this test.
  EXPECT_TRUE(app().link.IsStarted()) << "the link outlives the dialog";
  ::close(peer);
  ::close(listener);
}

}  // namespace
