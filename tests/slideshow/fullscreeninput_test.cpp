// The full-screen window's keys, mouse and wheel as a user gives them: the key table case by case
// (modifiers, the navigation word, the state conditions), custom tools before the table, the last
// key word, clicks against drags, the caption and right-click strips, the script's click wait, the
// stereo cursor's middle click, and the wheel's scrolling, zoom and stereo offset.
#include "slideshow/fullscreeninput.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <vector>

#include "core/app.h"
#include "core/customtool.h"
#include "resources/ids.h"
#include "tests/slideshow/fullscreeninputrecorder.h"
#include "windows/virtualkeys.h"

namespace {

using fs_test::Recorder;

// The cases keep their modifiers as one small int so that a table row can combine them with a
// plain |, as in kShift | kCtrl = 3. Qt's modifier flags are built from it by QtMods just before
// the event is made.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// Each bit is tested on its own, so combinations carry over: 3 gives Shift and Control together,
// and 0 gives no modifier. The keypad flag is not among these bits; a case sets it through its own
// field.
Qt::KeyboardModifiers QtMods(int mods) {
  Qt::KeyboardModifiers m;
  if (mods & kShift) m |= Qt::ShiftModifier;
  if (mods & kCtrl) m |= Qt::ControlModifier;
  if (mods & kAlt) m |= Qt::AltModifier;
  return m;
}

// Rows fill this by position. A row that needs one of the later fields has to spell out the ones
// before it: "false, true, false, 2" after the expected command leaves waiting, picture and
// history at their defaults and sets debug to 2. Adding a field anywhere but at the end shifts the
// meaning of the rows.
struct KeyCase {
  const char *name;
  int qtKey;
  int mods;
  bool keypad;
  // The navigation word. With 1 Space steps and with 2 it does nothing; for the mouse clicks
  // further down it is the other way round, 2 steps and 1 does not.
  int useNavigation;
  int expected;  // a command id, or fs_test::kScrolled / kMenu / 0 for nothing
  // The state the key meets.
  bool waiting = false;
  bool picture = true;
  // Given as "there is history", and turned round when it is copied to the target's historyEmpty,
  // so the default means nothing to go back to.
  bool history = false;
  int debug = 0;
  bool protectedAlbum = false;
};

// The fixture holds no state: each case makes its own Recorder and input, so commands recorded for
// one key cannot show up in the next.
class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Sends one key press and no release, so a command has to come from the press itself.
TEST_P(KeyTable, KeyGivesItsCommand) {
  const KeyCase &c = GetParam();
  Recorder target;
  target.state.useNavigation = c.useNavigation;
  target.state.waitingForClick = c.waiting;
  target.state.pictureShown = c.picture;
  target.state.historyEmpty = !c.history;
  target.state.debug = c.debug;
  target.state.albumProtected = c.protectedAlbum;
  // The input asks the target for its state when an event arrives, so the state may still be
  // changed after this line; tests further down do so between two events.
  FullScreenInput input(target);
  Qt::KeyboardModifiers mods = QtMods(c.mods);
  // The star on the keypad has the same Qt key code as the one on the main keys. This flag is what
  // tells them apart.
  if (c.keypad) mods |= Qt::KeypadModifier;
  QKeyEvent event(QEvent::KeyPress, c.qtKey, mods);
  input.KeyPress(&event);
  // For 0 the lists are checked directly. Otherwise Outcome() boils the record down to one number:
  // the first command if there is one, else kScrolled, else kMenu.
  if (c.expected == 0)
    EXPECT_TRUE(target.commands.empty() && target.scrolls.empty()) << target.Describe();
  else
    EXPECT_EQ(target.Outcome(), c.expected) << target.Describe();
}

using fs_test::kMenu;
using fs_test::kScrolled;

// The last argument names each test after its row, so the names must be unique and made of
// letters, digits or underscores, or the suite cannot be registered.
INSTANTIATE_TEST_SUITE_P(
    FullScreenInput, KeyTable,
    ::testing::Values(
        KeyCase{"EscEndsTheShow", Qt::Key_Escape, 0, false, 3, ids::ID_QUIT_SLIDESHOW},
        KeyCase{"EscCancelsAScriptsWait", Qt::Key_Escape, 0, false, 3, ids::ID_FS_CANCEL_CLICK_WAIT, true},
        KeyCase{"BrowserStopEndsTheShow", Qt::Key_Stop, 0, false, 3, ids::ID_QUIT_SLIDESHOW},
        KeyCase{"SpaceSteps", Qt::Key_Space, 0, false, 1, ids::ID_NEXT_PICTURE},
        KeyCase{"SpaceWithoutKeyNavigationDoesNothing", Qt::Key_Space, 0, false, 2, 0},
        KeyCase{"ShiftSpaceIsNotPlain", Qt::Key_Space, kShift, false, 1, 0},
        KeyCase{"BackspaceStepsBack", Qt::Key_Backspace, 0, false, 1, ids::ID_PREVIOUS_PICTURE},
        KeyCase{"BStepsBack", Qt::Key_B, 0, false, 1, ids::ID_PREVIOUS_PICTURE},
        KeyCase{"BWithoutKeyNavigationDoesNothing", Qt::Key_B, 0, false, 0, 0},
        KeyCase{"STogglesAutomatic", Qt::Key_S, 0, false, 3, ids::ID_AUTOMATIC_SLIDESHOW2},
        KeyCase{"PauseTogglesAutomatic", Qt::Key_Pause, 0, false, 3, ids::ID_AUTOMATIC_SLIDESHOW2},
        KeyCase{"PTogglesMultiple", Qt::Key_P, 0, false, 3, ids::ID_MULTIPLE_SLIDESHOW2},
        KeyCase{"FFits", Qt::Key_F, 0, false, 3, ids::ID_MAXIMIZED},
        KeyCase{"INormalSize", Qt::Key_I, 0, false, 3, ids::ID_NORMAL_SIZE},
        KeyCase{"ShiftIColourMatchingInDebugMode", Qt::Key_I, kShift, false, 3, ids::ID_FS_TOGGLE_COLOR_MATCHING, false,
                true, false, 2},
        KeyCase{"ShiftIWithoutDebugDoesNothing", Qt::Key_I, kShift, false, 3, 0},
        KeyCase{"HFitsHeight", Qt::Key_H, 0, false, 3, ids::ID_FS_FIT_HEIGHT},
        KeyCase{"VFitsWidth", Qt::Key_V, 0, false, 3, ids::ID_FS_FIT_WIDTH},
        KeyCase{"ZZoomsIn", Qt::Key_Z, 0, false, 3, ids::ID_FS_ZOOM_IN_STEP},
        KeyCase{"ShiftZZoomsOut", Qt::Key_Z, kShift, false, 3, ids::ID_FS_ZOOM_OUT_STEP},
        KeyCase{"ShiftCtrlZZoomsOut", Qt::Key_Z, kShift | kCtrl, false, 3, ids::ID_FS_ZOOM_OUT_STEP},
        KeyCase{"ShiftAltZZoomsOut", Qt::Key_Z, kShift | kAlt, false, 3, ids::ID_FS_ZOOM_OUT_STEP},
        KeyCase{"CtrlZDoesNothing", Qt::Key_Z, kCtrl, false, 3, 0},
        KeyCase{"MSmartSizing", Qt::Key_M, 0, false, 3, ids::ID_FS_SMART_DEFAULT},
        KeyCase{"CComment", Qt::Key_C, 0, false, 3, ids::ID_SHOW_COMMENT},
        KeyCase{"ShiftCInformationPopup", Qt::Key_C, kShift, false, 3, ids::ID_FS_INFO_POPUP_TOGGLE},
        KeyCase{"ShiftAltCInformationPopup", Qt::Key_C, kShift | kAlt, false, 3, ids::ID_FS_INFO_POPUP_TOGGLE},
        KeyCase{"CtrlCCopies", Qt::Key_C, kCtrl, false, 3, ids::ID_COPY_PICTURE},
        KeyCase{"ShiftCtrlCCopies", Qt::Key_C, kShift | kCtrl, false, 3, ids::ID_COPY_PICTURE},
        KeyCase{"CtrlCInAProtectedAlbumDoesNothing", Qt::Key_C, kCtrl, false, 3, 0, false, true, false, 0, true},
        KeyCase{"KCyclesCropping", Qt::Key_K, 0, false, 3, ids::ID_FS_CROP_CYCLE},
        KeyCase{"QAnimation", Qt::Key_Q, 0, false, 3, ids::ID_FS_TOGGLE_ANIMATION},
        KeyCase{"ARestartsPlayCommand", Qt::Key_A, 0, false, 3, ids::ID_FS_RESTART_PLAY},
        KeyCase{"CtrlLeftFrameBack", Qt::Key_Left, kCtrl, false, 3, ids::ID_FS_FRAME_BACK},
        KeyCase{"CtrlRightFrameForward", Qt::Key_Right, kCtrl, false, 3, ids::ID_FS_FRAME_FORWARD},
        KeyCase{"LeftScrolls", Qt::Key_Left, 0, false, 3, kScrolled},
        KeyCase{"ShiftRightScrolls", Qt::Key_Right, kShift, false, 3, kScrolled},
        KeyCase{"CtrlHomeScrolls", Qt::Key_Home, kCtrl, false, 3, kScrolled},
        KeyCase{"PageDownScrolls", Qt::Key_PageDown, 0, false, 3, kScrolled},
        KeyCase{"AltLeftGoesBack", Qt::Key_Left, kAlt, false, 3, ids::ID_GO_BACK},
        KeyCase{"ApplicationKeyOpensTheMenu", Qt::Key_Menu, 0, false, 3, kMenu},
        KeyCase{"KeypadStarReloads", Qt::Key_Asterisk, 0, true, 3, ids::ID_FS_RELOAD_PAN},
        KeyCase{"ShiftKeypadStarOnlyRestartsPanning", Qt::Key_Asterisk, kShift, true, 3, ids::ID_FS_PAN_AGAIN},
        KeyCase{"BrowserRefreshReloads", Qt::Key_Refresh, 0, false, 3, ids::ID_FS_RELOAD},
        KeyCase{"BrowserRefreshWithoutPictureDoesNothing", Qt::Key_Refresh, 0, false, 3, 0, false, false},
        KeyCase{"BrowserBackGoesBack", Qt::Key_Back, 0, false, 3, ids::ID_GO_BACK, false, true, true},
        // With nothing to go back to the key stands for what it means everywhere: the previous picture.
        KeyCase{"BrowserBackWithoutHistoryStepsBack", Qt::Key_Back, 0, false, 3, ids::ID_PREVIOUS_PICTURE2},
        KeyCase{"AltXIsSwallowed", Qt::Key_X, kAlt, false, 3, 0},
        KeyCase{"OtherKeysDoNothing", Qt::Key_X, 0, false, 3, 0}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Every row of the table names a command the window knows: a program command or its own.
TEST(FullScreenInput, KeyTableNamesOnlyKnownCommands) {
  for (const FullScreenKeyRow &row : FullScreenKeyTable()) {
    // The window's own commands are taken as one unbroken range of ids between these two. A new
    // one numbered outside it would fail here unless the bounds are moved.
    const bool own = row.command >= ids::ID_FS_CANCEL_CLICK_WAIT && row.command <= ids::ID_FS_PAN_AGAIN;
    // Negative values in the table stand for actions that are no command id.
    const bool special = row.command < 0;
    // The upper bound is exclusive: 57343 still counts as a program command, 57344 does not.
    const bool program = row.command >= 32768 && row.command < 57344;
    EXPECT_TRUE(own || special || program) << row.virtualKey << " -> " << row.command;
  }
}

// Ctrl turns the same kind of key from a step into a jump: End with Ctrl arrives with absolute
// true, Up without it with absolute false.
TEST(FullScreenInput, ScrollKeysPassTheKeyAndCtrlAsAbsolute) {
  Recorder target;
  FullScreenInput input(target);
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  input.KeyPress(&end);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  input.KeyPress(&up);
  ASSERT_EQ(target.scrolls.size(), 2u);
  // Scroll compares all four fields, so this also checks that a key gives the amount 1 and a zero
  // drag offset.
  EXPECT_EQ(target.scrolls[0], (fs_test::Scroll{vk::kEnd, true, 1, {}}));
  EXPECT_EQ(target.scrolls[1], (fs_test::Scroll{vk::kUp, false, 1, {}}));
}

TEST(FullScreenInput, CustomToolKeyComesBeforeTheTableAndSetsTheLastKeyWord) {
  Recorder target;
  // With key navigation on, Space would step the show, so the empty command list below proves that
  // the tool took the key.
  target.state.useNavigation = 1;
  FullScreenInput input(target);
  CustomTool tool;
  tool.sCaption = QStringLiteral("Stamp");
  tool.nVirtKey = vk::kSpace;
  tool.nModifiers = CustomTool::kModExtended;  // the extended-key bit is never compared
  // The tool list is global to the program. It is emptied again right after the key press, so that
  // the next key here and the tests that follow meet no tool.
  theApp.m_customTools = {tool};
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  input.KeyPress(&space);
  theApp.m_customTools.clear();
  // A tool is reported by its index in the list, so the single tool is 0.
  EXPECT_EQ(target.tools, std::vector<int>{0});
  EXPECT_TRUE(target.commands.empty()) << "Space bound to a tool no longer steps the show";

  QKeyEvent shiftCtrlF(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
  input.KeyPress(&shiftCtrlF);
  // The low word holds the key and the high word the modifiers, here 3 for Shift with Ctrl:
  // 0x30000 | 0x46 = 0x30046.
  EXPECT_EQ(theApp.input().nLastKey, 0x30000 | 'F');
}

// --- Mouse -----------------------------------------------------------------------------------

QMouseEvent Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The held buttons follow Qt's rule and describe the moment after the event: a press includes
  // its own button, a release no longer does. Local and global position are the same here.
  return QMouseEvent(type, QPointF(pos), QPointF(pos), button, held, mods);
}

// Sends a move to the release point before the release, as a real mouse would, so the input sees
// the whole distance. With equal points the move has length zero.
void Click(FullScreenInput &input, QPoint press, QPoint release, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent down = Mouse(QEvent::MouseButtonPress, press, button, button, mods);
  input.MousePress(&down);
  QMouseEvent move = Mouse(QEvent::MouseMove, release, Qt::NoButton, button, mods);
  input.MouseMove(&move);
  QMouseEvent up = Mouse(QEvent::MouseButtonRelease, release, button, Qt::NoButton, mods);
  input.MouseRelease(&up);
}

struct ClickCase {
  const char *name;
  QPoint press, release;
  int useNavigation;
  std::vector<int> expected;
};

// Like KeyTable without state of its own; the geometry is set in the test body and is the same for
// each row.
class ClickStrip : public ::testing::TestWithParam<ClickCase> {};

// A client of 800 x 600 with a caption strip of 40 pixels (y >= 560).
TEST_P(ClickStrip, ClickAndRelease) {
  const ClickCase &c = GetParam();
  Recorder target;
  target.state.useNavigation = c.useNavigation;
  target.state.clientHeight = 600;
  target.state.captionHeight = 40;
  target.state.menuStripHeight = 20;
  FullScreenInput input(target);
  Click(input, c.press, c.release);
  EXPECT_EQ(target.commands, c.expected) << target.Describe();
  // Only a script's click wait picks a point. An ordinary click leaves the (-1, -1) that means
  // none.
  EXPECT_EQ(input.PickedPoint(), QPoint(-1, -1));
  EXPECT_FALSE(input.IsDragging());
}

// The limit of eight pixels counts per axis: (8, -8) is still a click although its diagonal is
// over 11 pixels, while 9 on one axis alone is a drag. The strip starts at 600 - 40 = 560, so 559
// steps and 560 opens the popup. The last row moves 7 pixels into the strip, with navigation 0,
// since the popup does not depend on it.
INSTANTIATE_TEST_SUITE_P(
    FullScreenInput, ClickStrip,
    ::testing::Values(
        ClickCase{"ClickSteps", {400, 300}, {400, 300}, 2, {ids::ID_NEXT_PICTURE}},
        ClickCase{"EightPixelsIsStillAClick", {400, 300}, {408, 292}, 2, {ids::ID_NEXT_PICTURE}},
        ClickCase{"NinePixelsIsADrag", {400, 300}, {409, 300}, 2, {}},
        ClickCase{"WithoutMouseNavigationNothing", {400, 300}, {400, 300}, 1, {}},
        ClickCase{"JustAboveTheCaptionStripSteps", {400, 559}, {400, 559}, 2, {ids::ID_NEXT_PICTURE}},
        // The press opens the popup; its release is no second click.
        ClickCase{"CaptionStripOpensThePopupOnce", {400, 560}, {400, 560}, 2, {ids::ID_FS_INFO_POPUP_STRIP}},
        ClickCase{"ReleaseInTheCaptionStripOpensThePopup", {400, 555}, {400, 562}, 0, {ids::ID_FS_INFO_POPUP_STRIP}}),
    [](const ::testing::TestParamInfo<ClickCase> &info) { return std::string(info.param.name); });

TEST(FullScreenInput, DragMovesThePictureByTheMouseMovement) {
  Recorder target;
  // Mouse navigation is on, so a release taken for a click would step the show and be caught by
  // the empty command list below.
  target.state.useNavigation = 2;
  target.state.clientHeight = 600;
  FullScreenInput input(target);
  QMouseEvent down = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  input.MousePress(&down);
  EXPECT_TRUE(input.IsDragging());
  for (QPoint p : {QPoint(110, 95), QPoint(130, 95)}) {
    QMouseEvent move = Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    input.MouseMove(&move);
  }
  QMouseEvent up = Mouse(QEvent::MouseButtonRelease, {130, 95}, Qt::LeftButton, Qt::NoButton);
  input.MouseRelease(&up);
  ASSERT_EQ(target.scrolls.size(), 2u);
  // The offset is the previous point minus the new one: 100 - 110 = -10 and 100 - 95 = 5. The key
  // -1 marks a scroll that came from the mouse.
  EXPECT_EQ(target.scrolls[0], (fs_test::Scroll{-1, false, 1, QPoint(-10, 5)}));
  // Measured from the last move, not from the press: 110 - 130 = -20, where the distance from the
  // press would give -30.
  EXPECT_EQ(target.scrolls[1], (fs_test::Scroll{-1, false, 1, QPoint(-20, 0)}));
  EXPECT_EQ(target.zones.back(), FullScreenMouseZone::Dragging);
  EXPECT_TRUE(target.commands.empty()) << "a drag is no click";
  EXPECT_FALSE(input.IsDragging());
}

// The same press that starts a drag in the test above must not start one while several pictures
// are shown.
TEST(FullScreenInput, MultipleShowDoesNotDrag) {
  Recorder target;
  target.state.multipleShow = true;
  target.state.clientHeight = 600;
  FullScreenInput input(target);
  QMouseEvent down = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  input.MousePress(&down);
  EXPECT_FALSE(input.IsDragging());
}

// The strip is the bottom 20 pixels, from y = 580: 590 lies inside it and 200 well above.
TEST(FullScreenInput, RightButtonStripOpensTheUrlAndElsewhereTheMenu) {
  Recorder target;
  target.state.clientHeight = 600;
  target.state.menuStripHeight = 20;
  FullScreenInput input(target);
  Click(input, {300, 590}, {300, 590}, Qt::RightButton);
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_FS_OPEN_URL});
  Click(input, {300, 200}, {300, 200}, Qt::RightButton);
  // The list holds both clicks, so exactly one entry also shows that the click in the strip opened
  // no menu.
  EXPECT_EQ(target.menus, std::vector<QPoint>{QPoint(300, 200)});
}

TEST(FullScreenInput, ApplicationKeyActsAsARightReleaseAtTheMouse) {
  Recorder target;
  target.state.clientHeight = 600;
  target.state.menuStripHeight = 20;
  FullScreenInput input(target);
  QKeyEvent apps(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  // A key event carries no mouse position, so the input uses the last one it was told. This sets
  // it without sending a mouse event.
  input.ForceMouseMove({200, 150});
  input.KeyPress(&apps);
  EXPECT_EQ(target.menus, std::vector<QPoint>{QPoint(200, 150)});
  input.ForceMouseMove({200, 590});
  input.KeyPress(&apps);
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_FS_OPEN_URL});
}

