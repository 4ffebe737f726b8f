// The JScript module's one exported function.
#include <QtCore/QtGlobal>

#include "automation/jscript/jscriptmodule.h"
#include "automation/jscript/jsengine.h"

// Builds a new engine that the caller owns, or gives null when the two interface versions differ.
extern "C" Q_DECL_EXPORT ScriptEngine *QuirvelCreateJScriptEngine(int interfaceVersion) {
  if (interfaceVersion != jscriptmodule::kInterfaceVersion) return nullptr;
  return new jscript::Engine;
}
