// The registry of the program's commands: one ordered entry per id, which commands an automation
// client may run and what they make it wait for, the application's own commands, and the keys
// that stand for commands.
#include <gtest/gtest.h>

#include <QtCore/Qt>
#include <string_view>

#include "core/app.h"
#include "resources/ids.h"
#include "windows/commands/appcommandkeys.h"
#include "windows/commands/appcommandtarget.h"
#include "windows/commands/commandregistry.h"

namespace {

TEST(CommandRegistry, EveryIdHasOneEntryFoundByAnyOfItsIdsAndByItsName) {
  const CommandInfo *previous = nullptr;
  for (const CommandInfo &c : AllCommands()) {
    SCOPED_TRACE(c.first);
    EXPECT_LE(c.first, c.last);
    ASSERT_NE(c.name, nullptr);
    EXPECT_NE(std::string_view(c.name), "");
    EXPECT_EQ(FindCommandNamed(c.name), &c);  // names are unique too
    if (previous) {
      EXPECT_LT(previous->last, c.first);
    }
    EXPECT_EQ(FindCommand(c.first), &c);
    EXPECT_EQ(FindCommand(c.last), &c);
    EXPECT_EQ(FindCommand((c.first + c.last) / 2), &c);
    // Between two entries lies no command.
    if (previous && previous->last + 1 < c.first) {
      EXPECT_EQ(FindCommand(c.first - 1), nullptr);
    }
    previous = &c;
  }
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(FindCommand(previous->last + 1), nullptr);
  EXPECT_EQ(FindCommand(AllCommands().front().first - 1), nullptr);
}

TEST(CommandRegistry, NamesAreThoseOfTheIds) {
  struct Case {
    const char *name;
    int id;  // 0: no command has the name
  } cases[] = {
      {"ID_ADD_FILES", ids::ID_ADD_FILES},
      {"ID_APP_EXIT", ids::ID_APP_EXIT},
      {"IDC_QUICK_INFO_BUTTON", ids::IDC_QUICK_INFO_BUTTON},
      {"ID_COPY_PICTURE", ids::ID_COPY_PICTURE},
      // A run is named once and found at its first id.
      {"ID_CUSTOM_TOOL", ids::ID_CUSTOM_TOOL_FIRST},
      {"ID_FILE_MRU_FILE1", ids::ID_FILE_MRU_FILE1},
      {"ID_FILE_MRU_FILE_N", ids::ID_FILE_MRU_FILE1 + 1},
      {"ID_CUSTOM_TOOL_FIRST", 0},
      {"id_add_files", 0},
      {"ADD_FILES", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const CommandInfo *info = FindCommandNamed(c.name);
    EXPECT_EQ(info ? info->first : 0, c.id);
  }
  EXPECT_STREQ(FindCommand(ids::ID_CUSTOM_TOOL_FIRST + 9)->name, "ID_CUSTOM_TOOL");
}

TEST(CommandRegistry, AutomationRunsTheUsersCommandsAndNothingElse) {
  struct Case {
    int id;
    bool allowed;
  } cases[] = {
      {ids::ID_ADD_FILES, true},
      {ids::ID_NEXT_PICTURE2, true},
      {ids::ID_APP_EXIT, true},
      {ids::ID_CUSTOM_TOOL_FIRST + 7, true},
      {ids::ID_FILE_MRU_FILE1 + 3, true},
      {ids::ID_FAVORITE_ALBUMS_LAST, true},
      {ids::ID_RECENT_LAYOUTS + 1, true},
      // Opens the program to other computers: the user's to start.
      {ids::ID_SHARE_PICTURES, false},
      // A notice of one window to another, and a menu entry that stands for nothing.
      {ids::ID_INLINE_EDIT_END, false},
      {ids::ID_NO_TOOLS, false},
      // Not commands of the program: dialog buttons, window ids, gaps, out of range.
      {ids::IDOK, false},
      {ids::ID_WIZFINISH, false},
      {ids::IDW_REBAR, false},
      // The bars shown and hidden: commands that share their numbers with the bars' window ids.
      {ids::ID_VIEW_TOOLBAR, true},
      {ids::ID_VIEW_STATUS_BAR, true},
      {ids::ID_INDICATOR_CAPS, false},
      {32784, false},
      {ids::ID_FILE_MRU_LAST + 1, false},
      {0, false},
      {-ids::ID_ADD_FILES, false},
      {0x7FFFFFFF, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AutomationMayRun(c.id), c.allowed);
  }
}

TEST(CommandRegistry, TellsWhatACommandMakesItsCallerWaitFor) {
  using namespace CommandFlag;
  struct Case {
    int id;
    unsigned flags;  // of AsksForFile, OpensDialog, EndsProgram
  } cases[] = {
      {ids::ID_FILE_OPEN, AsksForFile},
      {ids::ID_ADD_FILES, AsksForFile},
      {ids::ID_ADD_FOLDER, AsksForFile},
      {ids::ID_COPY_PICTURES, AsksForFile},
      {ids::ID_FILE_SAVE, AsksForFile},
      {ids::ID_SETUP, OpensDialog},
      {ids::ID_ALBUM_INFORMATION, OpensDialog},
      {ids::ID_DELETE_FILE, OpensDialog},
      {ids::ID_APP_EXIT, EndsProgram | OpensDialog},
      {ids::ID_NEXT_PICTURE, 0},
      {ids::ID_DELETE, 0},
      {ids::ID_SLIDESHOW, 0},
      {ids::ID_CUSTOM_TOOL_FIRST, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const CommandInfo *info = FindCommand(c.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->flags & (AsksForFile | OpensDialog | EndsProgram), c.flags);
  }
}

TEST(CommandRegistry, TheApplicationAnswersForItsOwnCommandsOnly) {
  ApplicationCommandTarget app;
  struct Case {
    int id;
    bool own;
  } cases[] = {
      {ids::ID_FILE_NEW, true},         {ids::ID_FILE_OPEN, true},      {ids::ID_APP_EXIT, true},
      {ids::ID_APP_ABOUT, true},        {ids::ID_HELP_ABOUT, true},     {ids::ID_FILE_PRINT_SETUP, true},
      {ids::ID_FILE_NEW_WIZARD, true},  {ids::ID_ADD_FILES, false},     {ids::ID_ALBUM_INFORMATION, false},
      {ids::ID_PLAY, false},            {ids::ID_FILE_SAVE, false},     {ids::ID_WINDOW_NEW, false},
      // Of the recent and favourite albums only the first entry, which stands for the list.
      {ids::ID_FILE_MRU_FILE1, true},   {ids::ID_FILE_MRU_FILE1 + 1, false},
      {ids::ID_FAVORITE_ALBUMS, true},  {ids::ID_FAVORITE_ALBUMS + 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CommandHasFlag(c.id, CommandFlag::Application), c.own);
    CmdUI ui(c.id);
    EXPECT_EQ(app.OnUpdateCommandUI(ui), c.own);
    if (!c.own) {
      EXPECT_FALSE(app.HasCommandHandler(c.id));
      EXPECT_FALSE(app.OnCommand(c.id));
    }
  }
}

TEST(CommandRegistry, ApplicationKeysStandForCommandsAutomationMayRunToo) {
  const int keys[] = {Qt::Key_Back,   Qt::Key_Forward, Qt::Key_MediaPrevious,        Qt::Key_MediaNext,
                      Qt::Key_Search, Qt::Key_Find,    Qt::Key_MediaStop,            Qt::Key_MediaTogglePlayPause,
                      Qt::Key_Help,   Qt::Key_New,     Qt::Key_Open,                 Qt::Key_Close,
                      Qt::Key_Save,   Qt::Key_Copy,    Qt::Key_Paste,                Qt::Key_MediaPlay,
                      Qt::Key_MediaPause, Qt::Key_AudioRewind, Qt::Key_AudioForward};
  for (int key : keys) {
    for (bool fullScreen : {false, true}) {
      SCOPED_TRACE(key);
      const int id = CommandForApplicationKey(key, fullScreen);
      EXPECT_NE(FindCommand(id), nullptr);
      EXPECT_TRUE(AutomationMayRun(id));
    }
  }
  EXPECT_EQ(CommandForApplicationKey(Qt::Key_A, false), 0);
}

}  // namespace
