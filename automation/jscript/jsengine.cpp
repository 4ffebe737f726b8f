// JScript on QJSEngine: the engine, the bridge the wrappers call, and the conversions between
// script values and AutoVariant.
#include "automation/jscript/jsengine.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <cmath>

#include "automation/autodate.h"
#include "automation/automembertable.h"
#include "automation/jscript/jsruntime.h"

namespace jscript {

namespace {

const QString kScriptFile = QStringLiteral("script");
const QString kRuntimeSourceName = QStringLiteral("JScript runtime error");
const QString kCompileSourceName = QStringLiteral("JScript compilation error");

// JScript's own numbers for the errors the language raises.
constexpr int kSyntaxError = 1002;
constexpr int kObjectExpected = 5007;
constexpr int kUndefinedName = 5009;
constexpr int kNotAFunction = 5002;
constexpr int kOutOfRange = 5029;
constexpr int kUncaught = 5022;

// The Err-style number of a status code: runtime numbers for the script runtime's facility.
int numberOfStatus(std::int64_t code) {
  const auto u = std::uint32_t(code);
  if ((u & 0xFFFF0000u) == 0x800A0000u) return int(u & 0xFFFFu);
  return int(u);
}

// Frames name the script's file as given or as a URL of it.
bool isScriptFile(const QString &file) {
  return file == kScriptFile || file.endsWith(QLatin1Char('/') + kScriptFile) || file.endsWith(QLatin1Char(':') + kScriptFile);
}

// Counts nested entries into the engine, so that only the outermost one reports and resets.
class Depth {
 public:
  explicit Depth(int &d) : m_d(d) { ++m_d; }
  ~Depth() { --m_d; }
  Depth(const Depth &) = delete;
  Depth &operator=(const Depth &) = delete;

 private:
  int &m_d;
};

// The member list of a table as [name, id, kind] rows for the runtime.
int kindCode(AutoMemberKind kind) { return kind == AutoMemberKind::Method ? 1 : 2; }

// Reads a stack frame "function@file:line" or "function:line:column:file".
bool frameOf(const QString &frame, QString *file, int *line) {
  static const QRegularExpression at(QStringLiteral("@(.*?):(\\d+)(?::\\d+)?$"));
  static const QRegularExpression colon(QStringLiteral("^[^:]*:(-?\\d+):(-?\\d+):(.*)$"));
  QRegularExpressionMatch m = at.match(frame);
  if (m.hasMatch()) {
    *file = m.captured(1);
    *line = m.captured(2).toInt();
    return true;
  }
  m = colon.match(frame);
  if (m.hasMatch()) {
    *file = m.captured(3);
    *line = m.captured(1).toInt();
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bridge

AutoDispatch *Engine::wrapped(const QVariant &self) {
  if (self.metaType() != QMetaType::fromType<Held>()) return nullptr;
  return static_cast<const Held *>(self.constData())->object.get();
}

AutoDispatch *Engine::objectOf(const QVariant &self) {
  AutoDispatch *o = wrapped(self);
  if (!o) throw AutoError(autoerr::kObjectRequired);
  return o;
}

namespace {
template <class F>
QJSValue guarded(Engine &e, F &&f) {
  try {
    if (e.interruptRequested()) return QJSValue();
    return f();
  } catch (const AutoError &error) {
    e.throwError(error);
  } catch (const std::bad_alloc &) {
    e.throwError(AutoError(autoerr::kOutOfMemory));
  }
  return QJSValue();
}

QJSValue pair(QJSEngine &js, bool ok, const QJSValue &value = QJSValue()) {
  QJSValue a = js.newArray(ok ? 2 : 1);
  a.setProperty(0, ok);
  if (ok) a.setProperty(1, value);
  return a;
}
}  // namespace

QJSValue Bridge::get(const QVariant &self, int id) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    return m_engine.toScript(hold->invoke(id, autoinvoke::kPropertyGet, {}));
  });
}

void Bridge::put(const QVariant &self, int id, const QJSValue &value) {
  guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    AutoVariant v = m_engine.fromScript(value);
    const unsigned kind = v.isObject() ? autoinvoke::kPropertyPutRef : autoinvoke::kPropertyPut;
    hold->invoke(id, kind, std::span<AutoVariant>(&v, 1));
    return QJSValue();
  });
}

