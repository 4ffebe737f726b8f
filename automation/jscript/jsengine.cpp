// JScript on QJSEngine: the engine, the bridge the wrappers call, and the conversions between
// script values and AutoVariant.
#include "automation/jscript/jsengine.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <cmath>
#include <unordered_set>

// The engine's own value types: wrappers and member functions are made and read without a round
// trip through QJSValue and the meta-object system.
#include <private/qjsvalue_p.h>
#include <private/qv4arrayobject_p.h>
#include <private/qv4dateobject_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4function_p.h>
#include <private/qv4functionobject_p.h>
#include <private/qv4globalobject_p.h>
#include <private/qv4identifiertable_p.h>
#include <private/qv4mm_p.h>
#include <private/qv4scopedvalue_p.h>

#include "automation/autodate.h"
#include "automation/automembertable.h"
#include "automation/jscript/jsdialect.h"
#include "automation/jscript/jsruncontrol.h"
#include "automation/jscript/jsruntime.h"
#include "automation/jscript/jssource.h"

namespace jscript {

namespace {

const QString kScriptFile = QStringLiteral("script");
const QString kRuntimeSourceName = QStringLiteral("JScript runtime error");
const QString kCompileSourceName = QStringLiteral("JScript compilation error");
// Text the reader cannot follow to its end would run without the host's turns, where nothing
// could stop it: it is refused.
const QString kUnreadText = QStringLiteral("The script nests too deeply, or cannot be read to its end, to run where it can be stopped");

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

namespace {
// Runs a call from the script: an object's error is raised in the script, which then gets
// undefined, as it does while the script is being stopped.
template <class F, class R = std::invoke_result_t<F>>
R guarded(Engine &e, F &&f, R undefined = R()) {
  try {
    if (e.interruptRequested()) return undefined;
    return f();
  } catch (const AutoError &error) {
    e.throwError(error);
  } catch (const std::bad_alloc &) {
    e.throwError(AutoError(autoerr::kOutOfMemory));
  }
  return undefined;
}

QJSValue pair(QJSEngine &js, bool ok, const QJSValue &value = QJSValue()) {
  QJSValue a = js.newArray(ok ? 2 : 1);
  a.setProperty(0, ok);
  if (ok) a.setProperty(1, value);
  return a;
}
}  // namespace

}  // namespace jscript

// ---------------------------------------------------------------------------------------------
// Wrappers

QT_BEGIN_NAMESPACE
namespace QV4 {
namespace Heap {

// A wrapper of one of the program's objects: it holds a reference to the object until the
// collector frees it.
#define AutomationWrapperMembers(class, Member) Member(class, NoMark, AutoDispatch *, object)

DECLARE_HEAP_OBJECT(AutomationWrapper, Object) {
  void init(AutoDispatch *o) {
    Object::init();
    object = o;
    if (object) object->addRef();
  }
  void destroy() {
    if (object) object->release();
    object = nullptr;
    Object::destroy();
  }
};

}  // namespace Heap

struct AutomationWrapper : Object {
  V4_OBJECT2(AutomationWrapper, Object)
  V4_NEEDS_DESTROY
  // Its members live on its prototype, so it keeps no room for properties of its own: a loop
  // makes one wrapper per step, and each one then takes a single slot of the collector's heap.
  enum { NInlineProperties = 0 };

  // A property read by its name as the object's member table declares it goes straight to the
  // object (jsengine.cpp); any other read goes the ordinary way, along the prototypes.
  static ReturnedValue virtualGet(const Managed *m, PropertyKey id, const Value *receiver, bool *hasProperty);

