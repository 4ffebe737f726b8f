// The VBScript engine: code units and the global name table, running global code, calling
// routines from the host, class instances, the Err object, GetRef, Eval and Execute, errors with
// their place, the stop flag and the bound on nesting that keeps deep recursion from the stack's end.
#include "automation/vbscript/vbsengine.h"
#include "automation/vbscript/vbsregexp.h"

#include <QtCore/QRegularExpression>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "automation/vbscript/vbsparser.h"

namespace vbs {

namespace {

[[noreturn]] void fail(int number) { throw AutoError(number); }

const QString kRuntimeSource = QStringLiteral("VBScript runtime error");
const QString kCompileSource = QStringLiteral("VBScript compilation error");

// Procedure calls deeper than this, or closer than kStackReserve to the end of the thread's
// stack, fail with "Out of stack space".
constexpr int kMaxDepth = 5000;
constexpr std::size_t kStackReserve = 256 * 1024;
// How long the Class_Terminate routines of the objects left at closing may run in all.
constexpr std::chrono::seconds kCloseTimeLimit(2);

struct StackBounds {
  // The lowest address of the thread's stack. Null means it could not be found out, and enterCall
  // then relies on the depth limit alone.
  char *low = nullptr;
};

StackBounds threadStack() {
  // The lambda runs once per thread, since the query is too costly for each procedure call. The
  // attribute object filled by pthread_getattr_np must be destroyed again, whether or not the
  // stack could be read from it.
  thread_local StackBounds bounds = [] {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) b.low = static_cast<char *>(addr);
      pthread_attr_destroy(&attr);
    }
    return b;
  }();
  return bounds;
}

// The Err object.
class ErrObject : public AutoDispatch {
 public:
  // Scripts and hosts can keep this object longer than the engine lives. It therefore holds the
  // shared link and not the engine itself; the engine clears the pointer in the link when it ends,
  // and invoke then fails instead of reaching into a dead engine.
  explicit ErrObject(std::shared_ptr<EngineLink> link) : m_link(std::move(link)) {}
  QString typeName() const override { return QStringLiteral("ErrObject"); }
  int memberId(QStringView name) const override {
    static const char *const kNames[] = {"number", "description", "source", "helpfile", "helpcontext", "raise", "clear"};
    const QString key = name.toString().toLower();
    // A member's id is its place in the list plus one: "number" is 1 and "clear" is 7. The switch
    // in invoke depends on this order, so a new name needs a new case there and a new bound in
    // this loop.
    for (int i = 0; i < 7; ++i)
      if (key == QLatin1String(kNames[i])) return i + 1;
    return kUnknownMember;
  }
  // The address of kKey is the key, not its value: it is the same for each ErrObject and differs
  // from that of other statics.
  const void *memberTableKey() const override { return &kKey; }
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override {
    Engine *e = m_link->engine;
    if (!e) fail(autoerr::kUnspecified);
    Engine::ErrState &err = e->err();
    // The default member is the number, so using the object as a plain value reads or sets member
    // 1.
    if (id == kDefaultMember) id = 1;
    const bool put = kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef);
    switch (id) {
      case 1:
        if (put) {
          err.number = args.back().toLong();
          // Setting the number fills in the standard text only where no description stands yet; an
          // earlier description is kept.
          if (err.description.isEmpty()) err.description = AutoError::standardText(err.number);
          return AutoVariant();
        }
        return AutoVariant::fromLong(err.number);
      case 2:
        if (put) err.description = args.back().toString();
        return put ? AutoVariant() : AutoVariant(err.description);
      case 3:
        if (put) err.source = args.back().toString();
        return put ? AutoVariant() : AutoVariant(err.source);
      case 4:
        // HelpFile and HelpContext accept an assignment and drop it; reading gives empty text and
        // 0.
        return put ? AutoVariant() : AutoVariant(QString());
      case 5:
        return put ? AutoVariant() : AutoVariant::fromLong(0);
      case 6: {
        if (args.empty() || args.size() > 5) fail(autoerr::kWrongArgumentCount);
        // Raise takes both kinds of number: 0x800A000D is brought to 13 before it is thrown. The
        // zero check comes after the conversion, so 0x800A0000 is refused as well.
        const int number = languageErrorNumber(args[0].toLong());
        if (number == 0) fail(autoerr::kInvalidCall);
        // An argument can be absent at the end of the list or skipped in the middle, where it
        // arrives as a missing value, so both cases are tested.
        QString source = args.size() > 1 && !args[1].isMissing() ? args[1].toString() : kRuntimeSource;
        QString description;
        if (args.size() > 2 && !args[2].isMissing()) description = args[2].toString();
        if (description.isEmpty()) description = AutoError::standardText(number);
        if (description.isEmpty()) description = QStringLiteral("Unknown runtime error");
        // Raise leaves by the exception and does not touch the Err state itself; setErr fills that
        // state from a caught error.
        throw AutoError(number, description, source);
      }
      case 7:
        e->clearErr();
        return AutoVariant();
      default:
        fail(autoerr::kNoSuchMember);
    }
  }

 private:
  static const int kKey;
  std::shared_ptr<EngineLink> m_link;
};
const int ErrObject::kKey = 0;