TEST(FullScreenInput, RightPressWithTheLeftHeldEndsTheShow) {
  Recorder target;
  target.state.clientHeight = 600;
  FullScreenInput input(target);
  QMouseEvent left = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  input.MousePress(&left);
  // What matters is that the left button is among those held when the right one goes down.
  QMouseEvent right = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  input.MousePress(&right);
  // On its own a right release here would open the context menu. The release is sent to show that
  // it is swallowed after the show was ended, and that it adds no second command.
  QMouseEvent rightUp = Mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::RightButton, Qt::LeftButton);
  input.MouseRelease(&rightUp);
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_QUIT_SLIDESHOW});
  EXPECT_TRUE(target.menus.empty()) << "no context menu over a show that ends";
}

TEST(FullScreenInput, ScriptClickWaitEndsWithThePointOrIsCancelled) {
  Recorder target;
  target.state.waitingForClick = true;
  target.state.clientHeight = 600;
  FullScreenInput input(target);
  QMouseEvent move = Mouse(QEvent::MouseMove, {50, 60}, Qt::NoButton, Qt::NoButton);
  input.MouseMove(&move);
  EXPECT_EQ(target.zones.back(), FullScreenMouseZone::WaitingForClick);
  QMouseEvent down = Mouse(QEvent::MouseButtonPress, {50, 60}, Qt::LeftButton, Qt::LeftButton);
  input.MousePress(&down);
  // The wait ends on the press; no release has been sent yet.
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_FS_CLICK_WAIT_DONE});
  EXPECT_EQ(input.PickedPoint(), QPoint(50, 60));

  // Cleared so that the next comparison sees the second press alone. The recorder never ends the
  // wait itself: waitingForClick is still true for that press.
  target.commands.clear();
  QMouseEvent right = Mouse(QEvent::MouseButtonPress, {70, 80}, Qt::RightButton, Qt::RightButton);
  input.MousePress(&right);
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_FS_CANCEL_CLICK_WAIT});
  // Cancelling also drops the point picked before, (50, 60), so that a cancelled wait cannot be
  // read as a click there.
  EXPECT_EQ(input.PickedPoint(), QPoint(-1, -1));
}