QJSValue Bridge::call(const QVariant &self, int id, const QJSValue &args) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    const int n = args.property(QStringLiteral("length")).toInt();
    std::vector<AutoVariant> list;
    list.reserve(std::size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) list.push_back(m_engine.fromScript(args.property(quint32(i))));
    return m_engine.toScript(hold->invoke(id, autoinvoke::kMethod | autoinvoke::kPropertyGet, list));
  });
}

QJSValue Bridge::call1(const QVariant &self, int id, const QJSValue &arg) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    AutoVariant v = m_engine.fromScript(arg);
    return m_engine.toScript(hold->invoke(id, autoinvoke::kMethod | autoinvoke::kPropertyGet, std::span<AutoVariant>(&v, 1)));
  });
}

QJSValue Bridge::call0(const QVariant &self, int id) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    return m_engine.toScript(hold->invoke(id, autoinvoke::kMethod | autoinvoke::kPropertyGet, {}));
  });
}

QJSValue Bridge::call2(const QVariant &self, int id, const QJSValue &arg1, const QJSValue &arg2) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    AutoVariant v[2] = {m_engine.fromScript(arg1), m_engine.fromScript(arg2)};
    return m_engine.toScript(hold->invoke(id, autoinvoke::kMethod | autoinvoke::kPropertyGet, v));
  });
}

QJSValue Bridge::lookup(const QVariant &self, const QString &name) {
  return guarded(m_engine, [&] {
    AutoDispatch *o = Engine::wrapped(self);
    if (!o) return QJSValue(QJSValue::NullValue);
    const int id = o->memberId(name);
    if (id == AutoDispatch::kUnknownMember) throw AutoError(autoerr::kNoSuchMember);
    int kind = 3;
    if (const auto *t = dynamic_cast<const TableDispatch *>(o)) kind = kindCode(t->table().member(id).kind);
    QJSValue a = m_engine.js().newArray(2);
    a.setProperty(0, id);
    a.setProperty(1, kind);
    return a;
  });
}

QJSValue Bridge::getAny(const QVariant &self, int id) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    try {
      return pair(m_engine.js(), true, m_engine.toScript(hold->invoke(id, autoinvoke::kPropertyGet, {})));
    } catch (const AutoError &e) {
      if (e.number() == autoerr::kWrongArgumentCount) return pair(m_engine.js(), false);
      throw;
    }
  });
}

QJSValue Bridge::value(const QVariant &self) {
  return guarded(m_engine, [&] {
    AutoDispatch *const hold = m_engine.objectOf(self);
    if (const auto *t = dynamic_cast<const TableDispatch *>(hold); t && t->table().defaultMember() == 0)
      return pair(m_engine.js(), false);
    try {
      return pair(m_engine.js(), true,
                  m_engine.toScript(hold->invoke(AutoDispatch::kDefaultMember, autoinvoke::kPropertyGet, {})));
    } catch (const AutoError &e) {
      if (e.number() == autoerr::kNoSuchMember) return pair(m_engine.js(), false);
      throw;
    }
  });
}

QString Bridge::typeName(const QVariant &self) {
  try {
    return m_engine.objectOf(self)->typeName();
  } catch (const AutoError &) {
    return QStringLiteral("Object");
  }
}

QJSValue Bridge::enumerate(const QVariant &self) {
  return guarded(m_engine, [&] {
    AutoDispatch *o = Engine::wrapped(self);
    if (!o) throw AutoError(autoerr::kNotACollection);
    return m_engine.enumHandle(enumerateCollection(AutoObject(o)));
  });
}

QJSValue Bridge::next(QObject *walk) {
  return guarded(m_engine, [&] {
    auto *e = qobject_cast<EnumHandle *>(walk);
    if (!e || !e->walker) throw AutoError(autoerr::kObjectRequired);
    AutoVariant item;
    if (!e->walker->next(item)) {
      e->walker.reset();
      return m_engine.js().newQObject(walk);
    }
    return m_engine.toScript(item);
  });
}

QJSValue Bridge::create(const QJSValue &progId) {
  return guarded(m_engine, [&] {
    if (!progId.isString()) throw AutoError(autoerr::kInvalidCall);
    AutoObject o = m_engine.site() ? m_engine.site()->createObject(progId.toString()) : AutoObject();
    if (!o) throw AutoError(autoerr::kCannotCreateObject);
    return m_engine.wrap(o);
  });
}