// GetRef: a routine as an object whose default member calls it.
class RoutineRef : public AutoDispatch {
 public:
  // m_proc is a bare pointer into the unit that owns the routine. The unit is held beside it so
  // that the routine lasts as long as this object does.
  RoutineRef(std::shared_ptr<EngineLink> link, Procedure *proc, std::shared_ptr<Unit> unit)
      : m_link(std::move(link)), m_proc(proc), m_unit(std::move(unit)) {}
  QString typeName() const override { return QStringLiteral("Object"); }
  int memberId(QStringView) const override { return kUnknownMember; }
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override {
    Engine *e = m_link->engine;
    if (!e) fail(autoerr::kUnspecified);
    if (id != kDefaultMember || !(kind & (autoinvoke::kMethod | autoinvoke::kPropertyGet)))
      fail(autoerr::kNoSuchMember);
    auto body = [&]() {
      if (args.size() != m_proc->params.size()) fail(autoerr::kWrongArgumentCount);
      std::vector<AutoVariant> bound;
      // An argument stays a reference only if the parameter is ByRef and the caller passed a
      // reference. Otherwise its plain value is bound, so the routine cannot change the caller's
      // variable.
      for (std::size_t i = 0; i < args.size(); ++i)
        bound.push_back(m_proc->params[i].byRef && args[i].isByRef() ? args[i] : args[i].value());
      return e->callProcedure(m_proc, nullptr, bound);
    };
    // When script is already running, errors travel up to that script as they are. Otherwise the
    // host is the caller, and enterFromOutside reports the error and turns it into an AutoError.
    if (e->executing()) return body();
    return e->enterFromOutside(body);
  }

 private:
  std::shared_ptr<EngineLink> m_link;
  Procedure *m_proc;
  std::shared_ptr<Unit> m_unit;
};

}  // namespace

QString describeForError(const AutoVariant &v) { return v.isString() ? v.stringValue() : QString(); }

int languageErrorNumber(int number) {
  const auto code = std::uint32_t(number);
  // Codes of the form 0x800Axxxx carry the language's own number in the low half: 0x800A01C1 gives
  // 0x1C1, which is 449.
  if ((code & 0xFFFF0000u) == 0x800A0000u) return int(code & 0xFFFFu);
  static const struct {
    std::uint32_t code;
    int number;
  } kMap[] = {
      {0x80004001u, 445},  // not implemented
      {0x80004002u, 430},  // no such interface
      {0x80020001u, 438},  // unknown interface
      {0x80020003u, 438},  // member not found
      {0x80020004u, 448},  // named argument not found
      {0x80020005u, 13},   // type mismatch
      {0x80020006u, 438},  // unknown name
      {0x80020007u, 446},  // no named arguments
      {0x80020008u, 458},  // bad variant type
      {0x8002000Au, 6},    // overflow
      {0x8002000Bu, 9},    // bad index
      {0x8002000Cu, 447},  // unknown locale
      {0x8002000Du, 10},   // array locked
      {0x8002000Eu, 450},  // bad argument count
      {0x8002000Fu, 449},  // argument not optional
      {0x80020011u, 451},  // not a collection
      {0x8002802Fu, 453},  // library function not found
      {0x80028CA0u, 13},   // type library: type mismatch
      {0x8002802Bu, 32811},  // element not found
      {0x80028CA1u, 9},    // type library: out of bounds
      {0x80028CA2u, 57},   // type library: I/O error
      {0x80028CA3u, 322},  // cannot create a temporary file
      {0x80030002u, 432},  // file not found
      {0x80030003u, 76},   // path not found
      {0x80030004u, 67},   // too many open files
      {0x80030005u, 70},   // access denied
      {0x80030008u, 7},    // insufficient memory
      {0x80030012u, 67},   // no more files
      {0x80030013u, 70},   // disk write-protected
      {0x8003001Du, 57},   // write fault
      {0x8003001Eu, 57},   // read fault
      {0x80030020u, 75},   // sharing violation
      {0x80030021u, 70},   // lock violation
      {0x80030050u, 58},   // file already exists
      {0x80030070u, 61},   // medium full
      {0x800300FCu, 53},   // invalid name
      {0x80030100u, 70},   // in use
      {0x80030101u, 70},   // not current
      {0x80030103u, 57},   // cannot save
      {0x80040154u, 429},  // class not registered
      {0x800401E3u, 429},  // moniker unavailable
      {0x800401E6u, 432},  // invalid extension
      {0x800401EAu, 432},  // cannot open file
      {0x800401F3u, 429},  // invalid class string
      {0x800401F5u, 429},  // application not found
      {0x800401FEu, 429},  // application did not register
      {0x80070005u, 70},   // access denied
      {0x8007000Eu, 7},    // out of memory
      {0x80070057u, 5},    // invalid argument
      {0x800706BAu, 462},  // server unavailable
      {0x80080005u, 429},  // server execution failed
  };
  // A code not in the table comes back unchanged, and so do the language's own numbers. A second
  // pass over a converted number therefore changes nothing, which lets errors go through
  // languageError more than once.
  for (const auto &m : kMap)
    if (m.code == code) return m.number;
  return number;
}

