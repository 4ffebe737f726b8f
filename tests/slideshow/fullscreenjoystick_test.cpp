// The joystick in the full-screen window, fed through a pipe that stands where the joystick device
// would be: button combinations run the commands of the map once per change, without the focus
// nothing but the stick acts, the stick pans faster the further it is pushed and keeps panning
// while held, the hat's diagonals page, a device that is missing or goes away turns the joystick
// off quietly.
#include "slideshow/fullscreenjoystick.h"

#include <gtest/gtest.h>
#include <linux/joystick.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <vector>

#include "core/app.h"
#include "resources/ids.h"
#include "slideshow/fullscreeninput.h"
#include "tests/slideshow/fullscreeninputrecorder.h"
#include "tests/slideshow/joystickfeed.h"
#include "tests/support/testsupport.h"
#include "windows/virtualkeys.h"

namespace {

using fs_test::JoystickFeed;
using fs_test::Recorder;
using fs_test::Scroll;

class FullScreenJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(feed.Create(0));
    theApp.LoadJoystickCommandMap(0);  // the defaults: 1 next, 2 previous, 1+2 quit, 3 zoom in ...
    theApp.settings().nJoystickScroll = 50;
    FullScreenJoystick::ForgetLastButtons();
  }
  void TearDown() override { JoystickDevice::SetDevicePattern(QString()); }

  // Starts the joystick on the window, the focus given or not.
  void Start(std::vector<JoystickDevice::AxisRole> roles = {}) {
    joystick = std::make_unique<FullScreenJoystick>(target, input, [this] { return focus; });
    if (!roles.empty()) joystick->Device().SetAxisRoles(roles);
    ASSERT_TRUE(joystick->Start(0));
  }
  // Writes records and waits until the device has read them.
  void Feed(const std::vector<js_event> &events) {
    QSignalSpy spy(&joystick->Device(), &JoystickDevice::changed);
    feed.Write(events);
    ASSERT_TRUE(spy.wait(5000));
  }

  testing_support::ScopedProfile profile;
  JoystickFeed feed;
  Recorder target;
  FullScreenInput input{target};
  bool focus = true;
  std::unique_ptr<FullScreenJoystick> joystick;
};

js_event Button(int number, bool down) {
  return {0, std::int16_t(down ? 1 : 0), JS_EVENT_BUTTON, std::uint8_t(number)};
}
js_event Axis(int number, int value) { return {0, std::int16_t(value), JS_EVENT_AXIS, std::uint8_t(number)}; }

TEST_F(FullScreenJoystickTest, ButtonsRunTheirCommandOncePerChange) {
  Start();
  Feed({Button(0, true)});
  Feed({Axis(0, 100)});  // the stick moves in its rest area: the held button does not repeat
  Feed({Button(0, false)});
  Feed({Button(0, true)});
  Feed({Button(1, true)});  // buttons 1 and 2 together: quit
  Feed({Button(0, false), Button(1, false)});
  Feed({Button(0, true), Button(1, true)});  // pressed at once: quit, never next
  EXPECT_EQ(target.commands, (std::vector<int>{ids::ID_NEXT_PICTURE, ids::ID_NEXT_PICTURE, ids::ID_QUIT_SLIDESHOW,
                                               ids::ID_QUIT_SLIDESHOW}));
  EXPECT_TRUE(target.scrolls.empty());
}

TEST_F(FullScreenJoystickTest, MapEntriesActAsKeysAndCustomTools) {
  theApp.input().pJoyCommands = {{8, 0x1}, {14, 0x2}, {100 + 2, 0x4}, {16, 0x8}};
  target.state.useNavigation = 3;
  Start();
  for (int b = 0; b < 4; ++b) {
    Feed({Button(b, true)});
    Feed({Button(b, false)});
  }
  EXPECT_EQ(target.commands, (std::vector<int>{ids::ID_SHOW_COMMENT, ids::ID_FS_RESTART_PLAY, ids::ID_FS_OPEN_URL}));
  EXPECT_EQ(target.tools, std::vector<int>{2});
}

