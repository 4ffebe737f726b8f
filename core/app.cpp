// The application object: construction, destruction and the program-wide instances.
#include "core/app.h"

#include "core/docview.h"

CQuirvelApp theApp;
MainFrameHost *g_pMainFrame = nullptr;

ProgramServices &Services() {
  static ProgramServices services;
  return services;
}

CQuirvelApp::CQuirvelApp() = default;

CQuirvelApp::~CQuirvelApp() {
  qDeleteAll(m_plugins);
  m_plugins.clear();
}

int FindCommandLineSwitch(const QStringList &arguments, const QString &name) {
  for (int i = 1; i < arguments.size(); ++i) {
    QString a = arguments[i];
    if (a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/'))) a.remove(0, 1);
    if (a.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return 0;
}
