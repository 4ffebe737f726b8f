// The one place where the program installs its hooks.
#include "app/programhooks.h"

#include <QtCore/QDir>

#include "app/automationhooks.h"
#include "app/commonhooks.h"
#include "automation/pluginhost/pluginhost.h"
#include "automation/sharing/sharepicturesdlg.h"
#include "core/app.h"
#include "publishing/exportcommands.h"
#include "publishing/publishdlg.h"
#include "publishing/sheetlayoutview.h"
#include "settings/setupsheet.h"
#include "slideshow/joysticksetup.h"
#include "windows/folderwatcher.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

void InstallProgramHooks() {
  InstallMainFrameServices();
  // File New and Open make albums, and album windows show their pictures.
  InstallAlbumWindows();
  InstallCommonHooks();
  // Albums that ask for it have their folder watched while they are open.
  InstallAlbumFolderWatcher();
  // Albums print their selected pictures through sheet layouts, in windows of their own.
  CSheetLayoutView::Install();
  // Export album and Convert and resize.
  InstallExportDialogs();
  // Publish on the Web and Build a self-running album: the web publishing service is looked for
  // in the program's library folder, the album viewer beside the program.
  InstallPublishDialogs();
  SetWebPublishingLibraryPath(QDir::cleanPath(PluginFolder() + QStringLiteral("/../WebPost.so")));
  SetSelfRunningViewerPath(theApp.ProgramDirectory() + QStringLiteral("/QuirvelViewer"));
  // The setup sheet's Display & Slideshow page runs the joystick set-up on its own copies.
  SetupHooks().joystickSetup = [](QWidget *parent, int &joystick, std::vector<JoyCommand> &map) {
    return RunJoystickSetup(parent, joystick, map);
  };
  // Start-up loads the plug-ins of the plug-in folder beside the program; the setup sheet adds
  // more from there.
  InstallPluginHost(PluginFolder());
  // Picture sharing with another copy of the program, for users whose Debug setting allows it.
  InstallPictureSharing();
  // Other programs reach the application object over the session bus.
  InstallAutomationServer();
}
