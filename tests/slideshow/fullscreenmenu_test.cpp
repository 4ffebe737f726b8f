// The full-screen context menu built in the states a show can be in: what is greyed for one
// picture, for an order that cannot step back, without history and in a multiple show; which
// sizing, comment, automatic, multiple and cropping entries are checked; "Fit window to picture"
// at its place when offered; and the command a chosen entry runs.
#include "slideshow/fullscreenmenu.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMenu>
#include <memory>

#include "resources/ids.h"
#include "windows/commands/cmdui.h"
#include "windows/menulocalize.h"

namespace {

// The returned pointer is the menu's only owner, because the menu is built with a null parent. The
// update callback holds the state by reference, so the state must live as long as the menu may
// call it; the tests pass either the test parameter or a local declared before the menu. The
// command callback copies the pointer, and a null one means that chosen commands are not recorded.
std::unique_ptr<QMenu> Build(const FullScreenMenuState &state, bool fit = false, std::vector<int> *ran = nullptr) {
  return std::unique_ptr<QMenu>(BuildFullScreenMenu([&state](CmdUI &ui) { UpdateFullScreenMenuCommand(state, ui); },
                                                    [ran](int id) {
                                                      if (ran) ran->push_back(id);
                                                    },
                                                    fit, nullptr));
}

// Searches depth first, testing an action's own id before entering its submenu, so the first match
// in menu order wins. Null means that the id is nowhere in the tree.
QAction *Find(QMenu *menu, int id) {
  for (QAction *a : menu->actions()) {
    if (CommandIdOf(a) == id) return a;
    if (a->menu())
      if (QAction *inner = Find(a->menu(), id)) return inner;
  }
  return nullptr;
}

// The expected result for one state. The two lists are complete: a checked id missing from greyed
// must be enabled, and one missing from checked must be unticked. An id may stand in both.
struct StateCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as googletest demands.
  const char *name;
  FullScreenMenuState state;
  std::vector<int> greyed;
  std::vector<int> checked;
};

class FullScreenMenuStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(FullScreenMenuStates, GreysAndChecks) {
  const StateCase &c = GetParam();
  auto menu = Build(c.state);
  for (const MenuEntry &e : FullScreenMenuDefinition()) {
    // Only command entries are looked up by id and need a text here.
    if (e.kind != MenuEntry::Command) continue;
    QAction *a = Find(menu.get(), e.id);
    ASSERT_NE(a, nullptr) << e.id;
    EXPECT_FALSE(a->text().isEmpty()) << e.id << " has a menu text";
  }
  // Only ids in this list are compared with the case, so an id added to a case must be added here
  // too. "Fit window to picture" is left out because this menu is built without it.
  const std::vector<int> all = {ids::ID_NEXT_PICTURE,
                                ids::ID_PREVIOUS_PICTURE,
                                ids::ID_GO_BACK,
                                ids::ID_AUTOMATIC_SLIDESHOW2,
                                ids::ID_MULTIPLE_SLIDESHOW2,
                                ids::ID_NORMAL_SIZE,
                                ids::ID_MAXIMIZED,
                                ids::ID_ZOOM,
                                ids::ID_UNZOOM,
                                ids::ID_SMART_SIZING,
                                ids::ID_SHOW_COMMENT,
                                ids::ID_CROP_NORMAL,
                                ids::ID_CROP_DEFINE,
                                ids::ID_CROP_ACTIVATE,
                                ids::ID_CROP_CLEAR,
                                ids::ID_COPY_PICTURE,
                                ids::ID_SET_WALLPAPER,
                                ids::ID_QUIT_SLIDESHOW};
  for (int id : all) {
    QAction *a = Find(menu.get(), id);
    ASSERT_NE(a, nullptr) << id;
    const bool grey = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
    const bool check = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
    // Comparing for equality catches an entry greyed without reason as well as one left enabled.
    EXPECT_EQ(!a->isEnabled(), grey) << id;
    EXPECT_EQ(a->isChecked(), check) << id;
  }
}

// The history flag is passed in the positive and stored inverted: false here gives historyEmpty
// true, which greys "Go back".
FullScreenMenuState State(int order, bool automatic, bool multiple, bool history, int mode, int smart, bool comment,
                          int crop) {
  FullScreenMenuState s;
  s.showOrder = order;
  s.automatic = automatic;
  s.multiple = multiple;
  s.historyEmpty = !history;
  s.displayMode = mode;
  s.smartMode = smart;
  s.commentShown = comment;
  s.cropMode = crop;
  return s;
}

