// Puts the D-Bus automation server in place of the program's automation server. A program that an
// automation client started ends once no client holds anything of it and the user was not given
// its window.
#include "app/automationhooks.h"

#include <QtWidgets/QWidget>

#include "automation/dbus/dbusserver.h"
#include "automation/objects/autoobjects.h"
#include "core/app.h"
#include "core/services.h"
#include "windows/commands/longloop.h"

void InstallAutomationServer(const QString &serviceName) {
  auto *server = new DBusAutomationServer(serviceName);
  Services().automationServer = server;
  // The application object, and the one other class other programs may create.
  AutoDispatch *application = GetAppDispatch();
  server->setApplication(AutoObject(application));
  if (application) application->release();
  server->registerClass(QStringLiteral("Quirvel.Rect"),
                        [] { return CreateProgramObject(QStringLiteral("Quirvel.Rect")); });
  // While a long loop works on an album (a save keeps the windows painting), calls from the bus
  // wait for it to end.
  server->setBusyCheck([] { return LongLoop::IsRunning(); });
  // Queued: the last client's leaving is noticed inside the server's own handling.
  QObject::connect(server, &DBusAutomationServer::unlocked, &theApp, [server] {
    if (!theApp.m_bStartedByAutomation || !theApp.m_bInitDone || server->referenceCount() > 0) return;
    QWidget *window = g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr;
    if (window && window->isVisible()) return;
    theApp.OnCloseRequest();
  }, Qt::QueuedConnection);
}

void RemoveAutomationServer() {
  AutomationServer *server = Services().automationServer;
  Services().automationServer = nullptr;
  delete server;
}