  // Two wrappers of one object are equal.
  static bool virtualIsEqualTo(Managed *m, Managed *other) {
    if (m == other) return true;
    const auto *w = other->as<AutomationWrapper>();
    return w && w->d()->object && w->d()->object == static_cast<AutomationWrapper *>(m)->d()->object;
  }
};

DEFINE_OBJECT_VTABLE(AutomationWrapper);

namespace Heap {

// The engine's eval, which prepares the text it is given before it runs it (jssource.h).
struct PreparingEval : EvalFunction {
  void init(QV4::ExecutionContext *scope) {
    Scope s(scope);
    FunctionObject::init(scope, s.engine->id_eval());
    ScopedFunctionObject f(s, this);
    f->defineReadonlyConfigurableProperty(s.engine->id_length(), Value::fromInt32(1));
  }
};

}  // namespace Heap

// It takes the place of the engine's own eval, which then is nowhere to be reached: a call by
// another way than its name (globalThis.eval(x), (0, eval)(x), eval.call(o, x)) comes here; a
// direct call (eval(x)) runs the text without this function, and its text is prepared by the
// script's own text (eval(__qvPrep(x))).
struct PreparingEval : EvalFunction {
  V4_OBJECT2(PreparingEval, EvalFunction)
  static ReturnedValue virtualCall(const FunctionObject *f, const Value *thisObject, const Value *argv, int argc);
};

DEFINE_OBJECT_VTABLE(PreparingEval);

}  // namespace QV4
QT_END_NAMESPACE

namespace jscript {

// ---------------------------------------------------------------------------------------------
// Native functions and conversions

// The prototypes of the wrappers give them their members as native functions that carry their
// member's number.
struct Native {
  using Value = QV4::Value;
  using ReturnedValue = QV4::ReturnedValue;

  static Engine &engineOf(const QV4::FunctionObject *f) {
    return static_cast<OwnedJSEngine *>(f->engine()->jsEngine())->owner;
  }
  static int memberOf(const QV4::FunctionObject *f) {
    return int(static_cast<const QV4::IndexedBuiltinFunction *>(f)->d()->index);
  }

  // The object a wrapper holds; null for anything else.
  static AutoDispatch *wrapped(const Value &v) {
    const auto *w = v.as<QV4::AutomationWrapper>();
    return w ? w->d()->object : nullptr;
  }
  static AutoObject objectOf(const Value &self) {
    if (AutoDispatch *o = wrapped(self)) return AutoObject(o);
    throw AutoError(autoerr::kObjectRequired);
  }

  static ReturnedValue wrap(Engine &e, const AutoObject &object) {
    if (!object) return QV4::Encode::null();
    QV4::ExecutionEngine *v4 = e.m_js.handle();
    QV4::Scope scope(v4);
    const QJSValue &shape = e.wrapperTemplate(object.get());
    const QV4::ScopedObject like(scope, QJSValuePrivate::asReturnedValue(&shape));
    return v4->memoryManager->allocObject<QV4::AutomationWrapper>(like->internalClass(), object.get())->asReturnedValue();
  }
  static ReturnedValue shapeOf(Engine &e, const QJSValue &prototype) {
    QV4::ExecutionEngine *v4 = e.m_js.handle();
    QV4::Scope scope(v4);
    QV4::ScopedObject proto(scope, QJSValuePrivate::asReturnedValue(&prototype));
    QV4::Scoped<QV4::AutomationWrapper> w(scope, v4->memoryManager->allocate<QV4::AutomationWrapper>(nullptr));
    w->setPrototypeUnchecked(proto);
    return w.asReturnedValue();
  }