void Bridge::fail(int number) { m_engine.throwError(AutoError(number)); }

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine() : m_bridge(*this) {
  QJSEngine::setObjectOwnership(&m_bridge, QJSEngine::CppOwnership);
  const QJSValue factory = m_js.evaluate(QString::fromUtf8(kRuntimeSource), QString::fromUtf8(kRuntimeFile));
  m_runtime = factory.call({m_js.newQObject(&m_bridge), m_js.globalObject()});
  m_makeProto = m_runtime.property(QStringLiteral("makeProto"));
  m_globalMembers = m_runtime.property(QStringLiteral("globalMembers"));
  m_findRoutine = m_runtime.property(QStringLiteral("findRoutine"));
  m_setCall = m_runtime.property(QStringLiteral("setCall"));
  m_plainPrototype = m_makeProto.call({m_js.newArray(0)});
}

Engine::~Engine() {
  // Wrappers die with the engine and release their objects.
  m_prototypes.clear();
}

QJSValue Engine::memberList(AutoDispatch *object) const {
  const auto *t = dynamic_cast<const TableDispatch *>(object);
  QJSEngine &js = const_cast<QJSEngine &>(m_js);
  if (!t) return js.newArray(0);
  const AutoMemberTable &table = t->table();
  QJSValue list = js.newArray(quint32(table.count()));
  for (int id = 1; id <= table.count(); ++id) {
    QJSValue row = js.newArray(3);
    row.setProperty(0, table.member(id).name);
    row.setProperty(1, id);
    row.setProperty(2, kindCode(table.member(id).kind));
    list.setProperty(quint32(id - 1), row);
  }
  return list;
}

QJSValue Engine::prototypeFor(AutoDispatch *object) {
  const auto *t = dynamic_cast<const TableDispatch *>(object);
  if (!t) return m_plainPrototype;
  const void *key = &t->table();
  auto it = m_prototypes.constFind(key);
  if (it != m_prototypes.constEnd()) return *it;
  QJSValue proto = m_makeProto.call({memberList(object)});
  m_prototypes.insert(key, proto);
  return proto;
}

QJSValue Engine::wrap(const AutoObject &object) {
  if (!object) return QJSValue(QJSValue::NullValue);
  // The engine keeps the reference in the wrapper's own value and drops it when the collector
  // frees the wrapper; two wrappers of one object compare equal.
  QJSValue w = m_js.toScriptValue(Held{object});
  w.setPrototype(prototypeFor(object.get()));
  return w;
}

QJSValue Engine::enumHandle(std::unique_ptr<AutoEnumerator> e) {
  auto *h = new EnumHandle(std::move(e));
  QJSEngine::setObjectOwnership(h, QJSEngine::JavaScriptOwnership);
  return m_js.newQObject(h);
}

void Engine::throwError(const AutoError &error) {
  QJSValue e = m_js.newErrorObject(QJSValue::GenericError, error.description());
  e.setProperty(QStringLiteral("number"), double(std::int32_t(error.statusCode())));
  e.setProperty(QStringLiteral("description"), error.description());
  if (!error.source().isEmpty()) e.setProperty(QStringLiteral("source"), error.source());
  m_js.throwError(e);
}

QJSValue Engine::toScript(const AutoVariant &value) {
  const AutoVariant &v = value.value();
  switch (v.type()) {
    case VarType::Empty:
      return QJSValue();
    case VarType::Null:
      return QJSValue(QJSValue::NullValue);
    case VarType::Integer:
      return QJSValue(int(v.integerValue()));
    case VarType::Long:
      return QJSValue(int(v.longValue()));
    case VarType::Byte:
      return QJSValue(int(v.byteValue()));
    case VarType::Single:
      return QJSValue(double(v.singleValue()));
    case VarType::Double:
      return QJSValue(v.doubleValue());
    case VarType::Currency:
      return QJSValue(double(v.currencyValue()) / 10000.0);
    case VarType::Boolean:
      return QJSValue(v.boolValue());
    case VarType::String:
      return QJSValue(v.stringValue());
    case VarType::Error:
      return v.isMissing() ? QJSValue() : QJSValue(int(v.errorValue()));
    case VarType::Date: {
      const autodate::Parts p = autodate::split(v.dateValue());
      const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
      return m_js.toScriptValue(dt);
    }
    case VarType::Object:
      return wrap(AutoObject(v.objectValue()));
    case VarType::Array: {
      const AutoArray *a = v.arrayValue();
      QJSValue list = m_js.newArray(quint32(a->size()));
      for (std::size_t i = 0; i < a->size(); ++i) list.setProperty(quint32(i), toScript(a->item(i)));
      return list;
    }
    default:
      return QJSValue();
  }
}

