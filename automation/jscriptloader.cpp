// JScript engines from the JScript module, loaded the first time one is asked for.
#include <QtCore/QString>
#include <mutex>

#include "automation/jscript/jscriptmodule.h"
#include "automation/scriptengine.h"
#include "core/app.h"
#include "platform/dynlib.h"

namespace {

// The module's function, or null with the reason said once to the log.
JScriptEngineEntry Entry() {
  static std::once_flag once;
  static JScriptEngineEntry entry = nullptr;
  std::call_once(once, [] {
    QString why;
    entry = ProgramModuleFunction<JScriptEngineEntry>(QString::fromLatin1(jscriptmodule::kModuleFileName),
                                                      jscriptmodule::kEntryPoint, &why);
    if (!entry) theApp.WriteLog(QStringLiteral("JScript scripts cannot run: %1").arg(why), QStringLiteral("SCRIPT"));
  });
  return entry;
}

}  // namespace

std::unique_ptr<ScriptEngine> createJScriptEngine() {
  const JScriptEngineEntry entry = Entry();
  if (!entry) return nullptr;
  std::unique_ptr<ScriptEngine> engine(entry(jscriptmodule::kInterfaceVersion));
  if (!engine) {
    // A module of another build refuses this one's interface.
    static std::once_flag told;
    std::call_once(told, [] {
      theApp.WriteLog(QStringLiteral("JScript scripts cannot run: %1 belongs to another build of the program")
                          .arg(QString::fromLatin1(jscriptmodule::kModuleFileName)),
                      QStringLiteral("SCRIPT"));
    });
  }
  return engine;
}
