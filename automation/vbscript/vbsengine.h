// The VBScript engine's inside: the global name table, frames of running procedures, class
// instances, the Err object, and the interpreter that walks the compiled form. Only the engine's
// own files include this; the program sees ScriptEngine.
#pragma once

#include <QtCore/QHash>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "automation/autoerror.h"
#include "automation/scriptengine.h"
#include "automation/vbscript/vbsast.h"

namespace vbs {

class Engine;
class Instance;
struct Frame;

using BuiltinFn = AutoVariant (*)(Engine &, Frame &, std::span<AutoVariant>);
struct BuiltinDef {
  const char *name;
  int minArgs;
  int maxArgs;
  BuiltinFn fn;
};
// The built-in function or constant of that lower-case name, or null.
const BuiltinDef *findBuiltin(const QString &key);
const AutoVariant *findBuiltinConstant(const QString &key);

struct GlobalEntry {
  enum Kind { Variable, Constant, Routine, Class, NamedItem, ItemMember, Builtin, BuiltinConst } kind = Variable;
  QString name;
  AutoVariant value;
  Procedure *proc = nullptr;
  ClassDef *cls = nullptr;
  AutoObject item;
  int memberId = -1;
  const BuiltinDef *builtin = nullptr;
};

// A runtime error on its way out, with the place it happened once a statement has seen it.
struct ScriptException {
  AutoError error;
  int line = 0;
  int column = 0;
  const Unit *unit = nullptr;
  bool interrupted = false;
};

enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

// An array element passed by reference: its value goes in a temporary that is written back to
// the element, found again by its indices, after the call.
struct ElementWriteBack {
  std::size_t temp;
  AutoVariant *array;
  std::vector<int> indices;
};

struct Frame {
  Frame(Engine &e, Procedure *p, AutoVariant *l, Instance *m, const Unit *u)
      : engine(e), proc(p), locals(l), me(m), unit(u) {}
  Engine &engine;
  Procedure *proc;
  AutoVariant *locals;
  Instance *me;
  const Unit *unit;
  bool resumeNext = false;
  std::vector<AutoVariant> with;
  std::unique_ptr<std::unordered_map<QString, AutoVariant>> dynamic;  // variables made by Execute
};

// Whether an engine still exists, for objects of the script that outlive it.
struct EngineLink {
  Engine *engine = nullptr;
};

class Instance : public AutoDispatch {
 public:
  Instance(Engine &engine, ClassDef *cls, std::shared_ptr<Unit> unit);
  ~Instance() override;
  QString typeName() const override { return m_cls->name; }
  int memberId(QStringView name) const override;
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override;
  const void *memberTableKey() const override { return m_cls; }

  ClassDef *cls() const { return m_cls; }
  std::vector<AutoVariant> fields;
  bool initialized = false;
  bool terminated = false;

 protected:
  void lastReleased() override;

 private:
  // Class_Terminate, then deletion.
  void finish();
  std::shared_ptr<EngineLink> m_link;
  ClassDef *m_cls;
  std::shared_ptr<Unit> m_unit;
};

class Engine : public ScriptEngine {
 public:
  Engine();
  ~Engine() override;

  // ScriptEngine
  QString language() const override { return QStringLiteral("VBScript"); }
  void setSite(ScriptSite *site) override { m_site = site; }
  bool addNamedItem(const QString &name, const AutoObject &object, unsigned flags) override;
  bool addCode(const QString &code, int firstLine) override;
  bool run() override;
  bool hasRoutine(const QString &name) const override;
  bool callRoutine(const QString &name, std::span<const AutoVariant> args, AutoVariant *result) override;
  void interrupt(StopReason reason = StopReason::Stopped) override {
    m_stopReason.store(reason, std::memory_order_relaxed);
    m_interrupt.store(true, std::memory_order_relaxed);
  }
  void requestYield() override { m_yield.store(true, std::memory_order_relaxed); }
  const ScriptError &lastError() const override { return m_lastError; }

  // ---- used by the interpreter, the builtins and the script's objects ----
  ScriptSite *site() const { return m_site; }
  const std::shared_ptr<EngineLink> &link() const { return m_link; }
  bool executing() const { return m_executing > 0; }

  AutoVariant eval(Expr *e, Frame &f);
  Flow execBlock(const Block &block, Frame &f);
  AutoVariant callProcedure(Procedure *proc, Instance *me, std::vector<AutoVariant> &args);
  AutoVariant invokeInstance(Instance *inst, int id, unsigned kind, std::span<AutoVariant> args, bool allowPrivate);
  // Runs code from outside the engine (a call on a script object): reports errors as AutoError.
  AutoVariant enterFromOutside(const std::function<AutoVariant()> &body);

  // Where the script may be stopped, and where the host gets its turn when it asked for one.
  void checkInterrupt() {
    if (m_yield.load(std::memory_order_relaxed)) yieldToHost();
    if (m_interrupt.load(std::memory_order_relaxed)) throwInterrupt();
  }
  void yieldToHost();
  [[noreturn]] void throwInterrupt();