AutoVariant Engine::fromScript(const QJSValue &v) {
  if (v.isUndefined()) return AutoVariant();
  if (v.isNull()) return AutoVariant::null();
  if (v.isBool()) return AutoVariant(v.toBool());
  if (v.isNumber()) {
    const double d = v.toNumber();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
        !(d == 0 && std::signbit(d)))
      return AutoVariant(int(d));
    return AutoVariant(d);
  }
  if (v.isString()) return AutoVariant(v.toString());
  if (v.isDate()) {
    const QDateTime dt = v.toDateTime().toLocalTime();
    const long long day = QDate(1899, 12, 30).daysTo(dt.date());
    return AutoVariant::fromDate(autodate::serial(day, dt.time().msecsSinceStartOfDay() / 86400000.0));
  }
  if (v.isObject()) {
    if (v.isVariant()) {
      if (AutoDispatch *o = wrapped(v.toVariant())) return AutoVariant(AutoObject(o));
    }
    if (v.isArray()) {
      const int n = v.property(QStringLiteral("length")).toInt();
      std::vector<AutoVariant> items;
      items.reserve(std::size_t(std::max(0, n)));
      for (int i = 0; i < n; ++i) items.push_back(fromScript(v.property(quint32(i))));
      return AutoVariant::fromArray(AutoArray::fromValues(std::move(items)));
    }
  }
  // Script functions and objects of the script's own have no form the program's objects take.
  throw AutoError(autoerr::kTypeMismatch);
}

bool Engine::addNamedItem(const QString &name, const AutoObject &object, unsigned flags) {
  if (name.isEmpty() || m_names.contains(name, Qt::CaseInsensitive)) return false;
  QJSValue global = m_js.globalObject();
  if (global.hasOwnProperty(name)) return false;
  m_names << name;
  const QJSValue w = wrap(object);
  if (flags & kItemVisible) global.setProperty(name, w);
  if ((flags & kItemGlobalMembers) && object) m_globalMembers.call({w, memberList(object.get())});
  return true;
}

QString Engine::lineText(int line) const {
  for (const Pending &u : m_units) {
    const QStringList lines = u.code.split(QLatin1Char('\n'));
    const int index = line - u.firstLine;
    if (index >= 0 && index < lines.size()) {
      QString s = lines[index];
      if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
      return s;
    }
  }
  return QString();
}

void Engine::report(const QJSValue &thrown, const QStringList &stack, bool compile) {
  ScriptError r;
  r.compile = compile;
  if (thrown.isError()) {
    const QString name = thrown.property(QStringLiteral("name")).toString();
    const QJSValue number = thrown.property(QStringLiteral("number"));
    const QJSValue description = thrown.property(QStringLiteral("description"));
    r.description = description.isString() ? description.toString() : thrown.property(QStringLiteral("message")).toString();
    if (number.isNumber()) r.number = numberOfStatus(std::int64_t(number.toNumber()));
    else if (name == QLatin1String("SyntaxError")) r.number = kSyntaxError;
    else if (name == QLatin1String("ReferenceError")) r.number = kUndefinedName;
    else if (name == QLatin1String("TypeError")) r.number = r.description.contains(QLatin1String("function")) ? kNotAFunction : kObjectExpected;
    else if (name == QLatin1String("RangeError")) r.number = kOutOfRange;
    else r.number = kUncaught;
    const QJSValue source = thrown.property(QStringLiteral("source"));
    r.source = source.isString() ? source.toString() : (compile || name == QLatin1String("SyntaxError") ? kCompileSourceName : kRuntimeSourceName);
    if (name == QLatin1String("SyntaxError")) r.compile = true;
    // The line: the first frame in the script's own text; the error's line when no frame is.
    QStringList frames = stack;
    if (frames.isEmpty()) frames = thrown.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &f : frames) {
      QString file;
      int line = 0;
      if (frameOf(f, &file, &line) && isScriptFile(file) && line > 0) {
        r.line = line;
        break;
      }
    }
    if (r.line == 0 && isScriptFile(thrown.property(QStringLiteral("fileName")).toString()))
      r.line = thrown.property(QStringLiteral("lineNumber")).toInt();
  } else {
    r.number = kUncaught;
    r.source = kRuntimeSourceName;
    r.description = QStringLiteral("Exception thrown and not caught");
    if (!thrown.isUndefined() && !thrown.isObject()) r.description += QStringLiteral(": ") + thrown.toString();
    for (const QString &f : stack) {
      QString file;
      int line = 0;
      if (frameOf(f, &file, &line) && isScriptFile(file) && line > 0) {
        r.line = line;
        break;
      }
    }
  }
  if (r.line > 0) r.sourceLine = lineText(r.line);
  m_lastError = r;
  if (m_site) m_site->scriptError(m_lastError);
}

