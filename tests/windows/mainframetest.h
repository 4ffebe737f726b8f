// The fixture of the main-window tests: the application started with the real main window on a
// private profile, the installed services put back afterwards, and small helpers that read what
// the window shows (menus, toolbar buttons) and a fake album view that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QtCore/QLockFile>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include "core/albumservices.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "core/services.h"
#include "imaging/icminfo.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"
#include "windows/commands/cmdui.h"
#include "windows/folderchange.h"

class CMainFrame;
class CChildFrame;
class QAction;
class QMenu;

namespace mainframe_test {

// An album window's view that records the tab, commands and folder refreshes it is given.
class FakeAlbumView : public QWidget, public CView, public AlbumViewAccess, public FolderRefreshTarget,
                      public CommandMapTarget {
 public:
  explicit FakeAlbumView(CDocument &document);
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  QWidget *GetWidget() override { return this; }
  int GetVisiblePictureCount() const override { return 0; }
  MyPicture *GetVisiblePicture(int) const override { return nullptr; }
  int GetActiveTab() const override { return activeTab; }
  void SetActiveTab(int keywordId) override { tabs << keywordId; activeTab = keywordId; }
  void AddFolder(const QString &folder, bool detectKind, int flags) override;
  void UpdateThumbnails(bool force) override { refreshes << QStringLiteral("thumbnails:%1").arg(force); }
  // Commands the view answers, recorded when run.
  void Handle(int id);

  QList<int> tabs;
  int activeTab = 0;
  QStringList refreshes;
  QList<int> commands;
};

// A script host that records the scripts it is asked to run.
class RecordingScriptHost : public ScriptHost {
 public:
  bool IsEngineInstalled(int) const override { return true; }
  CallResult CallScriptFunction(const QString &, const QString &, CQuirvelDoc *, MyPicture *, long, int) override {
    return {};
  }
  bool RunScript(const QString &script, int language, bool show, bool post, bool editOnly) override;
  QStringList runs;  // "script|language|show|post|editOnly"
};

class MainFrameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the application with these arguments after the program's name ("null": no album).
  void Start(const QStringList &arguments = {QStringLiteral("null")});
  CMainFrame *Frame() const;
  CChildFrame *ActiveChild() const;
  // Opens a new album through File New and returns its window.
  CChildFrame *NewAlbumWindow();
  // Registers FakeAlbumView as the view of a window kind.
  void UseFakeViews(int kind);
  FakeAlbumView *ActiveFakeView() const;

  // The command ids of the toolbar, 0 for a separator.
  QList<int> ToolbarIds() const;
  // The titles of the menu bar's popups.
  QStringList MenuBarTitles() const;
  // The item of a command anywhere in a menu, or null.
  static QAction *FindItem(QMenu *menu, int id);

  testing_support::ScopedProfile profile;
  testing_support::TempDir dir;
  QStringList startedPrograms;  // "program arg arg"

 private:
  // What the fixture installs as the program does goes again with the test.
  ScopedValue<ProgramServices> m_services{Services()};
  ScopedHook<ColorMatchingDialog> m_colourDialog{SetColorMatchingDialog, ColorMatchingDialog()};
  ScopedHook<WindowRepainter> m_repainter{SetWindowRepainter, WindowRepainter()};
  ScopedHook<ProgramStarter> m_starter{SetProgramStarter, [this](const QString &program, const QStringList &arguments) {
    startedPrograms << (QStringList{program} + arguments).join(QLatin1Char(' '));
    return true;
  }};
};

// The screen-saver program's file beside the test program. The commands that start it look at that
// file, which some tests make for a while, so those tests take turns (CTest runs them as processes
// side by side); with makeFile an empty executable stands in for the program until the end, unless
// the program itself is built there.
class ScopedScreenSaverFile {
 public:
  explicit ScopedScreenSaverFile(bool makeFile);
  ~ScopedScreenSaverFile();
  // Whether a screen-saver program (the real one or the stand-in) is there.
  bool available() const;

 private:
  std::unique_ptr<QLockFile> m_lock;
  bool m_made = false;
};

// Custom tools written into the profile: caption, key, modifiers, "type|command".
struct ToolRow {
  const char *caption;
  int key;
  int modifiers;
  const char *command;
};
void WriteTools(std::initializer_list<ToolRow> tools);
// The texts of a menu's items, "-" for a separator.
QStringList ItemTexts(QMenu *menu);
// The popup of a menu with that title, or null.
QMenu *PopupOf(QMenu *menu, const QString &title);

}  // namespace mainframe_test