AutoError languageError(const AutoError &error) {
  const int number = languageErrorNumber(error.number());
  if (number == error.number()) return error;
  QString description = error.description();
  // A description written by the failing object is kept. Empty text or the standard text of the
  // old code is replaced by the standard text of the new number, so number and text agree.
  if (description.isEmpty() || description == AutoError::standardText(error.number()))
    description = AutoError::standardText(number);
  return AutoError(number, description, error.source());
}

// ---- instances ------------------------------------------------------------------------------

Instance::Instance(Engine &engine, ClassDef *cls, std::shared_ptr<Unit> unit)
    : m_link(engine.link()), m_cls(cls), m_unit(std::move(unit)) {
  fields.resize(std::size_t(cls->fieldCount));
  for (const ClassMember &m : cls->members) {
    if (m.kind != ClassMember::Field || !m.fieldIsArray) continue;
    std::vector<AutoArray::Bound> bounds;
    // The script declares upper bounds and the array wants a lower bound and a count: an upper
    // bound of 5 becomes {0, 6}, elements 0 to 5.
    for (int b : m.fieldBounds) bounds.push_back({0, b + 1});
    AutoArray *a = AutoArray::create(bounds);
    // An array declared without bounds is left open to resizing; one declared with bounds is
    // marked as fixed.
    a->fixedSize = !bounds.empty();
    fields[std::size_t(m.fieldSlot)] = AutoVariant::fromArray(a);
  }
  // The engine's destructor goes through this set to end the objects still alive. Entering it
  // comes last, so a constructor that throws earlier leaves no dead pointer there.
  engine.liveInstances.insert(this);
}

Instance::~Instance() {
  // The object may outlive the engine; the set has then gone with the engine and there is nothing
  // to leave.
  if (m_link->engine) m_link->engine->liveInstances.erase(this);
}

int Instance::memberId(QStringView name) const {
  const auto it = m_cls->index.constFind(name.toString().toLower());
  // A private member looks the same as an unknown one from outside. The id is the index plus one,
  // which keeps 0 free to mean "no default member" in the class; invokeInstance takes the one off
  // again.
  if (it == m_cls->index.constEnd() || !m_cls->members[std::size_t(*it)].isPublic) return kUnknownMember;
  return *it + 1;
}

AutoVariant Instance::invoke(int id, unsigned kind, std::span<AutoVariant> args) {
  Engine *e = m_link->engine;
  if (!e) fail(autoerr::kUnspecified);
  // The routine called may drop the last other reference to this object. The hold keeps it alive
  // until the call is over.
  AutoObject hold(this);
  if (e->executing()) return e->invokeInstance(this, id, kind, args, false);
  return e->enterFromOutside([&] { return e->invokeInstance(this, id, kind, args, false); });
}

void Instance::lastReleased() {
  // Objects that hold the next one (a long linked list) end one after another in a loop, not
  // nested on the stack.
  thread_local std::vector<Instance *> pending;
  thread_local bool draining = false;
  pending.push_back(this);
  // A release that happens while another object on this thread is being finished only adds to the
  // list and returns. The outermost call then takes it from there, so a chain of any length uses
  // the stack depth of one object.
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    Instance *i = pending.back();
    // The entry is removed before finish runs, because finish can add new entries at the end of
    // the same list.
    pending.pop_back();
    i->finish();
  }
  draining = false;
}

void Instance::finish() {
  Engine *e = m_link->engine;
  // Class_Terminate needs a living engine and an object whose Class_Initialize came to its end.
  // The flag is set before the call, so the routine runs at most once, even if the object lives on
  // and is released again later.
  if (e && initialized && !terminated && m_cls->terminate) {
    terminated = true;
    addRef();  // alive while Class_Terminate runs
    try {
      std::vector<AutoVariant> none;
      e->callProcedure(m_cls->terminate, this, none);
    } catch (...) {
      // An error inside Class_Terminate ends that routine only.
    }
    // One reference is the one taken above; more than one means somebody else now holds the
    // object. In the other case the object is deleted directly, without giving the own reference
    // back first, so that the count does not reach zero a second time.
    if (refCount() > 1) {
      // Class_Terminate stored Me somewhere: the object lives on.
      release();
      return;
    }
  }
  delete this;
}