TEST(FullScreenInput, ShiftMiddleClickSwitchesTheStereoCursor) {
  Recorder target;
  FullScreenInput input(target);
  Click(input, {10, 10}, {10, 10}, Qt::MiddleButton);
  EXPECT_TRUE(target.commands.empty()) << "without Shift the middle button is left alone";
  // The recorder does not carry out commands, so its stereo cursor state stays unchanged and the
  // next click, with Ctrl added, again asks to switch it on, this time as an anaglyph.
  Click(input, {10, 10}, {10, 10}, Qt::MiddleButton, Qt::ShiftModifier);
  Click(input, {10, 10}, {10, 10}, Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier);
  // Any switching off depends on this state: with a cursor set, the same Shift click that switched
  // it on now gives the off command.
  target.state.stereoCursor = 3;
  Click(input, {10, 10}, {10, 10}, Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_EQ(target.commands, (std::vector<int>{ids::ID_FS_STEREO_CURSOR, ids::ID_FS_STEREO_CURSOR_ANAGLYPH,
                                               ids::ID_FS_STEREO_CURSOR_OFF}));
}

TEST(FullScreenInput, BackButtonGoesBack) {
  Recorder target;
  FullScreenInput input(target);
  Click(input, {10, 10}, {10, 10}, Qt::BackButton);
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_GO_BACK});
}

