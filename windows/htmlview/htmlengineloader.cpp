// Loading the browser engine's module from beside the program, or from the installed library
// folder, once; it stays loaded until the program ends (the engine cannot be unloaded).
#include "windows/htmlview/htmlengineloader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QOpenGLContext>
#include <unistd.h>

#include "core/app.h"
#include "platform/dynlib.h"
#include "resources/ids/media_ids.h"
#include "windows/htmlview/htmlengine.h"

// The toolkit's context that every graphics context of the program shares with (exported by
// QtGui, declared in none of its public headers).
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

struct EngineState {
  HtmlEngine *installed = nullptr;  // a test's engine
  HtmlEngine *loaded = nullptr;     // the module's
  bool tried = false;
  QString error;
};

EngineState &State() {
  static EngineState state;
  return state;
}

QString ReadSmallFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(file.read(64)).trimmed();
}

// The engine draws through a graphics context shared with the toolkit's, which a program that
// links the engine makes at its start. Made here instead, when the first page is shown; where the
// platform has no OpenGL (offscreen) the engine draws in software all the same.
void ShareGraphicsContext() {
  if (qt_gl_global_share_context()) return;
  auto *context = new QOpenGLContext(QCoreApplication::instance());
  context->create();
  qt_gl_set_global_share_context(context);
}

HtmlEngine *LoadModule(QString *error) {
  if (const QString refusal = HtmlEngineRefusal(); !refusal.isEmpty()) {
    *error = refusal;
    return nullptr;
  }
  QString why;
  // The graphics context first: the engine takes it when it loads.
  if (!ProgramModulePath(QString::fromLatin1(htmlengine::kModuleFileName), &why).isEmpty()) ShareGraphicsContext();
  HtmlEngine *engine = CreateProgramModule<HtmlEngine>(htmlengine::kModuleFileName, htmlengine::kEntryPoint,
                                                       htmlengine::kInterfaceVersion, &why);
  if (!engine) *error = theApp.LoadString(ids::IDS_HTML_ENGINE_MISSING).arg(why);
  return engine;
}

}  // namespace

QString HtmlEngineRefusal() {
  if (::geteuid() == 0) {
    const bool sandboxOff = qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
                            qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
    if (!sandboxOff) return theApp.LoadString(ids::IDS_HTML_ENGINE_AS_ROOT);
    return QString();
  }
  if (ReadSmallFile(QStringLiteral("/proc/sys/kernel/unprivileged_userns_clone")) == QLatin1String("0") ||
      ReadSmallFile(QStringLiteral("/proc/sys/user/max_user_namespaces")) == QLatin1String("0"))
    return theApp.LoadString(ids::IDS_HTML_ENGINE_NO_SANDBOX);
  return QString();
}

HtmlEngine *TheHtmlEngine(QString *error) {
  EngineState &state = State();
  if (state.installed) return state.installed;
  if (!state.tried) {
    state.tried = true;
    state.loaded = LoadModule(&state.error);
  }
  if (!state.loaded && error) *error = state.error;
  return state.loaded;
}

bool HtmlEngineStarted() { return State().installed || State().loaded; }

HtmlEngine *InstallHtmlEngine(HtmlEngine *engine) {
  HtmlEngine *previous = State().installed;
  State().installed = engine;
  return previous;
}