TEST_F(FullScreenJoystickTest, WithoutTheFocusOnlyTheStickActs) {
  focus = false;
  Start();
  Feed({Button(0, true)});
  EXPECT_TRUE(target.commands.empty());
  Feed({Axis(1, 32767)});  // pushed fully down
  ASSERT_FALSE(target.scrolls.empty());
  EXPECT_EQ(target.scrolls.front(), (Scroll{vk::kNext, false, (65535 / 2048 - 20) * 50 / 100 + 1, {}}));
}

TEST_F(FullScreenJoystickTest, StickPansWhileHeldAndStopsAtRest) {
  Start();
  Feed({Axis(0, -32767)});  // fully left: position 1
  ASSERT_EQ(target.scrolls.size(), 1u);
  EXPECT_EQ(target.scrolls[0], (Scroll{vk::kHome, false, (12 - 1 / 2048) * 50 / 100 + 1, {}}));
  // Held, it pans again on the next steps.
  QTRY_VERIFY_WITH_TIMEOUT(target.scrolls.size() >= 3, 5000);
  EXPECT_TRUE(joystick->IsRepeating());
  Feed({Axis(0, 0)});
  EXPECT_FALSE(joystick->IsRepeating()) << "at rest nothing runs";
}

TEST_F(FullScreenJoystickTest, SpeedFollowsHowFarTheStickIsPushed) {
  theApp.settings().nJoystickScroll = 100;
  Start();
  // Just outside the rest area to the right: x = 40960 is the first position that pans.
  Feed({Axis(0, 40960 - 32768)});
  ASSERT_FALSE(target.scrolls.empty());
  EXPECT_EQ(target.scrolls.front(), (Scroll{vk::kEnd, false, 1, {}}));
  joystick->Stop();
  target.scrolls.clear();
  Start();
  Feed({Axis(0, 26624 - 32768)});  // just inside the rest area on the left
  EXPECT_TRUE(target.scrolls.empty());
}

TEST_F(FullScreenJoystickTest, HatDiagonalsJumpToTheCorners) {
  using R = JoystickDevice::AxisRole;
  Start({R::X, R::Y, R::HatX, R::HatY});
  Feed({Axis(2, 32767), Axis(3, -32767)});  // top right
  ASSERT_FALSE(target.scrolls.empty());
  EXPECT_EQ(target.scrolls.front(), (Scroll{vk::kPrior, true, 1, {}}));
  Feed({Axis(2, 0), Axis(3, 0)});
  target.scrolls.clear();
  Feed({Axis(2, 0), Axis(3, 32767)});  // straight down: nothing
  EXPECT_TRUE(target.scrolls.empty());
  Feed({Axis(2, -32767), Axis(3, 32767)});  // bottom left
  ASSERT_FALSE(target.scrolls.empty());
  EXPECT_EQ(target.scrolls.front(), (Scroll{vk::kEnd, true, 1, {}}));
}

TEST_F(FullScreenJoystickTest, MissingOrLostDeviceTurnsTheJoystickOff) {
  joystick = std::make_unique<FullScreenJoystick>(target, input, [] { return true; });
  EXPECT_FALSE(joystick->Start(1)) << "no js1 in the feed folder";
  EXPECT_FALSE(joystick->Device().IsOpen());

  Start();
  QSignalSpy lost(&joystick->Device(), &JoystickDevice::lost);
  feed.Close();
  ASSERT_TRUE(lost.wait(5000));
  EXPECT_FALSE(joystick->Device().IsOpen());
  EXPECT_TRUE(target.commands.empty());
}

TEST_F(FullScreenJoystickTest, RecordsSplitAcrossReadsAreJoined) {
  Start();
  const js_event e = Button(0, true);
  const char *bytes = reinterpret_cast<const char *>(&e);
  feed.WriteBytes(QByteArray(bytes, 3));
  QTRY_COMPARE_WITH_TIMEOUT(feed.Pending(), 0, 5000);  // the device has read the first part
  EXPECT_TRUE(target.commands.empty());
  feed.WriteBytes(QByteArray(bytes + 3, sizeof e - 3));
  QTRY_COMPARE_WITH_TIMEOUT(target.commands.size(), std::size_t(1), 5000);
  EXPECT_EQ(target.commands.front(), ids::ID_NEXT_PICTURE);
}

}  // namespace