// --- Wheel -----------------------------------------------------------------------------------

void Wheel(FullScreenInput &input, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The delta is the vertical angle, 120 for one notch of a common wheel and positive when it
  // turns away from the user. The pixel delta stays empty.
  QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                    false);
  input.Wheel(&event);
}

TEST(FullScreenInput, WheelScrollsZoomsOrMovesTheStereoCursor) {
  Recorder target;
  FullScreenInput input(target);
  Wheel(input, 120);
  Wheel(input, -120);
  Wheel(input, 120, Qt::ShiftModifier);  // ignored
  // Three turns but two scrolls: the one with Shift left no trace.
  ASSERT_EQ(target.scrolls.size(), 2u);
  // Wheel scrolls use small key numbers of their own, 1 for a turn up and 2 for a turn down.
  EXPECT_EQ(target.scrolls[0].key, 1);
  EXPECT_EQ(target.scrolls[1].key, 2);
  Wheel(input, -120, Qt::ControlModifier);
  Wheel(input, 120, Qt::ControlModifier);
  // True means towards the user, which is the negative delta sent first.
  EXPECT_EQ(target.zooms, (std::vector<bool>{true, false}));
  // With a stereo cursor on, the plain wheel moves its offset instead of scrolling. The delta is
  // handed on whole, 240 for two notches, and the scroll count stays at two.
  target.state.stereoCursor = 1;
  Wheel(input, 240);
  EXPECT_EQ(target.stereoDeltas, std::vector<int>{240});
  EXPECT_EQ(target.scrolls.size(), 2u);
}