AutoVariant Engine::invokeInstance(Instance *inst, int id, unsigned kind, std::span<AutoVariant> args,
                                   bool allowPrivate) {
  ClassDef *cls = inst->cls();
  if (id == AutoDispatch::kDefaultMember) {
    // The class stores its default member as an id that counts from 1; 0 means that it has none.
    id = cls->defaultMember;
    if (id == 0) fail(autoerr::kNoSuchMember);
  }
  if (id < 1 || id > int(cls->members.size())) fail(autoerr::kNoSuchMember);
  const ClassMember &m = cls->members[std::size_t(id - 1)];
  // Callers that get past memberId with an id of their own are stopped here, so a private member
  // stays closed unless allowPrivate is set.
  if (!m.isPublic && !allowPrivate) fail(autoerr::kNoSuchMember);
  const bool put = kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef);
  const bool isSet = kind & autoinvoke::kPropertyPutRef;
  // Checks the count and binds each value as RoutineRef does: a reference is passed on only where
  // the parameter is ByRef. callProcedure writes the arguments into the slots without a check, so
  // the count must be right by then.
  auto bindValues = [&](Procedure *proc, std::span<AutoVariant> values) {
    if (values.size() != proc->params.size()) throw AutoError(autoerr::kWrongArgumentCount, {}, {});
    std::vector<AutoVariant> bound;
    bound.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      bound.push_back(proc->params[i].byRef && values[i].isByRef() ? values[i] : values[i].value());
    return bound;
  };
  AutoObject hold(inst);
  switch (m.kind) {
    case ClassMember::Field: {
      AutoVariant &field = inst->fields[std::size_t(m.fieldSlot)];
      if (put) {
        if (args.empty()) fail(autoerr::kWrongArgumentCount);
        AutoVariant value = args.back().value();
        // In an assignment the last argument is the new value and those before it are indexes:
        // obj.f(2) = 7 arrives as 2, 7. A single argument replaces the field itself.
        if (args.size() == 1) {
          assignTo(field, std::move(value), isSet);
        } else {
          if (!field.isArray()) fail(autoerr::kTypeMismatch);
          std::vector<AutoVariant> idx(args.begin(), args.end() - 1);
          assignElement(field, idx, std::move(value), isSet);
        }
        return AutoVariant();
      }
      if (args.empty()) return field;
      std::vector<AutoVariant> idx(args.begin(), args.end());
      return indexValue(field, idx, true);
    }
    case ClassMember::Method: {
      if (put) fail(autoerr::kNoSuchMember);
      std::vector<AutoVariant> bound = bindValues(m.method, args);
      return callProcedure(m.method, inst, bound);
    }
    case ClassMember::Property: {
      if (put) {
        Procedure *proc = isSet ? (m.set ? m.set : nullptr) : (m.let ? m.let : nullptr);
        // A plain assignment of an object falls back to Property Set if the class has no Property
        // Let. The reverse does not hold: a Set assignment does not use Property Let.
        if (!proc && !isSet && m.set && args.back().isObject()) proc = m.set;
        if (!proc) fail(autoerr::kNoSuchMember);
        // The new value is passed on as the last parameter, behind the property's indexes, so the
        // procedure must declare one parameter more than there are indexes.
        std::vector<AutoVariant> bound = bindValues(proc, args);
        callProcedure(proc, inst, bound);
        return AutoVariant();
      }
      if (!m.get) fail(autoerr::kNoSuchMember);
      std::vector<AutoVariant> bound = bindValues(m.get, args);
      return callProcedure(m.get, inst, bound);
    }
  }
  fail(autoerr::kNoSuchMember);
}

AutoObject Engine::newInstance(const QString &className) {
  GlobalEntry *g = findGlobal(className.toLower());
  // The language's own class, unless the script defines one of that name.
  if (!g && className.compare(QLatin1String("RegExp"), Qt::CaseInsensitive) == 0) return newRegExp();
  if (!g || g->kind != GlobalEntry::Class) {
    throw AutoError(autoerr::kClassNotDefined,
                    AutoError::standardText(autoerr::kClassNotDefined) + QStringLiteral(": '") + className + u'\'');
  }
  // The class knows its unit by a bare pointer only. The shared owner is looked up here so that
  // the instance keeps the code of its class alive.
  std::shared_ptr<Unit> unit;
  for (const auto &u : m_units)
    if (u.get() == g->cls->unit) unit = u;
  auto *inst = new Instance(*this, g->cls, unit);
  // The object is owned before Class_Initialize runs, so an error there releases it. As
  // initialized is still false at that point, finish deletes it without Class_Terminate.
  AutoObject o(inst);
  if (g->cls->initialize) {
    std::vector<AutoVariant> none;
    callProcedure(g->cls->initialize, inst, none);
  }
  inst->initialized = true;
  return o;
}

// ---- engine ---------------------------------------------------------------------------------

Engine::Engine() : m_link(std::make_shared<EngineLink>()) {
  // ErrObject, RoutineRef and Instance reach the engine through this link, so it must be set
  // before the first of them is made.
  m_link->engine = this;
  m_errObject = AutoObject(new ErrObject(m_link));
}

