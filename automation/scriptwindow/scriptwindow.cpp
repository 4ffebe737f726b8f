// Installs the Run script window, the objects scripts see and the script commands of the frame.
#include "automation/scriptwindow/scriptwindow.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include "automation/objects/autoobjects.h"
#include "automation/objects/scriptwindowhooks.h"
#include "automation/scripthost.h"
#include "automation/scriptwindow/customizetooldlg.h"
#include "automation/scriptwindow/runscriptdlg.h"
#include "core/app.h"
#include "core/services.h"
#include "windows/mainframe.h"

namespace {

// Ties script runs to their objects and windows through callbacks. InstallScriptWindow only stores
// them; a window is built when one is called. The trace callbacks look up the current runner at
// each call and do nothing without one. Windows opened for the host have the main frame's window
// as parent, or none while there is no frame.
QWidget *mainWindow() { return g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr; }

}  // namespace

CRunScriptDlg *OpenRunScriptWindow(QWidget *parent) {
  auto *window = new CRunScriptDlg(nullptr, true, parent);
  window->ShowDialog(true);
  return window;
}

void InstallScriptWindow() {
  ScriptObjects &objects = ScriptHostObjects();
  objects.application = [] {
    AutoDispatch *application = GetAppDispatch();
    AutoObject object(application);
    // The pointer is released only after the object has been built from it; a null application
    // skips this.
    if (application) application->release();
    return object;
  };
  objects.album = [](CQuirvelDoc *album) { return AlbumObject(album); };
  objects.picture = [](MyPicture *picture) { return PictureObject(picture); };
  objects.create = [](const QString &progId) { return CreateProgramObject(progId); };

  ScriptWindowHooks hooks;
  hooks.trace = [](const QString &text, int colour, int icon) {
    ScriptRunner *runner = ScriptRunner::current();
    if (!runner) return;
    runner->addTraceLine(text, colour, icon);
    // The line shows while the script goes on; input waits for the script.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  hooks.clearTrace = [] {
    if (ScriptRunner *runner = ScriptRunner::current()) runner->clearTrace();
  };
  hooks.scriptFile = [] {
    ScriptRunner *runner = ScriptRunner::current();
    // With no script running the path is empty.
    return runner ? runner->scriptFile() : QString();
  };
  SetScriptWindowHooks(std::move(hooks));

  // The cast gives null when there is no host or it is of another class. Then no opener is set,
  // but the commands below are still installed.
  if (auto *host = dynamic_cast<QuirvelScriptHost *>(Services().scriptHost)) {
    host->setWindowOpener([](ScriptRunner *runner, bool show) -> QObject * {
      // Windows that nobody edits in make do with the plain editor.
      auto *window = new CRunScriptDlg(runner, show, mainWindow());
      // Runs for hidden windows too, which ShowDialog is not called for here.
      window->EnsureInitialized();
      if (show) window->ShowDialog(true);
      return window;
    });
  }
  ScriptCommands().openRunScript = [](QWidget *parent) { OpenRunScriptWindow(parent); };
  ScriptCommands().customizeTools = [](QWidget *parent) { return RunCustomizeTools(parent); };
}