// Order 1 greys next, previous and automatic; order 4 greys only previous of these. Display modes
// 0, 1 and 2 tick normal size, maximized and zoom, and crop modes 0, 1 and 2 tick normal, define
// and activate. In the multiple show, normal size and the comment stay ticked although greyed,
// since greying does not clear the state.
INSTANTIATE_TEST_SUITE_P(
    FullScreenMenu, FullScreenMenuStates,
    ::testing::Values(
        StateCase{"OnePicture",
                  State(1, false, false, false, 0, 0, false, 0),
                  {ids::ID_NEXT_PICTURE, ids::ID_PREVIOUS_PICTURE, ids::ID_GO_BACK, ids::ID_AUTOMATIC_SLIDESHOW2},
                  {ids::ID_NORMAL_SIZE, ids::ID_CROP_NORMAL}},
        StateCase{"InOrderWithHistory",
                  State(2, true, false, true, 1, 0, true, 1),
                  {},
                  {ids::ID_AUTOMATIC_SLIDESHOW2, ids::ID_MAXIMIZED, ids::ID_SHOW_COMMENT, ids::ID_CROP_DEFINE}},
        StateCase{"RandomCannotStepBack",
                  State(4, false, false, false, 2, 5, false, 2),
                  {ids::ID_PREVIOUS_PICTURE, ids::ID_GO_BACK},
                  {ids::ID_ZOOM, ids::ID_SMART_SIZING, ids::ID_CROP_ACTIVATE}},
        StateCase{"MultipleShowGreysTheSizing",
                  State(3, false, true, true, 0, 0, true, 0),
                  {ids::ID_NORMAL_SIZE, ids::ID_MAXIMIZED, ids::ID_ZOOM, ids::ID_UNZOOM, ids::ID_SMART_SIZING,
                   ids::ID_SHOW_COMMENT},
                  {ids::ID_MULTIPLE_SLIDESHOW2, ids::ID_NORMAL_SIZE, ids::ID_SHOW_COMMENT, ids::ID_CROP_NORMAL}}),
    [](const ::testing::TestParamInfo<StateCase> &info) { return std::string(info.param.name); });

// Positions count from zero over all actions of the menu, so inserting or removing any entry ahead
// of these moves them.
TEST(FullScreenMenu, CroppingSubmenuAtPositionTenAndFitWindowAtSix) {
  const FullScreenMenuState state = State(2, false, false, false, 0, 0, false, 0);
  auto plain = Build(state);
  // Position 10 exists only with at least eleven actions; the assertion stops the test before an
  // index out of range.
  ASSERT_GT(plain->actions().size(), 10);
  QMenu *crop = plain->actions().at(10)->menu();
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(CommandIdOf(crop->actions().at(0)), ids::ID_CROP_NORMAL);
  // When not offered, the entry is absent rather than greyed.
  EXPECT_EQ(Find(plain.get(), ids::ID_FIT_WINDOW), nullptr);

  auto withFit = Build(state, true);
  EXPECT_EQ(CommandIdOf(withFit->actions().at(6)), ids::ID_FIT_WINDOW);
  EXPECT_EQ(CommandIdOf(withFit->actions().at(7)), ids::ID_NORMAL_SIZE);
  // One more action in total shows that the offered entry is inserted and replaces nothing.
  EXPECT_EQ(withFit->actions().size(), plain->actions().size() + 1);
}

TEST(FullScreenMenu, ChosenEntryRunsItsCommand) {
  // Declared before the menu, so it outlives the callback that points to it.
  std::vector<int> ran;
  const FullScreenMenuState state = State(2, false, false, false, 0, 0, false, 0);
  auto menu = Build(state, true, &ran);
  Find(menu.get(), ids::ID_CROP_DEFINE)->trigger();
  Find(menu.get(), ids::ID_FIT_WINDOW)->trigger();
  Find(menu.get(), ids::ID_SET_WALLPAPER)->trigger();
  // Comparing the whole vector checks order and count too: a command run twice or an extra one
  // would fail.
  EXPECT_EQ(ran, (std::vector<int>{ids::ID_CROP_DEFINE, ids::ID_FIT_WINDOW, ids::ID_SET_WALLPAPER}));
}

}  // namespace