Engine::~Engine() {
  // Objects still held by the script end now, with their Class_Terminate; objects that hold each
  // other in a ring are broken apart so that none is left behind. Nobody can press Stop while an
  // engine closes, so the script's own code gets a bounded time here.
  std::mutex guardLock;
  std::condition_variable guardWake;
  bool closed = false;
  std::thread guard;
  if (!liveInstances.empty()) {
    // The guard sleeps until the engine has closed or the time is up. In the second case it raises
    // the stop flag, which enterCall checks on the script's next procedure call. Without live
    // instances no guard is started.
    guard = std::thread([&] {
      std::unique_lock<std::mutex> lock(guardLock);
      if (!guardWake.wait_for(lock, kCloseTimeLimit, [&] { return closed; })) m_interrupt.store(true);
    });
  }
  // Counting as executing keeps calls made by Class_Terminate out of enterFromOutside. There the
  // count would fall back to 0 at the end of each call and clear the stop flag that the guard may
  // have raised.
  ++m_executing;
  for (GlobalEntry &g : m_globals) {
    try {
      g.value = AutoVariant();
      g.item.reset();
    } catch (...) {
    }
  }
  // References to all remaining objects are taken before the first is touched, since each
  // destructor removes its object from liveInstances and would upset a loop over the set.
  std::vector<AutoObject> remaining;
  for (Instance *i : liveInstances) remaining.emplace_back(i);
  for (AutoObject &o : remaining) {
    auto *inst = static_cast<Instance *>(o.get());
    // The fields are moved out and replaced by as many empty ones, so slot numbers stay valid
    // should code still use the object. Clearing the old values breaks a ring: for A and B holding
    // each other, both links are gone before remaining lets go. The terminated mark keeps
    // Class_Terminate from running on these objects.
    std::vector<AutoVariant> fields = std::move(inst->fields);
    inst->fields.assign(fields.size(), AutoVariant());
    inst->terminated = true;
    fields.clear();
  }
  remaining.clear();
  --m_executing;
  if (guard.joinable()) {
    {
      // The flag is set under the lock, so the guard cannot miss it between its test and its
      // sleep. The join must come before this function ends, because the guard uses its local
      // variables and m_interrupt.
      std::lock_guard<std::mutex> lock(guardLock);
      closed = true;
    }
    guardWake.notify_all();
    guard.join();
  }
  m_errObject.reset();
  // This comes last, since the objects ended above still need the engine through the link. Those
  // that outlive it find null from now on.
  m_link->engine = nullptr;
}

GlobalEntry *Engine::findGlobal(const QString &key) {
  // The order decides who wins: names already entered, then built-in functions, built-in
  // constants, Err, and last the members of global items. A script's own definition therefore
  // hides a built-in of the same name. The key must already be in lower case.
  if (GlobalEntry *g = m_globalIndex.value(key)) return g;
  if (const BuiltinDef *b = findBuiltin(key)) {
    GlobalEntry *g = defineGlobal(QString::fromLatin1(b->name), GlobalEntry::Builtin);
    g->builtin = b;
    return g;
  }
  if (const AutoVariant *c = findBuiltinConstant(key)) {
    GlobalEntry *g = defineGlobal(key, GlobalEntry::BuiltinConst);
    g->value = *c;
    return g;
  }
  if (key == u"err") {
    GlobalEntry *g = defineGlobal(QStringLiteral("Err"), GlobalEntry::NamedItem);
    g->item = m_errObject;
    return g;
  }
  // Items are asked in the order they were added and the first that knows the name wins. The hit
  // is entered as a global of its own, so the next lookup finds it in the index.
  for (GlobalEntry *item : m_globalMemberItems) {
    const int id = item->item->memberId(key);
    if (id != AutoDispatch::kUnknownMember) {
      GlobalEntry *g = defineGlobal(key, GlobalEntry::ItemMember);
      g->item = item->item;
      g->memberId = id;
      return g;
    }
  }
  return nullptr;
}

GlobalEntry *Engine::defineGlobal(const QString &name, GlobalEntry::Kind kind) {
  const QString key = name.toLower();
  // Defining a name again reuses its entry, so pointers to it stay valid and see the new meaning.
  // Only kind and name are set here; the caller fills in the part that belongs to the kind.
  GlobalEntry *g = m_globalIndex.value(key);
  if (!g) {
    m_globals.emplace_back();
    g = &m_globals.back();
    m_globalIndex.insert(key, g);
  }
  g->kind = kind;
  g->name = name;
  ++m_generation;
  return g;
}

bool Engine::addNamedItem(const QString &name, const AutoObject &object, unsigned flags) {
  const QString key = name.toLower();
  // Only names entered so far count as taken. A built-in not looked up yet is not among them, so
  // an item may take its name.
  if (!object || m_globalIndex.contains(key)) return false;
  GlobalEntry *g = defineGlobal(name, GlobalEntry::NamedItem);
  g->item = object;
  if (!(flags & kItemVisible)) {
    // An item that is not visible lends its members only.
    m_globalIndex.remove(key);
  }
  if (flags & kItemGlobalMembers) m_globalMemberItems.push_back(g);
  return true;
}