TEST(FullScreenInput, WheelZoomStepsByATenth) {
  struct Case {
    int m, d;
    bool toward;
    int m2, d2;
  };
  // 1 x 110 / 100 leaves 1: the fraction becomes 11/10; later steps multiply by 1.1 in whole numbers.
  for (const Case &c : {Case{1, 1, true, 11, 10}, Case{11, 10, true, 12, 10}, Case{1, 1, false, 10, 11},
                        Case{200, 100, true, 11, 5}, Case{2, 1, false, 20, 11}}) {
    // StepWheelZoom changes both numbers in place, so the case is copied first.
    int m = c.m, d = c.d;
    StepWheelZoom(m, d, c.toward);
    // Compares the values and not the terms, so the fraction may be reduced: 200/100 goes to 2.2,
    // written here as 11/5. From 11/10 the exact step would be 12.1/10, and whole numbers make it
    // 12/10.
    EXPECT_EQ(double(m) / d, double(c.m2) / c.d2) << c.m << "/" << c.d;
  }
  // A long run of steps keeps a sound fraction and never overflows.
  int m = 1, d = 1;
  // Unlimited, 400 steps of 1.1 would multiply the zoom by about 3.6e16, far beyond an int. The
  // checks below ask for positive terms and a zoom that still got to at least 1000.
  for (int i = 0; i < 400; ++i) StepWheelZoom(m, d, true);
  EXPECT_GT(m, 0);
  EXPECT_GT(d, 0);
  EXPECT_GE(double(m) / d, 1000.0);
}

TEST(FullScreenInput, StereoOffsetFollowsTheWheel) {
  // A full notch moves the offset by 3 in these three cases, down for a positive delta and up for
  // a negative one: 8 - 3 = 5, 8 + 3 = 11, 400 - 3 = 397.
  EXPECT_EQ(StereoOffsetAfterWheel(3, 8, 120), 5);
  EXPECT_EQ(StereoOffsetAfterWheel(3, 8, -120), 11);
  EXPECT_EQ(StereoOffsetAfterWheel(1, 400, 120), 397);
  // Too small a change for the formula still moves one pixel the wheel's way.
  EXPECT_EQ(StereoOffsetAfterWheel(3, 8, 20), 7);
  // The same minimum in the other direction: a sixth of a notch towards the user raises 10 to 11.
  EXPECT_EQ(StereoOffsetAfterWheel(1, 10, -20), 11);
}

}  // namespace
