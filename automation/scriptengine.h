// The interface every script engine offers the script host: named items (the program's objects
// as global names), adding code, running it, calling one of its routines by name, stopping it
// from another thread, and errors with their place in the script. What a script asks of the
// user (MsgBox, InputBox), the objects it may create and its errors go to the site the host
// gives the engine.
#pragma once

#include <QtCore/QString>
#include <memory>
#include <optional>
#include <span>

#include "automation/autovariant.h"

struct ScriptError {
  int number = 0;           // as Err.Number: runtime errors below 65536, syntax errors from 1001
  QString description;      // "Type mismatch"
  QString source;           // "VBScript runtime error", "VBScript compilation error", or the raiser's
  int line = 0;             // 1-based line of the script text, 0 when unknown
  int column = 0;           // 1-based column, 0 when unknown
  QString sourceLine;       // the text of that line
  bool compile = false;     // found while the code was read, before anything ran
  bool interrupted = false; // the run was stopped from outside

  bool isSet() const { return number != 0 || interrupted; }
  // "Source: Description (line N)" as one line of text.
  QString text() const;
};

class ScriptSite {
 public:
  virtual ~ScriptSite() = default;
  // A message box; buttons is the scripts' button, icon and default-button number; the result is
  // the answer (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
  virtual int messageBox(const QString &prompt, int buttons, const QString &title) = 0;
  // A prompt for a line of text; nothing when the user cancelled.
  virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                          const QString &defaultText) = 0;
  // A line for the trace of the running script.
  virtual void trace(const QString &text) { (void)text; }
  // One of the program's own objects by its programmatic id (CreateObject); null when the id
  // names none, which the script sees as "ActiveX component can't create object".
  virtual AutoObject createObject(const QString &progId) {
    (void)progId;
    return AutoObject();
  }
  // Called once for every error that ends a parse, a run or a call.
  virtual void scriptError(const ScriptError &error) { (void)error; }
  // Called between two statements (in JScript, at the next step of a loop or call of a function)
  // when the host asked for it (ScriptEngine::requestYield): the host keeps its windows painting
  // and lets the user stop the script.
  virtual void yield() {}
};

class ScriptEngine {
 public:
  // Named-item flags.
  static constexpr unsigned kItemVisible = 0x2;        // the item's name is a global name
  static constexpr unsigned kItemGlobalMembers = 0x8;  // its members are global names too

  virtual ~ScriptEngine() = default;

  // "VBScript", "JScript".
  virtual QString language() const = 0;
  virtual void setSite(ScriptSite *site) = 0;
  // Makes the object visible to the script under the name; false when the name is taken.
  virtual bool addNamedItem(const QString &name, const AutoObject &object, unsigned flags) = 0;
  // Reads code; its global code runs at the next run(). firstLine numbers the code's first line in
  // errors. A syntax error gives false and the error, and adds nothing.
  virtual bool addCode(const QString &code, int firstLine = 1) = 0;
  // Runs the global code added since the last run. False on an error or an interrupt.
  virtual bool run() = 0;
  // Whether the script defines a routine (Sub or Function) of that name, without case.
  virtual bool hasRoutine(const QString &name) const = 0;
  // Calls a routine of the script with the arguments; its result (Empty for a Sub) goes to
  // result. False on an error or when there is no such routine.
  virtual bool callRoutine(const QString &name, std::span<const AutoVariant> args, AutoVariant *result) = 0;
  // Why a script is stopped: the user (or the host) stopped it, or it used more memory than a
  // script may. The run or call in progress ends with an interrupted error saying which.
  enum class StopReason { Stopped, OutOfMemory };
  // Asks the running script to stop; safe from any thread. The engine stops within a few
  // statements, and the run or call in progress ends with an interrupted error.
  virtual void interrupt(StopReason reason = StopReason::Stopped) = 0;
  // Asks the engine to call its site's yield() between the next two statements it runs (in
  // JScript, at the next step of a loop or call of a function); safe from any thread.
  virtual void requestYield() = 0;
  // The error of the last parse, run or call that failed; cleared when one starts.
  virtual const ScriptError &lastError() const = 0;
};

// A new VBScript engine with no code and no named items.
std::unique_ptr<ScriptEngine> createVbScriptEngine();
// A new JScript engine (on the program's JavaScript engine) with no code and no named items, from
// the JScript module (jscript/jscriptmodule.h); null, said in the log, when the module cannot be
// loaded.
std::unique_ptr<ScriptEngine> createJScriptEngine();