  static ReturnedValue toScript(Engine &e, const AutoVariant &value) {
    const AutoVariant &v = value.value();
    QV4::ExecutionEngine *v4 = e.m_js.handle();
    switch (v.type()) {
      case VarType::Empty:
        return QV4::Encode::undefined();
      case VarType::Null:
        return QV4::Encode::null();
      case VarType::Integer:
        return QV4::Encode(int(v.integerValue()));
      case VarType::Long:
        return QV4::Encode(int(v.longValue()));
      case VarType::Byte:
        return QV4::Encode(int(v.byteValue()));
      case VarType::Single:
        return QV4::Encode(double(v.singleValue()));
      case VarType::Double:
        return QV4::Encode(v.doubleValue());
      case VarType::Currency:
        return QV4::Encode(double(v.currencyValue()) / 10000.0);
      case VarType::Boolean:
        return QV4::Encode(v.boolValue());
      case VarType::String:
        return v4->newString(v.stringValue())->asReturnedValue();
      case VarType::Error:
        return v.isMissing() ? QV4::Encode::undefined() : QV4::Encode(int(v.errorValue()));
      case VarType::Date: {
        const autodate::Parts p = autodate::split(v.dateValue());
        const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
        return v4->newDateObject(dt)->asReturnedValue();
      }
      case VarType::Object:
        return wrap(e, AutoObject(v.objectValue()));
      case VarType::Array: {
        const AutoArray *a = v.arrayValue();
        QV4::Scope scope(v4);
        QV4::ScopedArrayObject list(scope, v4->newArrayObject(int(a->size())));
        QV4::ScopedValue item(scope);
        for (std::size_t i = 0; i < a->size(); ++i) {
          item = toScript(e, a->item(i));
          list->put(uint(i), item);
        }
        // An array of several dimensions, or with another lower bound, keeps its bounds for VBArray.
        if (a->dimensions() != 1 || a->bound(0).lower != 0) {
          QJSValue bounds = e.m_js.newArray(quint32(a->dimensions()));
          for (int d = 0; d < a->dimensions(); ++d) {
            QJSValue b = e.m_js.newArray(2);
            b.setProperty(0, a->bound(d).lower);
            b.setProperty(1, a->bound(d).count);
            bounds.setProperty(quint32(d), b);
          }
          const QJSValue tagged = e.m_tagBounds.call({QJSValuePrivate::fromReturnedValue(list.asReturnedValue()), bounds});
          return QJSValuePrivate::convertToReturnedValue(v4, tagged);
        }
        return list.asReturnedValue();
      }
      default:
        return QV4::Encode::undefined();
    }
  }