void Engine::reportInterrupted() {
  ScriptError r;
  r.interrupted = true;
  r.number = kUncaught;
  r.source = kRuntimeSourceName;
  r.description = QStringLiteral("The script was stopped");
  m_lastError = r;
  if (m_site) m_site->scriptError(m_lastError);
}

bool Engine::finish(bool ok) {
  if (m_depth == 0 && m_interrupt.exchange(false)) {
    m_js.setInterrupted(false);
    // An interrupt that came while the script ran is its end, whatever the script made of it.
    if (ok || !m_lastError.interrupted) {
      reportInterrupted();
    }
    return false;
  }
  return ok;
}

void Engine::interrupt() {
  m_interrupt.store(true, std::memory_order_relaxed);
  m_js.setInterrupted(true);
}

bool Engine::addCode(const QString &code, int firstLine) {
  if (m_depth == 0) m_lastError = ScriptError();
  // A syntax check first: nothing of a text with an error is kept. The text stays on its lines.
  QStringList stack;
  const QJSValue check = m_js.evaluate(QStringLiteral("(function(){") + code + QStringLiteral("\n})"), kScriptFile,
                                       firstLine, &stack);
  if (!stack.isEmpty() || check.isError()) {
    m_units.push_back({code, firstLine});
    report(check, stack, true);
    m_units.pop_back();
    m_js.setInterrupted(false);
    return false;
  }
  m_pending.push_back({code, firstLine});
  m_units.push_back({code, firstLine});
  return true;
}

bool Engine::run() {
  if (m_depth == 0) m_lastError = ScriptError();
  bool ok = true;
  {
    const Depth depth(m_depth);
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (const Pending &p : pending) {
      if (m_interrupt.load()) break;
      QStringList stack;
      const QJSValue r = m_js.evaluate(p.code, kScriptFile, p.firstLine, &stack);
      if (!stack.isEmpty() || r.isError()) {
        if (!m_interrupt.load()) report(r, stack, false);
        ok = false;
        break;
      }
    }
  }
  return finish(ok);
}

bool Engine::hasRoutine(const QString &name) const {
  if (name.isEmpty()) return false;
  return !const_cast<QJSValue &>(m_findRoutine).call({name}).toString().isEmpty();
}

bool Engine::callRoutine(const QString &name, std::span<const AutoVariant> args, AutoVariant *result) {
  if (m_depth == 0) m_lastError = ScriptError();
  bool ok = false;
  {
    const Depth depth(m_depth);
    const QString actual = name.isEmpty() ? QString() : m_findRoutine.call({name}).toString();
    if (actual.isEmpty()) {
      ScriptError r;
      r.number = kObjectExpected;
      r.source = kRuntimeSourceName;
      r.description = QStringLiteral("'%1' is undefined").arg(name);
      m_lastError = r;
      if (m_site) m_site->scriptError(r);
    } else {
      QJSValue list = m_js.newArray(quint32(args.size()));
      for (std::size_t i = 0; i < args.size(); ++i) list.setProperty(quint32(i), toScript(args[i]));
      m_setCall.call({actual, list});
      QStringList stack;
      const QJSValue r = m_js.evaluate(QStringLiteral("__qvInvoke()"), QString::fromUtf8(kRuntimeFile), 1, &stack);
      if (stack.isEmpty() && !r.isError()) {
        ok = true;
        if (result) {
          try {
            *result = fromScript(r);
          } catch (const AutoError &) {
            // A value of the script's own (a function, a plain object) has no variant form.
            *result = AutoVariant();
          }
        }
      } else if (!m_interrupt.load()) {
        report(r, stack, false);
      }
    }
  }
  return finish(ok);
}

}  // namespace jscript

std::unique_ptr<ScriptEngine> createJScriptEngine() { return std::make_unique<jscript::Engine>(); }