void Engine::declareUnit(const std::shared_ptr<Unit> &unit) {
  for (const auto &c : unit->classes) defineGlobal(c->name, GlobalEntry::Class)->cls = c.get();
  for (const auto &p : unit->procedures) {
    // Procedures with an owner belong to a class and are reached through its members, so they do
    // not become global names.
    if (p->owner) continue;
    defineGlobal(p->name, GlobalEntry::Routine)->proc = p.get();
  }
  for (const auto &c : unit->globalConsts) defineGlobal(c.first, GlobalEntry::Constant)->value = c.second;
  for (const GlobalVar &v : unit->globalVars) {
    GlobalEntry *g = m_globalIndex.value(v.name.toLower());
    // A variable that exists already keeps its value, so code added later that declares it again
    // does not reset it.
    if (g && g->kind == GlobalEntry::Variable) continue;
    g = defineGlobal(v.name, GlobalEntry::Variable);
    g->value = AutoVariant();
    if (v.isArray) {
      std::vector<AutoArray::Bound> bounds;
      for (int b : v.upperBounds) bounds.push_back({0, b + 1});
      AutoArray *a = AutoArray::create(bounds);
      a->fixedSize = !bounds.empty();
      g->value = AutoVariant::fromArray(a);
    }
  }
}

ScriptError Engine::toScriptError(const ScriptException &e) const {
  ScriptError r;
  r.interrupted = e.interrupted;
  const AutoError error = languageError(e.error);
  r.number = error.number();
  r.description = error.description();
  r.source = error.source().isEmpty() ? kRuntimeSource : error.source();
  if (e.unit && e.line > 0) {
    r.line = e.unit->firstLine + e.line - 1;
    r.column = e.column;
    r.sourceLine = e.unit->sourceLine(e.line);
  }
  return r;
}

void Engine::report(const ScriptException &e) {
  // The error is stored before the site hears of it, so it can be read from within the site's
  // callback.
  m_lastError = toScriptError(e);
  if (m_site) m_site->scriptError(m_lastError);
}

bool Engine::addCode(const QString &code, int firstLine) {
  m_lastError = ScriptError();
  std::shared_ptr<Unit> unit;
  try {
    // Adding code only parses and declares it; run executes it later. A compile error returns
    // before anything is declared, so the global names stay as they were.
    unit = parse(code, firstLine, ParseMode::Code);
  } catch (const CompileError &e) {
    ScriptError r;
    r.compile = true;
    r.number = e.number;
    r.description = compileErrorText(e.number);
    r.source = kCompileSource;
    r.line = firstLine + e.line - 1;
    r.column = e.column;
    // The pair "\r\n" stands first in the pattern so that it counts as one line break and not two.
    const QStringList lines = code.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (e.line >= 1 && e.line <= lines.size()) r.sourceLine = lines[e.line - 1];
    m_lastError = r;
    if (m_site) m_site->scriptError(r);
    return false;
  }
  // Routines and classes are known from here on, before run is called. m_units keeps the code
  // alive for the bare pointers in the global table, and m_pending holds its place in the queue
  // for run.
  declareUnit(unit);
  m_units.push_back(unit);
  m_pending.push_back(unit);
  return true;
}

void Engine::runGlobalCode(const std::shared_ptr<Unit> &unit) {
  // Global code has neither local slots nor an object of its own, hence the two null pointers.
  Frame f{*this, &unit->globalCode, nullptr, nullptr, unit.get()};
  execBlock(unit->globalCode.body, f);
}

AutoVariant Engine::enterFromOutside(const std::function<AutoVariant()> &body) {
  ++m_executing;
  try {
    AutoVariant r = body();
    --m_executing;
    // The stop flag is cleared only when the outermost call has ended. In a nested call it must
    // stay up, so that the script further out stops too.
    if (m_executing == 0) m_interrupt.store(false);
    return r;
  } catch (ScriptException &e) {
    --m_executing;
    if (m_executing == 0) m_interrupt.store(false);
    report(e);
    // The caller here is the host or another object, which gets a plain AutoError. The place in
    // the script goes into the report made just before, as AutoError does not carry it.
    throw AutoError(e.error.number(), e.error.description(), e.error.source());
  } catch (...) {
    --m_executing;
    if (m_executing == 0) m_interrupt.store(false);
    throw;
  }
}

bool Engine::run() {
  m_lastError = ScriptError();
  std::vector<std::shared_ptr<Unit>> pending;
  // The queue is emptied before anything runs. Each unit thus runs once, and code added by the
  // running script waits for the next call of run. If a unit fails, those behind it are not run.
  pending.swap(m_pending);
  return topLevel([&] {
    // A stop asked for before the start takes effect here, before the first statement.
    checkInterrupt();
    for (const auto &unit : pending) runGlobalCode(unit);
  });
}

