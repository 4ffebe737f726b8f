// The one place where the program installs its hooks.
#include "app/programhooks.h"

#include "app/automationhooks.h"

#include <QtNetwork/QNetworkProxyFactory>

#include "automation/objects/autoobjects.h"
#include "automation/pluginhost/pluginhost.h"
#include "automation/scripthost.h"
#include "automation/scriptwindow/scriptwindow.h"
#include "automation/sharing/sharepicturesdlg.h"
#include "core/app.h"
#include "core/fileops.h"
#include "core/safesavefile.h"
#include "imaging/icminfo.h"
#include "imaging/picturefile.h"
#include "imaging/surface.h"
#include "publishing/sheetlayoutview.h"
#include "publishing/exportcommands.h"
#include "settings/albuminfosheet.h"
#include "settings/setupsheet.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/joysticksetup.h"
#include "slideshow/transitionservices.h"
#include "slideshow/slideshowmedia.h"
#include "slideshow/stereodisplay.h"
#include "windows/colormatchdialog.h"
#include "windows/buildstringdlg.h"
#include "windows/folderwatcher.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"
#include "windows/standarddialogs.h"

void InstallProgramHooks() {
  InstallMainFrameServices();
  // File New and Open make albums, and album windows show their pictures.
  InstallAlbumWindows();
  InstallStandardDialogs();
  // Colour management: the colour-matching dialog, and repainting the windows whose colours it
  // changed.
  SetColorMatchingDialog(RunColorMatchDialog);
  SetWindowRepainter(RepaintWindows);
  // The writers' fault injectors belong to the tests (each installs one for a scope through
  // ScopedHook): the program runs with none.
  SafeSaveFile::setFaultInjector({});
  SetFileFaultInjector({});
  PictureFileWriter::failNthWriteForTests(0);
  // Every "Display string..." button opens the Build display string dialog.
  InstallDisplayStringBuilder();
  // Albums that ask for it have their folder watched while they are open.
  InstallAlbumFolderWatcher();
  // Albums print their selected pictures through sheet layouts, in windows of their own.
  CSheetLayoutView::Install();
  // The album information sheet and the new-album wizard.
  InstallSettingsDialogs();
  // Export album and Convert and resize.
  InstallExportDialogs();
  InstallCodecReportSinks();
  // The drawing surfaces log where the codecs do.
  SetSurfaceLogSink([](const QString &tag, const QString &text) { theApp.WriteLog(text, tag); });
  // The slideshows' transitions, created by the start-up.
  InstallTransitionServices();
  // Album windows open the full-screen window for their shows.
  InstallFullScreenWindow();
  // It shows HTML pages and plays videos; videos added to albums get their size and first frame.
  InstallSlideshowMedia();
  // The setup sheet's Display & Slideshow page runs the joystick set-up on its own copies.
  SetupHooks().joystickSetup = [](QWidget *parent, int &joystick, std::vector<JoyCommand> &map) {
    return RunJoystickSetup(parent, joystick, map);
  };
  // Plug-ins reach the application's automation object through GetAppDispatch.
  InstallAutomationObjects();
  // Start-up loads the plug-ins of the plug-in folder beside the program; the setup sheet adds
  // more from there.
  InstallPluginHost(PluginFolder());
  // No stereo display driver exists here: the client never opens.
  InstallStereoDisplay();
  // Scripts in VBScript and JScript: requests, the album's scripts and the Run script window.
  InstallScriptHost();
  InstallScriptWindow();
  // Picture sharing with another copy of the program, for users whose Debug setting allows it.
  InstallPictureSharing();
  // Web requests go through the proxy the desktop is set up with.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  // Other programs reach the application object over the session bus.
  InstallAutomationServer();
}
