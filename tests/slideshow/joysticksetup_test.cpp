// The joystick set-up dialog with a joystick fed through a pipe: the command lines, assigning a
// held combination after three more steps (and not before), a new combination restarting the
// count, Cancel ending the wait without closing the dialog, no joystick, Clear, switching to the
// other joystick's map from the profile, and the profile after OK and after Cancel. Leaves a
// picture of the dialog in the test output.
#include "slideshow/joysticksetup.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "core/app.h"
#include "resources/ids.h"
#include "tests/slideshow/joystickfeed.h"
#include "tests/support/testsupport.h"
#include "windows/ctrlid.h"

namespace {

using fs_test::JoystickFeed;

// A js_event carries time, value, type and number, in that order; the value is 1 for a press and 0
// for a release. Button numbers count from 0 here, while the dialog's texts count from 1:
// Button(0, true) shows up as button 1 and as bit 0 of a button mask.
js_event Button(int number, bool down) {
  return {0, std::int16_t(down ? 1 : 0), JS_EVENT_BUTTON, std::uint8_t(number)};
}

class JoystickSetupTest : public ::testing::Test {
 protected:
  // Puts the shared application object back to a known state, since it outlives each test. The
  // fixture's members are built before SetUp runs, so the map is loaded with the scoped profile
  // already in place.
  void SetUp() override {
    theApp.m_customTools.clear();
    theApp.settings().nJoystick = 0;
    theApp.LoadJoystickCommandMap(0);
  }
  // A missing control and one of another widget type both give null here, so either fails the
  // expectation along with its id.
  template <typename W>
  W *Get(QWidget &dialog, int id) {
    auto *w = qobject_cast<W *>(FindControl(&dialog, id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  QString Status(QWidget &d) { return Get<QLabel>(d, ids::IDC_JOY_STATUS)->text(); }
  QString Line(QWidget &d, int row) { return Get<QListWidget>(d, ids::IDC_JOY_COMMANDS)->item(row)->text(); }
  // Feeds button changes and returns only when the pipe has been read empty, so a PollButtons call
  // afterwards sees the new state. Events report changes, not the whole state: a button pressed in
  // an earlier call stays held until a release is written.
  void Hold(const std::vector<js_event> &events) {
    feed.Write(events);
    QTRY_COMPARE_WITH_TIMEOUT(feed.Pending(), 0, 5000);
    QCoreApplication::processEvents();
  }

  testing_support::ScopedProfile profile;
  JoystickFeed feed;
};

TEST_F(JoystickSetupTest, CommandLinesNameTheCommandAndItsButtons) {
  // Bit n of the mask stands for button n + 1: 0x5 has bits 0 and 2 set, giving "1,3", and bit 31
  // gives "32". At most the two lowest buttons are listed.
  EXPECT_EQ(CJoystickSetupDlg::ButtonNumbers(0x5), QStringLiteral("1,3"));
  EXPECT_EQ(CJoystickSetupDlg::ButtonNumbers(0x7), QStringLiteral("1,2")) << "the third button is not shown";
  EXPECT_EQ(CJoystickSetupDlg::ButtonNumbers(0), QStringLiteral("-"));
  EXPECT_EQ(CJoystickSetupDlg::ButtonNumbers(0x80000000u), QStringLiteral("32"));
  EXPECT_EQ(CJoystickSetupDlg::CommandLine({2, 3}), QStringLiteral("Quit slideshow\tButton: 1,2"));
  CustomTool tool;
  tool.sCaption = QStringLiteral("Stamp the date");
  theApp.m_customTools = {tool};
  // Command 100 takes its caption from the first custom tool; mask 16 is bit 4, hence button 5.
  EXPECT_EQ(CJoystickSetupDlg::CommandLine({100, 16}), QStringLiteral("Stamp the date\tButton: 5"));
  // The tool goes before the dialog is built, so the 17 rows expected below are counted without
  // custom tools.
  theApp.m_customTools.clear();

  CJoystickSetupDlg dialog(0, theApp.input().pJoyCommands);
  dialog.EnsureInitialized();
  auto *list = Get<QListWidget>(dialog, ids::IDC_JOY_COMMANDS);
  ASSERT_EQ(list->count(), 17);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(Line(dialog, 0), QStringLiteral("Next picture\tButton: 1"));
  EXPECT_EQ(Line(dialog, 16), QStringLiteral("Activate associated URL\tButton: -"));
  EXPECT_EQ(Status(dialog), QStringLiteral("-"));
}

TEST_F(JoystickSetupTest, HeldCombinationIsAssignedAfterThreeMoreSteps) {
  ASSERT_TRUE(feed.Create(0));
  CJoystickSetupDlg dialog(0, theApp.input().pJoyCommands);
  dialog.EnsureInitialized();
  // With an hour between timer polls, only the explicit PollButtons calls advance the count, which
  // makes the number of steps exact.
  dialog.SetPollInterval(3600 * 1000);  // the test takes the steps
  Get<QListWidget>(dialog, ids::IDC_JOY_COMMANDS)->setCurrentRow(6);
  Get<QPushButton>(dialog, ids::IDC_JOY_ASSIGN)->click();
  ASSERT_TRUE(dialog.IsAssigning());
  EXPECT_EQ(Status(dialog), QStringLiteral("Press the joystick button(s) or ESC to cancel"));
  // While the dialog waits for buttons, nothing that could confirm it, switch the joystick or
  // change the selected line may be used.
  for (int id : {ids::IDOK, ids::IDC_JOY_NUMBER_SPIN, ids::IDC_JOY_COMMANDS, ids::IDC_JOY_ASSIGN, ids::IDC_JOY_CLEAR})
    EXPECT_FALSE(FindControl(&dialog, id)->isEnabled()) << id;

  // A poll with no button down must not be taken as a combination to assign.
  dialog.PollButtons();  // nothing held yet
  Hold({Button(0, true)});
  dialog.PollButtons();
  dialog.PollButtons();
  // Button 2 joins before the count ends: the count starts again for 1 + 2.
  Hold({Button(1, true)});
  // The first of these polls sees mask 3 instead of 1 and starts the count afresh; the next two
  // leave it one short. Had the two polls of button 1 alone still counted, the wait would end
  // within this loop.
  for (int step = 0; step < 3; ++step) {
    dialog.PollButtons();
    EXPECT_TRUE(dialog.IsAssigning()) << "held for less than four steps: step " << step;
  }
  dialog.PollButtons();
  EXPECT_FALSE(dialog.IsAssigning());
  // Buttons 1 and 2 are bits 0 and 1, so the mask is 1 + 2 = 3.
  EXPECT_EQ(dialog.Map()[6].dwButtons, 3u);
  EXPECT_EQ(Line(dialog, 6), QStringLiteral("Normal size\tButton: 1,2"));
  EXPECT_EQ(Get<QListWidget>(dialog, ids::IDC_JOY_COMMANDS)->currentRow(), 6);
  EXPECT_EQ(Status(dialog), QStringLiteral("Button assigned"));
  EXPECT_TRUE(FindControl(&dialog, ids::IDOK)->isEnabled());
}

TEST_F(JoystickSetupTest, CancelEndsTheWaitNotTheDialog) {
  ASSERT_TRUE(feed.Create(0));
  CJoystickSetupDlg dialog(0, theApp.input().pJoyCommands);
  dialog.EnsureInitialized();
  // The dialog has to be shown, as the checks below tell ending the wait from closing the dialog
  // by its visibility.
  dialog.show();
  Get<QPushButton>(dialog, ids::IDC_JOY_ASSIGN)->click();
  ASSERT_TRUE(dialog.IsAssigning());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.IsAssigning());
  EXPECT_TRUE(dialog.isVisible()) << "Escape while assigning keeps the dialog open";
  EXPECT_EQ(Status(dialog), QStringLiteral("Canceled by user"));
  // With no wait in progress, Cancel closes the dialog as rejected.
  Get<QPushButton>(dialog, ids::IDCANCEL)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(JoystickSetupTest, NoJoystickClearAndTheOtherJoysticksMap) {
  // Stored before the switch to joystick 1 further down, which reads this value. No pipe is
  // created in this test, so Assign reports the missing joystick and no wait begins.
  theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Joy1CmdBtn0"), 16);
  CJoystickSetupDlg dialog(0, theApp.input().pJoyCommands);
  dialog.EnsureInitialized();
  Get<QPushButton>(dialog, ids::IDC_JOY_ASSIGN)->click();
  EXPECT_EQ(Status(dialog), QStringLiteral("No joystick !"));
  EXPECT_FALSE(dialog.IsAssigning());

  auto *list = Get<QListWidget>(dialog, ids::IDC_JOY_COMMANDS);
  list->setCurrentRow(2);
  Get<QPushButton>(dialog, ids::IDC_JOY_CLEAR)->click();
  EXPECT_EQ(dialog.Map()[2].dwButtons, 0u);
  EXPECT_EQ(Line(dialog, 2), QStringLiteral("Quit slideshow\tButton: -"));
  EXPECT_EQ(list->currentRow(), 2);

  // The other joystick: its map as the profile holds it; the unconfirmed change is dropped.
  auto *spin = Get<QSpinBox>(dialog, ids::IDC_JOY_NUMBER_SPIN);
  spin->stepUp();
  EXPECT_EQ(dialog.Joystick(), 1);
  EXPECT_EQ(dialog.Map()[0].dwButtons, 16u);
  // Entry 2 has no stored value for joystick 1, so it shows the default 3; the 0 set by Clear
  // belonged to joystick 0's map.
  EXPECT_EQ(dialog.Map()[2].dwButtons, 3u);
  EXPECT_EQ(list->currentRow(), 2) << "the selection stays";
  spin->stepUp();
  EXPECT_EQ(dialog.Joystick(), 1) << "only joysticks 0 and 1";
}

TEST_F(JoystickSetupTest, OkWritesTheProfileAndCancelLeavesIt) {
  {
    // The handler stands in for the user: it works on the dialog that RunJoystickSetup opens and
    // returns its result code. The enclosing block removes it before the next handler is
    // installed.
    ScopedDialogHandler cancel([](QDialog &d) {
      auto &dialog = static_cast<CJoystickSetupDlg &>(d);
      dialog.OnClear();
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(RunJoystickSetup(nullptr));
  }
  // The default of -1 is no valid mask or joystick number here, so getting it back proves that the
  // key was never written.
  EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Joy0CmdBtn0"), -1), -1);
  EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("NumJoystick"), -1), -1);
  // Clear changed only the dialog's copy; the program's map keeps its default of button 1.
  EXPECT_EQ(theApp.input().pJoyCommands[0].dwButtons, 1u);

  theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Joy1CmdBtn4"), 64);
  {
    ScopedDialogHandler ok([](QDialog &d) {
      auto &dialog = static_cast<CJoystickSetupDlg &>(d);
      // The switch comes first, because it loads joystick 1's map and would drop a Clear made
      // before it.
      dialog.OnChangeJoystick(1);
      dialog.OnClear();  // the first line: next picture
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(RunJoystickSetup(nullptr));
  }
  EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("NumJoystick"), -1), 1);
  EXPECT_EQ(theApp.settings().nJoystick, 1);
  // Entry 0 was cleared, entry 4 is the 64 stored above, and the others are defaults; 12, for
  // instance, is bits 2 and 3, buttons 3 and 4.
  const int expected[17] = {0, 2, 3, 4, 64, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // OK writes all 17 entries, zeros included, and the program's own map takes the same values
  // without a restart.
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Joy1CmdBtn%1").arg(i), -1), expected[i])
        << i;
    EXPECT_EQ(theApp.input().pJoyCommands[std::size_t(i)].dwButtons, std::uint32_t(expected[i])) << i;
  }
  EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Joy0CmdBtn0"), -1), -1)
      << "the other joystick's keys are left alone";
}

TEST_F(JoystickSetupTest, Screenshot) {
  CJoystickSetupDlg dialog(0, theApp.input().pJoyCommands);
  dialog.EnsureInitialized();
  dialog.resize(460, 420);
  dialog.show();
  Get<QListWidget>(dialog, ids::IDC_JOY_COMMANDS)->setCurrentRow(2);
  // Lets pending layout and paint events run before the dialog is grabbed.
  QCoreApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  // Only the grab itself is checked; the saved picture is there to be looked at.
  EXPECT_FALSE(shot.isNull());
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("joysticksetup.png")));
}

}  // namespace