bool Engine::topLevel(const std::function<void()> &body) {
  bool ok = true;
  ++m_executing;
  try {
    body();
  } catch (ScriptException &e) {
    report(e);
    ok = false;
  } catch (AutoError &e) {
    // An AutoError that arrives here was thrown outside a statement, for instance for a wrong
    // argument count in callRoutine, so it is reported without a line.
    report(ScriptException{e});
    ok = false;
  } catch (const std::bad_alloc &) {
    report(ScriptException{AutoError(autoerr::kOutOfMemory)});
    ok = false;
  }
  --m_executing;
  if (m_executing == 0) m_interrupt.store(false);
  return ok;
}

bool Engine::hasRoutine(const QString &name) const {
  const GlobalEntry *g = m_globalIndex.value(name.toLower());
  return g && g->kind == GlobalEntry::Routine;
}

bool Engine::callRoutine(const QString &name, std::span<const AutoVariant> args, AutoVariant *result) {
  m_lastError = ScriptError();
  // The index is read directly and not through findGlobal, as only routines from the script can be
  // called by the host. A lookup by findGlobal would also enter built-in names as a side effect.
  GlobalEntry *g = m_globalIndex.value(name.toLower());
  if (!g || g->kind != GlobalEntry::Routine) {
    report(ScriptException{AutoError(autoerr::kProcedureNotDefined,
                                     AutoError::standardText(autoerr::kProcedureNotDefined) + QStringLiteral(": '") +
                                         name + u'\'')});
    return false;
  }
  return topLevel([&] {
    if (args.size() != g->proc->params.size()) throw AutoError(autoerr::kWrongArgumentCount);
    std::vector<AutoVariant> bound(args.begin(), args.end());
    // References are replaced by their values, so a ByRef parameter changes only the copy in bound
    // and not the host's variable.
    for (AutoVariant &a : bound) a = AutoVariant(a.value());
    AutoVariant r = callProcedure(g->proc, nullptr, bound);
    if (result) *result = std::move(r);
  });
}

void Engine::throwInterrupt() {
  ScriptException e{m_stopReason.load(std::memory_order_relaxed) == StopReason::OutOfMemory
                        ? AutoError(autoerr::kOutOfMemory)
                        : AutoError(autoerr::kUnspecified, QStringLiteral("The script was stopped."))};
  // The mark tells a stop from an ordinary script error and is handed on to the site in
  // ScriptError.
  e.interrupted = true;
  throw e;
}

void Engine::yieldToHost() {
  // The flag is lowered before the host is called. A request that comes in during the call then
  // stays set for the next time.
  m_yield.store(false, std::memory_order_relaxed);
  if (m_site) m_site->yield();
}

void Engine::enterCall() {
  checkInterrupt();
  char here;
  const StackBounds stack = threadStack();
  // The address of a local variable shows how far the stack has grown. It grows down towards low,
  // so the difference is the room left, and a thread with a small stack stops before it reaches
  // kMaxDepth.
  const bool nearEnd = stack.low && std::size_t(&here - stack.low) < kStackReserve;
  if (m_depth >= kMaxDepth || nearEnd) throw AutoError(autoerr::kOutOfStack);
  // The depth is counted only after the checks have passed. callProcedure relies on this: its
  // Leave object is made after enterCall, so a refused call is not counted down.
  ++m_depth;
}

void Engine::initFixedArrays(Procedure *proc, AutoVariant *locals) {
  // Each call gets new arrays, so elements do not carry over from one call to the next or between
  // levels of recursion.
  for (const FixedArray &fa : proc->fixedArrays) {
    std::vector<AutoArray::Bound> bounds;
    for (int b : fa.upperBounds) bounds.push_back({0, b + 1});
    AutoArray *a = AutoArray::create(bounds);
    a->fixedSize = !bounds.empty();
    locals[fa.slot] = AutoVariant::fromArray(a);
  }
}

AutoVariant Engine::callProcedure(Procedure *proc, Instance *me, std::vector<AutoVariant> &args) {
  enterCall();
  struct Leave {
    Engine &e;
    ~Leave() { e.leaveCall(); }
  } leave{*this};
  // Up to 16 slots live on the stack and spare the heap on each call; larger procedures use the
  // vector. Recursion therefore costs stack for 16 values per level, which counts towards the
  // check in enterCall.
  AutoVariant inlineLocals[16];
  std::vector<AutoVariant> heap;
  AutoVariant *locals = inlineLocals;
  if (proc->slotCount > 16) {
    heap.resize(std::size_t(proc->slotCount));
    locals = heap.data();
  }
  // Parameters take the first slots in order, and the arguments are moved out of the caller's
  // vector. Nothing is checked here: the callers compare the count with params first, as more
  // arguments than slots would be written past the end.
  for (std::size_t i = 0; i < args.size(); ++i) locals[i] = std::move(args[i]);
  if (!proc->fixedArrays.empty()) initFixedArrays(proc, locals);
  AutoObject holdMe(me);
  Frame f{*this, proc, locals, me, proc->unit};
  execBlock(proc->body, f);
  // A negative return slot marks a procedure without a result. value() resolves a reference before
  // the locals are destroyed.
  if (proc->returnSlot >= 0) return locals[proc->returnSlot].value();
  return AutoVariant();
}

