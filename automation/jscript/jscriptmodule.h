// The JScript engine, on the JavaScript engine of Qt QML, is a module of its own
// (libquirvel_jscript.so, beside the programs in the build and in the library folder when
// installed) that the program loads when the first JScript script runs (createJScriptEngine):
// linked into the programs, Qt QML would load at every start. The module holds its own copy of the
// automation values it exchanges with the program (autovariant.h, automembertable.h, autoerror.h,
// autodate.h), which keep no state of their own, and reaches the program's objects only through
// their dispatch interface.
#pragma once

class ScriptEngine;

namespace jscriptmodule {

// Raised whenever ScriptEngine, ScriptSite, the automation values or the dispatch interface
// change, so that a module of another build is refused.
constexpr int kInterfaceVersion = 2;
constexpr char kModuleFileName[] = "libquirvel_jscript.so";
constexpr char kEntryPoint[] = "QuirvelCreateJScriptEngine";

}  // namespace jscriptmodule

// The module's exported function: a new engine with no code and no named items, which the caller
// owns, or null when the interface version differs.
extern "C" {
using JScriptEngineEntry = ScriptEngine *(*)(int interfaceVersion);
}