  // Err
  struct ErrState {
    int number = 0;
    QString description;
    QString source;
  };
  ErrState &err() { return m_err; }
  void setErr(const AutoError &e);
  void clearErr() { m_err = ErrState(); }
  AutoObject errObject() const { return m_errObject; }

  // Eval, Execute, ExecuteGlobal, GetRef, New.
  AutoVariant evalText(const QString &text, Frame &f);
  void executeText(const QString &text, Frame &f, bool global);
  AutoObject routineRef(const QString &name);
  AutoObject newInstance(const QString &className);

  // Rnd state: the generator's 24 bits, the last number made being rndSeed / 2^24.
  std::uint32_t rndSeed = 327680;

  std::unordered_set<Instance *> liveInstances;

 private:
  friend class Instance;
  struct ResolvedName;

  void resolve(NameExpr *n, Frame &f);
  AutoVariant *storage(NameExpr *n, Frame &f);
  AutoVariant evalName(NameExpr *n, Frame &f);
  AutoVariant evalCall(CallExpr *c, Frame &f);
  AutoVariant evalMember(MemberExpr *m, Frame &f, unsigned kind, std::span<AutoVariant> args);
  AutoDispatch *memberObject(MemberExpr *m, Frame &f, AutoVariant &holder);
  int memberIdFor(MemberExpr *m, AutoDispatch *o, Frame &f);
  AutoVariant indexValue(const AutoVariant &v, std::span<AutoVariant> args, bool parens);
  AutoVariant callBuiltin(const BuiltinDef *b, Frame &f, const std::vector<Expr *> &args);
  void evalArgsForObject(const std::vector<Expr *> &args, Frame &f, std::vector<AutoVariant> &out);
  void bindArgs(Procedure *proc, const std::vector<Expr *> &args, Frame &f, std::vector<AutoVariant> &out,
                std::vector<ElementWriteBack> &writeBack, std::vector<AutoVariant> &temps);
  void writeBackElements(const std::vector<ElementWriteBack> &writeBack, const std::vector<AutoVariant> &temps);
  AutoVariant callNamed(NameExpr *n, const std::vector<Expr *> &args, bool parens, Frame &f, unsigned kind);
  static bool isLiteral(Expr *e);
  Procedure *recursiveCall(NameExpr *n, const std::vector<Expr *> &args, bool parens, Frame &f);

  Flow execStmt(Stmt *s, Frame &f);
  void execAssign(AssignStmt *s, Frame &f);
  void execCall(CallStmt *s, Frame &f);
  void execReDim(ReDimStmt *s, Frame &f);
  void execErase(EraseStmt *s, Frame &f);
  Flow execFor(ForStmt *s, Frame &f);
  Flow execForEach(ForEachStmt *s, Frame &f);
  Flow execDo(DoStmt *s, Frame &f);
  Flow execSelect(SelectStmt *s, Frame &f);
  bool caseMatches(const SelectStmt::Test &t, const AutoVariant &subject, bool subjectLiteral, Frame &f);
  Flow execIf(IfStmt *s, Frame &f);
  bool condition(Expr *e, Frame &f);
  void assignTo(AutoVariant &target, AutoVariant value, bool isSet);
  void assignElement(AutoVariant &arrayVar, std::span<AutoVariant> indices, AutoVariant value, bool isSet);

  void declareUnit(const std::shared_ptr<Unit> &unit);
  GlobalEntry *defineGlobal(const QString &name, GlobalEntry::Kind kind);
  GlobalEntry *findGlobal(const QString &key);
  void runGlobalCode(const std::shared_ptr<Unit> &unit);
  void initFixedArrays(Procedure *proc, AutoVariant *locals);
  void report(const ScriptException &e);
  // Runs a parse-free entry (run, a routine call): errors reported, the stop flag cleared at the end.
  bool topLevel(const std::function<void()> &body);
  ScriptError toScriptError(const ScriptException &e) const;
  void enterCall();
  void leaveCall() { --m_depth; }

  ScriptSite *m_site = nullptr;
  std::shared_ptr<EngineLink> m_link;
  std::vector<std::shared_ptr<Unit>> m_units;
  std::vector<std::shared_ptr<Unit>> m_pending;
  std::deque<GlobalEntry> m_globals;
  QHash<QString, GlobalEntry *> m_globalIndex;
  std::vector<GlobalEntry *> m_globalMemberItems;
  unsigned m_generation = 1;
  std::atomic<bool> m_interrupt{false};
  std::atomic<StopReason> m_stopReason{StopReason::Stopped};
  std::atomic<bool> m_yield{false};
  int m_depth = 0;
  int m_executing = 0;
  ErrState m_err;
  AutoObject m_errObject;
  ScriptError m_lastError;
};

// Text of a value for messages ("[string: "abc"]" and the like are not used: plain text).
QString describeForError(const AutoVariant &v);

// The language's number for an error: a status code that objects raise (E_NOTIMPL, an index out
// of range...) becomes the runtime error the language gives it, a code of the runtime's own
// facility its runtime number; any other number stays.
int languageErrorNumber(int number);
// The error with that number; a description that was only the code's standard text becomes the
// standard text of the language's number.
AutoError languageError(const AutoError &error);

}  // namespace vbs