void Engine::setErr(const AutoError &raised) {
  const AutoError e = languageError(raised);
  m_err.number = e.number();
  m_err.description = e.description();
  m_err.source = e.source().isEmpty() ? kRuntimeSource : e.source();
}

AutoVariant Engine::evalText(const QString &text, Frame &f) {
  std::unique_ptr<Unit> unit;
  try {
    // Inside a routine the parser is given that routine, so the expression can use its local
    // names. In global code there is none.
    unit = parse(text, 1, ParseMode::Expression, f.proc && f.proc->kind != ProcKind::Global ? f.proc : nullptr);
  } catch (const CompileError &e) {
    // A syntax error in the text becomes an ordinary runtime error of the calling statement,
    // unlike in addCode, which reports it to the site.
    throw AutoError(e.number, compileErrorText(e.number), kCompileSource);
  }
  unit->optionExplicit = f.unit && f.unit->optionExplicit;
  const Unit *outer = f.unit;
  f.unit = unit.get();
  struct Restore {
    Frame &f;
    const Unit *u;
    // The unit ends with this function, so the frame must get its old one back on each way out,
    // including an exception. Being declared after unit, this object is destroyed before it.
    ~Restore() { f.unit = u; }
  } restore{f, outer};
  try {
    return eval(unit->expression, f);
  } catch (ScriptException &e) {
    e.line = 0;
    throw;
  }
}

void Engine::executeText(const QString &text, Frame &f, bool global) {
  const bool local = !global && f.proc && f.proc->kind != ProcKind::Global;
  std::shared_ptr<Unit> unit;
  try {
    unit = parse(text, 1, local ? ParseMode::Execute : ParseMode::Code, local ? f.proc : nullptr);
  } catch (const CompileError &e) {
    throw AutoError(e.number, compileErrorText(e.number), kCompileSource);
  }
  // The caller's Option Explicit carries over to the text. A text that sets it by itself keeps it,
  // as it is only ever switched on here.
  if (f.unit && f.unit->optionExplicit) unit->optionExplicit = true;
  try {
    if (!local) {
      declareUnit(unit);
      // Only units with routines or classes are kept, because the global table points into them.
      // Others are released when the text has run, so repeated calls do not pile up code.
      if (!unit->procedures.empty() || !unit->classes.empty()) m_units.push_back(unit);
      runGlobalCode(unit);
      return;
    }
    // Variables declared by the code live in the procedure's frame beside its own.
    for (const GlobalVar &v : unit->globalVars) {
      // A name the procedure already has a slot for keeps using that slot. For others the lookup
      // in the map below creates an empty entry, or leaves an existing one with its value when the
      // same text runs again.
      if (f.proc->slotIndex.contains(v.name.toLower())) continue;
      if (!f.dynamic) f.dynamic = std::make_unique<std::unordered_map<QString, AutoVariant>>();
      (*f.dynamic)[v.name.toLower()];
    }
    // The variables are taken out of the unit so that declareUnit does not make them global as
    // well. Routines, classes and constants of the text still become global.
    unit->globalVars.clear();
    declareUnit(unit);
    if (!unit->procedures.empty() || !unit->classes.empty()) m_units.push_back(unit);
    const Unit *outer = f.unit;
    const bool outerResume = f.resumeNext;
    f.unit = unit.get();
    // The caller's On Error Resume Next does not reach into the text. An error there ends the
    // whole text and goes to the calling statement, and Restore brings the setting back.
    f.resumeNext = false;
    struct Restore {
      Frame &f;
      const Unit *u;
      bool resume;
      ~Restore() {
        f.unit = u;
        f.resumeNext = resume;
      }
    } restore{f, outer, outerResume};
    execBlock(unit->globalCode.body, f);
  } catch (ScriptException &e) {
    if (e.interrupted) throw;
    e.line = 0;
    throw;
  }
}

AutoObject Engine::routineRef(const QString &name) {
  GlobalEntry *g = m_globalIndex.value(name.toLower());
  // Only routines of the script have a Procedure to refer to; a built-in function or an unknown
  // name is an invalid call.
  if (!g || g->kind != GlobalEntry::Routine) fail(autoerr::kInvalidCall);
  std::shared_ptr<Unit> unit;
  for (const auto &u : m_units)
    if (u.get() == g->proc->unit) unit = u;
  return AutoObject(new RoutineRef(m_link, g->proc, unit));
}

}  // namespace vbs

std::unique_ptr<ScriptEngine> createVbScriptEngine() { return std::make_unique<vbs::Engine>(); }
