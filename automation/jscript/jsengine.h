// The JScript engine: scripts run on QJSEngine, one engine per script run. The program's objects
// reach scripts as wrappers whose members are native functions of the engine calling the objects'
// dispatch interface, with the names matched without regard to case, the objects' read-only rules,
// their default member as their value, and enumeration. A wrapper is an object of the engine's own
// kind holding a reference to its object, released when the collector frees the wrapper; it reads
// a property by its declared name straight from its object, as the accessor would. Values
// cross as AutoVariant both ways; the objects' errors become script exceptions carrying Err-style
// numbers. Only the engine's own files include this; the program sees ScriptEngine.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "automation/autoerror.h"
#include "automation/jscript/jsruntime.h"
#include "automation/scriptengine.h"

namespace jscript {

class Engine;

// One walk over a collection.
class EnumHandle : public QObject {
  Q_OBJECT
 public:
  explicit EnumHandle(std::unique_ptr<AutoEnumerator> e) : walker(std::move(e)) {}
  std::unique_ptr<AutoEnumerator> walker;
};

// The engine's slower services to the runtime (case-less names, values of objects, enumeration,
// objects by name). Reading, writing and calling members goes through native functions of the
// engine instead (jsengine.cpp). Every failure becomes a script exception.
class Bridge : public QObject {
  Q_OBJECT
 public:
  explicit Bridge(Engine &engine) : m_engine(engine) {}
  // [id, kind]: kind 1 method, 2 property, 3 not known (an object without a member table); null
  // when self is no wrapper.
  Q_INVOKABLE QJSValue lookup(const QJSValue &self, const QString &name);
  // [true, value] for a property read of an object without a member table; [false] when the
  // member needs arguments, so that it is called instead.
  Q_INVOKABLE QJSValue getAny(const QJSValue &self, int id);
  // [true, value] of the default member, [false] when there is none.
  Q_INVOKABLE QJSValue value(const QJSValue &self);
  Q_INVOKABLE QString typeName(const QJSValue &self);
  Q_INVOKABLE QJSValue enumerate(const QJSValue &self);
  // The next item; the walk itself at the end.
  Q_INVOKABLE QJSValue next(QObject *walk);
  Q_INVOKABLE QJSValue create(const QJSValue &progId);
  Q_INVOKABLE void fail(int number);

 private:
  Engine &m_engine;
};

// The engine's own QJSEngine, which knows whose it is: the native member functions start from it.
class OwnedJSEngine : public QJSEngine {
 public:
  explicit OwnedJSEngine(Engine &owner) : owner(owner) {}
  Engine &owner;
};

// The native functions and conversions that work on the engine's values directly (jsengine.cpp).
struct Native;

class Engine : public ScriptEngine {
  friend struct Native;

 public:
  Engine();
  ~Engine() override;

  QString language() const override { return QStringLiteral("JScript"); }
  void setSite(ScriptSite *site) override { m_site = site; }
  bool addNamedItem(const QString &name, const AutoObject &object, unsigned flags) override;
  bool addCode(const QString &code, int firstLine) override;
  bool run() override;
  bool hasRoutine(const QString &name) const override;
  bool callRoutine(const QString &name, std::span<const AutoVariant> args, AutoVariant *result) override;
  void interrupt(StopReason reason = StopReason::Stopped) override;
  void requestYield() override { m_yieldDue.store(true, std::memory_order_relaxed); }
  const ScriptError &lastError() const override { return m_lastError; }

  // ---- used by the bridge ----
  QJSEngine &js() { return m_js; }
  ScriptSite *site() const { return m_site; }
  QJSValue toScript(const AutoVariant &value);
  AutoVariant fromScript(const QJSValue &value);
  QJSValue wrap(const AutoObject &object);
  // Raises the error in the script; the bridge then returns undefined.
  void throwError(const AutoError &error);
  // The object of a wrapper; throws Object required for anything else.
  AutoObject objectOf(const QJSValue &self);
  // The same, null for anything else.
  AutoDispatch *wrapped(const QJSValue &self);
  bool interruptRequested() const { return m_interrupt.load(std::memory_order_relaxed); }
  QJSValue enumHandle(std::unique_ptr<AutoEnumerator> e);

 private:
  struct Pending {
    QString code;
    int firstLine;
  };
  // A wrapper of no object with the prototype of the object's member table: new wrappers take
  // its shape.
  const QJSValue &wrapperTemplate(AutoDispatch *object);
  // Notes the properties a template's prototype declares, by their names as the engine keys
  // them, for direct reads (Native::directGet).
  void declareProperties(const QJSValue &shape, const AutoMemberTable &table);
  // The member a wrapper of that shape reads by that name; 0 when it reads none that way.
  int declaredProperty(const void *shape, quint64 name);
  // The members of an object as [name, id, kind, function, setter] rows for the runtime.
  QJSValue memberList(AutoDispatch *object);
  // Fills m_lastError from a thrown value and its stack, and tells the site.
  void report(const QJSValue &thrown, const QStringList &stack, bool compile);
  void reportInterrupted();
  // Ends a top-level entry: an interrupt asked for during it ends there.
  bool finish(bool ok);
  // Evaluates code; memory the system refuses meanwhile stops the script as out of memory.
  QJSValue evaluateBounded(const QString &code, const QString &file, int line, QStringList *stack);
  QString lineText(int line) const;

  OwnedJSEngine m_js{*this};
  Bridge m_bridge;
  QJSValue m_runtime;
  QJSValue m_makeProto, m_globalMembers, m_findRoutine, m_setCall, m_tagBounds;
  // The source text of the script's functions by the line and column the engine gives them.
  QHash<QPair<int, int>, QString> m_functionSources;
  QHash<const void *, QJSValue> m_templates;  // by member table key
  const void *m_lastTemplateKey = nullptr;
  const QJSValue *m_lastTemplate = nullptr;
  QJSValue m_plainTemplate;
  // The declared properties of one shape of wrappers: (name key, member) in an open table; a
  // name key is never 0.
  struct DeclaredProperties {
    int bits = 0;
    std::vector<std::pair<quint64, int>> places;
    std::size_t placeOf(quint64 key) const { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }
  };
  // By the shape of the wrappers (the templates keep the shapes alive).
  std::unordered_map<const void *, DeclaredProperties> m_declared;
  const void *m_lastShape = nullptr;
  const DeclaredProperties *m_lastDeclared = nullptr;
  ScriptSite *m_site = nullptr;
  std::vector<Pending> m_pending;
  std::vector<Pending> m_units;  // all code added, for the text of an error's line
  QStringList m_names;           // named items
  std::atomic<bool> m_interrupt{false};
  std::atomic<StopReason> m_stopReason{StopReason::Stopped};
  std::atomic<bool> m_yieldDue{false};
  int m_depth = 0;
  ScriptError m_lastError;
};

}  // namespace jscript
