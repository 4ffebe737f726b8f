// The one place where the album viewer installs its hooks.
#include "viewer/viewerhooks.h"

#include "app/automationhooks.h"
#include "app/commonhooks.h"
#include "automation/dbus/dbusnames.h"
#include "automation/pluginhost/pluginhost.h"
#include "core/app.h"
#include "viewer/viewerapp.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerpackage.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

void InstallViewerHooks(bool automationServer) {
  theApp.SetViewerProgram(true);
  // The application's commands and long work as in the main program; the viewer's own window,
  // whose templates make its album window themselves; no custom tools, no file names asked for
  // saving.
  InstallMainFrameServices();
  Services().createMainFrame = []() -> MainFrameHost * { return new viewer::CMainFrame; };
  Services().setupDocTemplates = nullptr;
  Services().loadCustomTools = nullptr;
  TheDocManager().askSavePath = nullptr;
  // Albums and self-running albums open through the viewer's opener.
  Services().openDocumentFile = viewer::OpenDocumentFile;
  InstallAlbumWindows();
  // What the viewer shows as the program does; the album information sheet, and the picture
  // information (read-only here). The viewer has its own set-up and About dialogs, and no folder
  // watcher, sheet layouts or publishing, which change albums.
  InstallCommonHooks();
  // Plug-ins come from the viewer's own plug-in folder, every one found there at each start; the
  // profile's list is the main program's.
  const QString folder = PluginFolder();
  Services().loadXtensions = [folder](QList<QuirvelXtension *> &list) { return ScanXtensionFolder(list, folder); };
  if (automationServer) InstallAutomationServer(QString::fromLatin1(dbusauto::kViewerServiceName));
  // The files of an album read from a package are found in the package.
  viewer::InstallPackageResolver();
}