  static AutoVariant fromScript(const Value &v) {
    if (v.isUndefined()) return AutoVariant();
    if (v.isNull()) return AutoVariant::null();
    if (v.isBoolean()) return AutoVariant(v.booleanValue());
    if (v.isInteger()) return AutoVariant(v.integerValue());
    if (v.isNumber()) {
      const double d = v.doubleValue();
      if (std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
        return AutoVariant(int(d));
      return AutoVariant(d);
    }
    if (const QV4::String *s = v.stringValue()) return AutoVariant(s->toQString());
    if (const auto *date = v.as<QV4::DateObject>()) {
      const QDateTime dt = date->toQDateTime().toLocalTime();
      const long long day = QDate(1899, 12, 30).daysTo(dt.date());
      return AutoVariant::fromDate(autodate::serial(day, dt.time().msecsSinceStartOfDay() / 86400000.0));
    }
    if (AutoDispatch *o = wrapped(v)) return AutoVariant(AutoObject(o));
    if (const auto *array = v.as<QV4::ArrayObject>()) {
      QV4::Scope scope(array->engine());
      QV4::ScopedValue item(scope);
      const qint64 n = array->getLength();
      std::vector<AutoVariant> items;
      items.reserve(std::size_t(std::max<qint64>(0, n)));
      for (qint64 i = 0; i < n; ++i) {
        item = array->get(uint(i));
        items.push_back(fromScript(item));
      }
      return AutoVariant::fromArray(AutoArray::fromValues(std::move(items)));
    }
    // Script functions and objects of the script's own have no form the program's objects take.
    throw AutoError(autoerr::kTypeMismatch);
  }

  // ---- reading, writing and calling a member ----
  static ReturnedValue get(Engine &e, const Value &self, int id) {
    return guarded(e, [&] {
      const AutoObject o = objectOf(self);
      return toScript(e, o->invoke(id, autoinvoke::kPropertyGet, {}));
    }, ReturnedValue(QV4::Encode::undefined()));
  }
  static ReturnedValue put(Engine &e, const Value &self, int id, const Value &value) {
    return guarded(e, [&] {
      const AutoObject o = objectOf(self);
      AutoVariant v = fromScript(value);
      const unsigned kind = v.isObject() ? autoinvoke::kPropertyPutRef : autoinvoke::kPropertyPut;
      o->invoke(id, kind, std::span<AutoVariant>(&v, 1));
      return ReturnedValue(QV4::Encode::undefined());
    }, ReturnedValue(QV4::Encode::undefined()));
  }
  static ReturnedValue call(Engine &e, const Value &self, int id, const Value *argv, int argc) {
    return guarded(e, [&] {
      const AutoObject o = objectOf(self);
      // Most calls take a few arguments: those stay on the stack.
      constexpr int kOnStack = 4;
      AutoVariant few[kOnStack];
      std::vector<AutoVariant> many;
      std::span<AutoVariant> list(few, std::size_t(std::max(0, argc)));
      if (argc > kOnStack) {
        many.resize(std::size_t(argc));
        list = many;
      }
      for (int i = 0; i < argc; ++i) list[std::size_t(i)] = fromScript(argv[i]);
      return toScript(e, o->invoke(id, autoinvoke::kMethod | autoinvoke::kPropertyGet, list));
    }, ReturnedValue(QV4::Encode::undefined()));
  }

  // A property read of a wrapper by a name its member table declares: what the accessor on its
  // prototype would do, without the engine looking the name up along the prototypes and calling
  // the accessor as a function. Only for a wrapper of the shape its template gave it (no
  // properties of its own, its prototype unchanged: the accessors cannot be redefined), read as
  // itself; false for any other read.
  static bool directGet(const QV4::AutomationWrapper *w, QV4::PropertyKey key, const Value *receiver, ReturnedValue *result) {
    if (!receiver || receiver->heapObject() != w->d() || !w->d()->object || !key.isStringOrSymbol()) return false;
    Engine &e = static_cast<OwnedJSEngine *>(w->engine()->jsEngine())->owner;
    const int id = e.declaredProperty(w->d()->internalClass, key.id());
    if (id == 0) return false;
    *result = get(e, *receiver, id);
    return true;
  }

  // The members on the prototypes: the wrapper is `this`.
  static ReturnedValue memberGet(const QV4::FunctionObject *f, const Value *thisObject, const Value *, int) {
    return get(engineOf(f), *thisObject, memberOf(f));
  }
  static ReturnedValue memberPut(const QV4::FunctionObject *f, const Value *thisObject, const Value *argv, int argc) {
    return put(engineOf(f), *thisObject, memberOf(f), argc > 0 ? argv[0] : Value::undefinedValue());
  }
  static ReturnedValue memberCall(const QV4::FunctionObject *f, const Value *thisObject, const Value *argv, int argc) {
    return call(engineOf(f), *thisObject, memberOf(f), argv, argc);
  }

  // The same by number, for names in another case: (wrapper, id), (wrapper, id, value),
  // (wrapper, id, arguments).
  static ReturnedValue byNumberGet(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    if (argc < 2) return QV4::Encode::undefined();
    return get(engineOf(f), argv[0], argv[1].toInt32());
  }
  static ReturnedValue byNumberPut(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    if (argc < 2) return QV4::Encode::undefined();
    return put(engineOf(f), argv[0], argv[1].toInt32(), argc > 2 ? argv[2] : Value::undefinedValue());
  }
  static ReturnedValue byNumberCall(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    if (argc < 3) return QV4::Encode::undefined();
    QV4::Scope scope(f->engine());
    QV4::ScopedObject args(scope, argv[2]);
    const int n = args ? int(args->getLength()) : 0;
    Value *list = scope.alloc(n);
    for (int i = 0; i < n; ++i) list[i] = args->get(uint(i));
    return call(engineOf(f), argv[0], argv[1].toInt32(), list, n);
  }

  // The source text of a script's function (null for any other), from where the engine compiled it.
  static ReturnedValue sourceOf(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    if (argc < 1) return QV4::Encode::null();
    const auto *fn = argv[0].as<QV4::FunctionObject>();
    if (!fn || !fn->function()) return QV4::Encode::null();
    const QQmlSourceLocation at = fn->function()->sourceLocation();
    if (!isScriptFile(at.sourceFile)) return QV4::Encode::null();
    const Engine &e = engineOf(f);
    const auto text = e.m_functionSources.constFind(qMakePair(int(at.line), int(at.column)));
    if (text == e.m_functionSources.constEnd()) return QV4::Encode::null();
    return f->engine()->newString(*text)->asReturnedValue();
  }
  // The host's turn, which the script's loops and functions call (jssource.h): the host gets it
  // when it asked for one. The engine ends the script right after it when the host stopped it.
  static ReturnedValue turn(const QV4::FunctionObject *f, const Value *, const Value *, int) {
    Engine &e = engineOf(f);
    if (e.m_yieldDue.load(std::memory_order_relaxed)) {
      e.m_yieldDue.store(false, std::memory_order_relaxed);
      if (e.m_site) e.m_site->yield();
    }
    return QV4::Encode(true);
  }
  // The text of a direct eval as it is to run (jssource.h); anything but a string as it is.
  static ReturnedValue prepare(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    if (argc < 1) return QV4::Encode::undefined();
    const QV4::String *text = argv[0].stringValue();
    if (!text) return argv[0].asReturnedValue();
    const PreparedSource prepared = prepareSource(text->toQString(), Turns::Insert);
    if (!prepared.complete) return f->engine()->throwSyntaxError(kUnreadText);
    return f->engine()->newString(prepared.text)->asReturnedValue();
  }
  // The parameters and body that make the engine's Function constructor (kind 0) or generator
  // function constructor (kind 1) read the text it builds of them as prepared: [parameters, body].
  static ReturnedValue prepareFunction(const QV4::FunctionObject *f, const Value *, const Value *argv, int argc) {
    QV4::ExecutionEngine *v4 = f->engine();
    if (argc < 3) return v4->throwTypeError();
    // The engine's own form of the text.
    const QString head = argv[0].toInt32() == 1 ? QStringLiteral("function* anonymous(") : QStringLiteral("function anonymous(");
    const QString between = QStringLiteral("\n){");
    const PreparedSource prepared =
        prepareSource(head + argv[1].toQString() + between + argv[2].toQString() + QStringLiteral("\n}"), Turns::Insert);
    if (!prepared.complete) return v4->throwSyntaxError(kUnreadText);
    const QString &text = prepared.text;
    // The prepared text in the same form: any place where it reads ")\n{" may part the two, and
    // the engine closes the body again (a turn may stand before the brace of an empty one).
    const qsizetype at = text.indexOf(between, head.size());
    if (!text.startsWith(head) || !text.endsWith(u'}') || at < 0 || at + between.size() > text.size() - 1)
      return v4->throwSyntaxError(QStringLiteral("Parse error"));
    QString body = text.mid(at + between.size(), text.size() - 1 - at - between.size());
    if (body.endsWith(u'\n')) body.chop(1);
    QV4::Scope scope(v4);
    QV4::ScopedArrayObject parts(scope, v4->newArrayObject(2));
    QV4::ScopedValue part(scope, v4->newString(text.mid(head.size(), at - head.size())));
    parts->put(0u, part);
    part = v4->newString(body);
    parts->put(1u, part);
    return parts.asReturnedValue();
  }
  // The host's turn and the preparation of a direct eval's text, which no script can replace,
  // the eval that prepares its text in the engine's own place, and Function constructors that
  // prepare theirs.
  static bool defineRunControl(Engine &e) {
    QV4::ExecutionEngine *v4 = e.m_js.handle();
    QV4::Scope scope(v4);
    const QJSValue turnFunction = function(e, turn, 0), prepareFunction = function(e, prepare, 0);
    QV4::ScopedValue value(scope, QJSValuePrivate::asReturnedValue(&turnFunction));
    v4->globalObject->defineReadonlyProperty(QString::fromUtf16(kTurnFunction), value);
    value = QJSValuePrivate::asReturnedValue(&prepareFunction);
    v4->globalObject->defineReadonlyProperty(QString::fromUtf16(kPrepareFunction), value);
    value = v4->memoryManager->allocate<QV4::PreparingEval>(v4->rootContext());
    v4->jsObjects[QV4::ExecutionEngine::Eval_Function] = value;
    v4->globalObject->defineDefaultProperty(QStringLiteral("eval"), value);
    return InstallFunctionGuards(e.m_js, function(e, Native::prepareFunction, 0));
  }
  static ReturnedValue collect(const QV4::FunctionObject *f, const Value *, const Value *, int) {
    engineOf(f).m_js.collectGarbage();
    return QV4::Encode::undefined();
  }

  static QJSValue function(Engine &e, QV4::VTable::Call code, int member) {
    QV4::ExecutionEngine *v4 = e.m_js.handle();
    QV4::Scope scope(v4);
    QV4::ScopedFunctionObject f(scope, v4->memoryManager->allocate<QV4::IndexedBuiltinFunction>(v4->rootContext(), uint(member), code));
    return QJSValuePrivate::fromReturnedValue(f.asReturnedValue());
  }
};

}  // namespace jscript

QT_BEGIN_NAMESPACE
QV4::ReturnedValue QV4::PreparingEval::virtualCall(const FunctionObject *f, const Value *thisObject, const Value *argv, int argc) {
  if (argc < 1) return Encode::undefined();
  Scope scope(f->engine());
  const ScopedValue text(scope, jscript::Native::prepare(f, thisObject, argv, 1));
  if (scope.hasException()) return Encode::undefined();
  return static_cast<const EvalFunction *>(f)->evalCall(thisObject, text.ptr, 1, false);
}

QV4::ReturnedValue QV4::AutomationWrapper::virtualGet(const Managed *m, PropertyKey id, const Value *receiver, bool *hasProperty) {
  ReturnedValue result;
  if (jscript::Native::directGet(static_cast<const AutomationWrapper *>(m), id, receiver, &result)) {
    if (hasProperty) *hasProperty = true;
    return result;
  }
  return Object::virtualGet(m, id, receiver, hasProperty);
}
QT_END_NAMESPACE

namespace jscript {

// ---------------------------------------------------------------------------------------------
// Bridge

AutoDispatch *Engine::wrapped(const QJSValue &self) {
  QV4::Scope scope(m_js.handle());
  const QV4::ScopedValue v(scope, QJSValuePrivate::convertToReturnedValue(m_js.handle(), self));
  return Native::wrapped(v);
}

AutoObject Engine::objectOf(const QJSValue &self) {
  AutoDispatch *o = wrapped(self);
  if (!o) throw AutoError(autoerr::kObjectRequired);
  return AutoObject(o);
}


QJSValue Bridge::lookup(const QJSValue &self, const QString &name) {
  return guarded(m_engine, [&] {
    AutoDispatch *o = m_engine.wrapped(self);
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

QJSValue Bridge::getAny(const QJSValue &self, int id) {
  return guarded(m_engine, [&] {
    const AutoObject hold = m_engine.objectOf(self);
    try {
      return pair(m_engine.js(), true, m_engine.toScript(hold->invoke(id, autoinvoke::kPropertyGet, {})));
    } catch (const AutoError &e) {
      if (e.number() == autoerr::kWrongArgumentCount) return pair(m_engine.js(), false);
      throw;
    }
  });
}

QJSValue Bridge::value(const QJSValue &self) {
  return guarded(m_engine, [&] {
    const AutoObject hold = m_engine.objectOf(self);
    if (const auto *t = dynamic_cast<const TableDispatch *>(hold.get()); t && t->table().defaultMember() == 0)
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

QString Bridge::typeName(const QJSValue &self) {
  try {
    return m_engine.objectOf(self)->typeName();
  } catch (const AutoError &) {
    return QStringLiteral("Object");
  }
}

QJSValue Bridge::enumerate(const QJSValue &self) {
  return guarded(m_engine, [&] {
    AutoDispatch *o = m_engine.wrapped(self);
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
  QJSValue native = m_js.newObject();
  native.setProperty(QStringLiteral("get"), Native::function(*this, Native::byNumberGet, 0));
  native.setProperty(QStringLiteral("put"), Native::function(*this, Native::byNumberPut, 0));
  native.setProperty(QStringLiteral("call"), Native::function(*this, Native::byNumberCall, 0));
  native.setProperty(QStringLiteral("source"), Native::function(*this, Native::sourceOf, 0));
  native.setProperty(QStringLiteral("collect"), Native::function(*this, Native::collect, 0));
  native.setProperty(QStringLiteral("implementation"), QString::fromUtf8(kDialectImplementation));
  m_runtime = factory.call({m_js.newQObject(&m_bridge), native, m_js.globalObject()});
  m_makeProto = m_runtime.property(QStringLiteral("makeProto"));
  m_globalMembers = m_runtime.property(QStringLiteral("globalMembers"));
  m_findRoutine = m_runtime.property(QStringLiteral("findRoutine"));
  m_setCall = m_runtime.property(QStringLiteral("setCall"));
  const QJSValue dialect = m_js.evaluate(QString::fromUtf8(kDialectSource), QString::fromUtf8(kRuntimeFile))
                               .call({native, m_js.globalObject()});
  m_tagBounds = dialect.property(QStringLiteral("tagBounds"));
  m_plainTemplate = QJSValuePrivate::fromReturnedValue(Native::shapeOf(*this, m_makeProto.call({m_js.newArray(0)})));
  InstallBuiltinGuards(m_js);
  Native::defineRunControl(*this);
}

Engine::~Engine() {
  // Wrappers die with the engine and release their objects.
  m_lastTemplateKey = nullptr;
  m_templates.clear();
}

QJSValue Engine::memberList(AutoDispatch *object) {
  const auto *t = dynamic_cast<const TableDispatch *>(object);
  if (!t) return m_js.newArray(0);
  const AutoMemberTable &table = t->table();
  QJSValue list = m_js.newArray(quint32(table.count()));
  for (int id = 1; id <= table.count(); ++id) {
    const bool method = table.member(id).kind == AutoMemberKind::Method;
    QJSValue row = m_js.newArray(method ? 4 : 5);
    row.setProperty(0, table.member(id).name);
    row.setProperty(1, id);
    row.setProperty(2, kindCode(table.member(id).kind));
    if (method) {
      row.setProperty(3, Native::function(*this, Native::memberCall, id));
    } else {
      row.setProperty(3, Native::function(*this, Native::memberGet, id));
      row.setProperty(4, Native::function(*this, Native::memberPut, id));
    }
    list.setProperty(quint32(id - 1), row);
  }
  return list;
}

const QJSValue &Engine::wrapperTemplate(AutoDispatch *object) {
  // Objects with one key share one member table; a loop over pictures asks for the same one
  // again and again.
  const void *key = object->memberTableKey();
  if (!key) return m_plainTemplate;
  if (key == m_lastTemplateKey) return *m_lastTemplate;
  auto it = m_templates.constFind(key);
  if (it == m_templates.constEnd()) {
    const auto *t = dynamic_cast<const TableDispatch *>(object);
    const QJSValue shape =
        t ? QJSValuePrivate::fromReturnedValue(Native::shapeOf(*this, m_makeProto.call({memberList(object)}))) : m_plainTemplate;
    if (t) declareProperties(shape, t->table());
    it = m_templates.insert(key, shape);
  }
  m_lastTemplateKey = key;
  m_lastTemplate = &*it;
  return *it;
}

void Engine::declareProperties(const QJSValue &shape, const AutoMemberTable &table) {
  QV4::ExecutionEngine *v4 = m_js.handle();
  QV4::Scope scope(v4);
  const QV4::ScopedObject like(scope, QJSValuePrivate::asReturnedValue(&shape));
  // As the prototype holds them: the first member of a name, properties only.
  std::vector<std::pair<quint64, int>> declared;
  std::unordered_set<quint64> seen;
  for (int id = 1; id <= table.count(); ++id) {
    const quint64 key = v4->identifierTable->asPropertyKey(table.member(id).name).id();
    if (seen.insert(key).second && table.member(id).kind != AutoMemberKind::Method) declared.emplace_back(key, id);
  }
  // An open table of at least twice as many places as names.
  DeclaredProperties &d = m_declared[like->internalClass()];
  d.bits = 4;
  while ((std::size_t(1) << d.bits) < 2 * declared.size()) ++d.bits;
  d.places.assign(std::size_t(1) << d.bits, {0, 0});
  for (const auto &[key, id] : declared) {
    std::size_t at = d.placeOf(key);
    while (d.places[at].first != 0) at = (at + 1) & (d.places.size() - 1);
    d.places[at] = {key, id};
  }
}

int Engine::declaredProperty(const void *shape, quint64 name) {
  if (shape != m_lastShape) {
    const auto it = m_declared.find(shape);
    if (it == m_declared.end()) return 0;
    m_lastShape = shape;
    m_lastDeclared = &it->second;
  }
  const DeclaredProperties &d = *m_lastDeclared;
  for (std::size_t at = d.placeOf(name);; at = (at + 1) & (d.places.size() - 1)) {
    if (d.places[at].first == name) return d.places[at].second;
    if (d.places[at].first == 0) return 0;
  }
}

QJSValue Engine::wrap(const AutoObject &object) {
  return QJSValuePrivate::fromReturnedValue(Native::wrap(*this, object));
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
  return QJSValuePrivate::fromReturnedValue(Native::toScript(*this, value));
}

AutoVariant Engine::fromScript(const QJSValue &value) {
  QV4::Scope scope(m_js.handle());
  const QV4::ScopedValue v(scope, QJSValuePrivate::convertToReturnedValue(m_js.handle(), value));
  return Native::fromScript(v);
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
    // The runtime gives every error JScript's number (jsdialect.h); an error the script made
    // without one is an exception thrown and not caught.
    if (number.isNumber() && number.toNumber() != 0) r.number = numberOfStatus(std::int64_t(number.toNumber()));
    else if (number.isNumber()) r.number = kUncaught;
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
  if (m_stopReason.load(std::memory_order_relaxed) == StopReason::OutOfMemory) {
    r.number = autoerr::kOutOfMemory;
    r.description = AutoError::standardText(autoerr::kOutOfMemory);
  }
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

void Engine::interrupt(StopReason reason) {
  m_stopReason.store(reason, std::memory_order_relaxed);
  m_interrupt.store(true, std::memory_order_relaxed);
  m_js.setInterrupted(true);
}

QJSValue Engine::evaluateBounded(const QString &code, const QString &file, int line, QStringList *stack) {
  try {
    return m_js.evaluate(code, file, line, stack);
  } catch (const std::bad_alloc &) {
    // Memory the system refused to a text or a list the script made: the script ends there.
    interrupt(StopReason::OutOfMemory);
    return m_js.newErrorObject(QJSValue::RangeError, AutoError::standardText(autoerr::kOutOfMemory));
  }
}

bool Engine::addCode(const QString &code, int firstLine) {
  if (m_depth == 0) m_lastError = ScriptError();
  // The engine runs the script's text in the form it reads (jssource.h); errors show the script's
  // own lines, which stay where they are.
  const PreparedSource prepared = prepareSource(code, Turns::Insert);
  // A syntax check first: nothing of a text with an error is kept. The text stays on its lines.
  QStringList stack;
  const QJSValue check = m_js.evaluate(QStringLiteral("(function(){") + prepared.text + QStringLiteral("\n})"),
                                       kScriptFile, firstLine, &stack);
  if (!stack.isEmpty() || check.isError()) {
    m_units.push_back({code, firstLine});
    report(check, stack, true);
    m_units.pop_back();
    m_js.setInterrupted(false);
    return false;
  }
  if (!prepared.complete) {
    report(m_js.newErrorObject(QJSValue::SyntaxError, kUnreadText), {}, true);
    return false;
  }
  for (const FunctionSource &f : prepared.functions)
    m_functionSources.insert(qMakePair(firstLine + f.line - 1, f.column), f.text);
  m_pending.push_back({prepared.text, firstLine});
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
      const QJSValue r = evaluateBounded(p.code, kScriptFile, p.firstLine, &stack);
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
      const QJSValue r = evaluateBounded(QStringLiteral("__qvInvoke()"), QString::fromUtf8(kRuntimeFile), 1, &stack);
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
