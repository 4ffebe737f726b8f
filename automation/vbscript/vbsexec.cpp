// The interpreter: evaluates expressions and executes statements of the compiled form. Names
// resolve once per site (procedure slot, class field, global entry) and member ids are kept per
// site for objects of one member table; arguments reach procedures by reference where the
// language passes them so.
#include <cmath>

#include "automation/automembertable.h"
#include "automation/vbscript/vbsengine.h"
#include "automation/vbscript/vbsops.h"

namespace vbs {

namespace {
// Being noreturn, it lets functions that give a value end a branch, or their whole body, in a
// failure without a return statement after it.
[[noreturn]] void fail(int number) { throw AutoError(number); }
[[noreturn]] void failMember(int number, const QString &name) {
  throw AutoError(number, AutoError::standardText(number) + QStringLiteral(": '") + name + u'\'');
}

// Room for the arguments of most calls without a heap allocation.
constexpr std::size_t kInlineArgs = 8;

// The indices of an array element, from argument values.
class Indices {
 public:
  // Up to eight indices stay in the object itself and a ninth moves them all to the heap vector.
  // m_p may point into the object, so an instance has to be used where it was built.
  explicit Indices(std::span<AutoVariant> args) : m_n(args.size()) {
    if (m_n > kInlineArgs) {
      m_heap.resize(m_n);
      m_p = m_heap.data();
    }
    for (std::size_t i = 0; i < m_n; ++i) m_p[i] = args[i].toLong();
  }
  // The span borrows the object's buffer and is good for the object's lifetime. A temporary made
  // inside a call expression lasts until that call has returned, which is long enough for a
  // lookup.
  std::span<const int> span() const { return std::span<const int>(m_p, m_n); }

 private:
  int m_inline[kInlineArgs];
  std::vector<int> m_heap;
  int *m_p = m_inline;
  std::size_t m_n;
};
}  // namespace

namespace {
// Under On Error Resume Next an error in the header of a compound statement (an If or Case
// condition, a loop's condition or bounds, the object of a With) goes on with the statement after
// the header, which is the first statement of the body. Runs the header; false when it failed and
// its error went to Err.
template <class F>
bool headerRan(Engine &engine, Frame &f, F &&header) {
  // Without Resume Next nothing is caught here, so the error travels to execBlock, which adds the
  // statement's position and passes it on.
  if (!f.resumeNext) {
    header();
    return true;
  }
  try {
    header();
    return true;
  } catch (ScriptException &e) {
    // An interruption also arrives as a ScriptException. It has to pass through, or On Error
    // Resume Next would let a script go on after being stopped.
    if (e.interrupted) throw;
    engine.setErr(e.error);
  } catch (AutoError &e) {
    engine.setErr(e);
  }
  return false;
}
}  // namespace

// Tells whether an operand counts as a literal for comparisons: 5, -5 and named constants do,
// while Not 5 and -(-5) don't. For a name it reads the resolution already stored at the site and
// doesn't resolve it, so the expression must be evaluated first.
bool Engine::isLiteral(Expr *e) {
  if (e->kind == EK::Literal) return true;
  if (e->kind == EK::Unary && static_cast<UnaryExpr *>(e)->op == Op::Neg)
    return static_cast<UnaryExpr *>(e)->operand->kind == EK::Literal;
  if (e->kind == EK::Name) {
    auto *n = static_cast<NameExpr *>(e);
    return n->rk == RK::Const ||
           (n->rk == RK::Global && (n->entry->kind == GlobalEntry::Constant || n->entry->kind == GlobalEntry::BuiltinConst));
  }
  return false;
}

// ---- names ----------------------------------------------------------------------------------

void Engine::resolve(NameExpr *n, Frame &f) {
  // Implicit and Dynamic results hold for one generation. When the generation has changed, the
  // whole search runs again, and a global that now exists under the name wins over the undeclared
  // variable. Other results stay for good.
  if (n->rk != RK::Unresolved) {
    if ((n->rk != RK::Implicit && n->rk != RK::Dynamic) || n->generation == m_generation) return;
  }
  // The search goes from the inside out: slots of the procedure, its constants, members of its
  // class, globals, and last the undeclared variables. The first hit is final, so a local hides a
  // field or a global of the same name.
  Procedure *sc = n->scope;
  if (sc) {
    const auto slot = sc->slotIndex.constFind(n->key);
    // A slot number means something just for the frame of its own procedure. Code run through
    // Execute may be running in another frame, so it takes the slot when the running procedure is
    // the one in scope.
    if (slot != sc->slotIndex.constEnd() && (!n->inExecute || sc == f.proc)) {
      n->rk = RK::Local;
      n->slot = *slot;
      return;
    }
    const auto c = sc->consts.constFind(n->key);
    if (c != sc->consts.constEnd()) {
      n->rk = RK::Const;
      // The site keeps the address of the value inside the constants table, so that table must not
      // change once names have been resolved against it.
      n->constValue = &*c;
      return;
    }
    if (sc->owner) {
      const auto m = sc->owner->index.constFind(n->key);
      if (m != sc->owner->index.constEnd()) {
        const ClassMember &cm = sc->owner->members[std::size_t(*m)];
        if (cm.kind == ClassMember::Field) {
          n->rk = RK::Field;
          n->slot = cm.fieldSlot;
        } else {
          n->rk = RK::ClassMember;
          // Member ids are the member's index plus one: members[0] has id 1. memberIdFor and the
          // recursive call in callNamed count the same way, and the three must stay in step.
          n->slot = *m + 1;
        }
        return;
      }
    }
  }
  if (GlobalEntry *g = findGlobal(n->key)) {
    n->rk = RK::Global;
    n->entry = g;
    return;
  }
  const bool explicitDecl = f.unit && f.unit->optionExplicit;
  if (n->inExecute && sc && sc == f.proc) {
    // A variable the procedure made by using it.
    const int slot = sc->implicitSlots.value(n->key, -1);
    if (slot >= 0) {
      n->rk = RK::Implicit;
      n->slot = slot;
      n->generation = m_generation;
      return;
    }
  }
  // Names in executed code that nothing else knows live in a map on the frame, so they end with
  // that frame and other procedures don't see them.
  if (n->inExecute && sc) {
    if (f.dynamic && f.dynamic->count(n->key)) {
      n->rk = RK::Dynamic;
      n->generation = m_generation;
      return;
    }
    // Option Explicit counts if set in either the running unit or the unit of the enclosing
    // procedure. A name in a declaring position is exempt, since it is what brings the variable
    // into being.
    if (!n->declares && (explicitDecl || (sc->unit && sc->unit->optionExplicit))) failMember(autoerr::kVariableUndefined, n->name);
    // The entry is made at once, as an empty value. References to elements of an unordered_map
    // survive a rehash, so addresses handed out by storage stay good while more names are added.
    if (!f.dynamic) f.dynamic = std::make_unique<std::unordered_map<QString, AutoVariant>>();
    (*f.dynamic)[n->key];
    n->rk = RK::Dynamic;
    n->generation = m_generation;
    return;
  }
  // In ordinary procedure code an undeclared name must already have an implicit slot. This
  // function looks the slot up but doesn't create one, so a missing slot is an internal error.
  if (sc) {
    if (!n->declares && sc->unit && sc->unit->optionExplicit) failMember(autoerr::kVariableUndefined, n->name);
    n->rk = RK::Implicit;
    n->slot = sc->implicitSlots.value(n->key, -1);
    n->generation = m_generation;
    if (n->slot < 0) fail(51);
    return;
  }
  // At the top level an undeclared name becomes a global variable on first use, even if that use
  // just reads it. Option Explicit turns this into an error unless the name is being declared.
  if (explicitDecl && !n->declares) failMember(autoerr::kVariableUndefined, n->name);
  n->rk = RK::Global;
  n->entry = defineGlobal(n->name, GlobalEntry::Variable);
}

// Gives the address of the variable behind a name, or null when the name stands for something
// else, such as a constant, a routine or a property. Callers use the null to choose between
// reading or writing in place and calling, and may then rely on n->rk being set.
AutoVariant *Engine::storage(NameExpr *n, Frame &f) {
  resolve(n, f);
  switch (n->rk) {
    case RK::Local:
    case RK::Implicit:
      return &f.locals[n->slot].value();
    case RK::Field:
      if (!f.me) fail(autoerr::kObjectRequired);
      return &f.me->fields[std::size_t(n->slot)].value();
    case RK::Dynamic:
      return &(*f.dynamic)[n->key];
    case RK::Global:
      if (n->entry->kind == GlobalEntry::Variable) return &n->entry->value;
      return nullptr;
    default:
      return nullptr;
  }
}

// A bare name that isn't a variable goes on to callNamed with no arguments, which is how "x =
// Total" calls a function named Total.
AutoVariant Engine::evalName(NameExpr *n, Frame &f) {
  if (AutoVariant *v = storage(n, f)) return *v;
  return callNamed(n, {}, false, f, autoinvoke::kMethod | autoinvoke::kPropertyGet);
}

// Inside a function, its name with arguments or parentheses calls it again; without them it is
// the result variable.
Procedure *Engine::recursiveCall(NameExpr *n, const std::vector<Expr *> &args, bool parens, Frame &f) {
  if (!parens && args.empty()) return nullptr;
  resolve(n, f);
  // The function's name shares its slot with the result. In a function Fact, "Fact = 1" and a bare
  // Fact use the slot, while "Fact(n - 1)" matches returnSlot with arguments present and becomes a
  // call.
  if (n->rk != RK::Local || !n->scope || n->slot != n->scope->returnSlot || n->inExecute) return nullptr;
  return n->scope;
}

// A name followed by arguments (or none): a procedure, a built-in, a member of Me or of a named
// item, or a variable indexed or called through its default member.
AutoVariant Engine::callNamed(NameExpr *n, const std::vector<Expr *> &args, bool parens, Frame &f, unsigned kind) {
  // This test has to come before storage, which would find the result variable and try to index it
  // instead of calling the function again.
  if (Procedure *self = recursiveCall(n, args, parens, f)) {
    if (self->owner) {
      std::vector<AutoVariant> values;
      evalArgsForObject(args, f, values);
      // A method of a class calls itself by member id on the current object. The class index is
      // keyed by lower-case names, hence toLower.
      return invokeInstance(f.me, self->owner->index.value(self->name.toLower()) + 1, kind, values, true);
    }
    std::vector<AutoVariant> bound;
    std::vector<ElementWriteBack> writeBack;
    std::vector<AutoVariant> temps;
    // bound may hold references into temps, so temps must outlive the call. The elements are
    // copied back after a normal return; an error thrown by the callee skips that step.
    bindArgs(self, args, f, bound, writeBack, temps);
    AutoVariant r = callProcedure(self, nullptr, bound);
    writeBackElements(writeBack, temps);
    return r;
  }
  if (AutoVariant *v = storage(n, f)) {
    if (args.empty() && !parens) return *v;
    AutoVariant inlineBuf[kInlineArgs];
    std::vector<AutoVariant> heap;
    std::span<AutoVariant> values;
    if (args.size() <= kInlineArgs) {
      for (std::size_t i = 0; i < args.size(); ++i) inlineBuf[i] = eval(args[i], f);
      values = std::span<AutoVariant>(inlineBuf, args.size());
    } else {
      evalArgsForObject(args, f, heap);
      values = heap;
    }
    // Evaluating the indices may have moved nothing: the storage of a name is stable.
    return indexValue(*v, values, parens);
  }
  switch (n->rk) {
    case RK::Const:
    case RK::Global:
      // The test for Const comes first because such a name has no global entry; n->entry may be
      // read only after it.
      if (n->rk == RK::Const || n->entry->kind == GlobalEntry::Constant || n->entry->kind == GlobalEntry::BuiltinConst) {
        const AutoVariant &value = n->rk == RK::Const ? *n->constValue : n->entry->value;
        if (args.empty() && !parens) return value;
        std::vector<AutoVariant> values;
        evalArgsForObject(args, f, values);
        return indexValue(value, values, parens);
      }
      switch (n->entry->kind) {
        case GlobalEntry::Routine: {
          std::vector<AutoVariant> bound;
          std::vector<ElementWriteBack> writeBack;
          std::vector<AutoVariant> temps;
          bindArgs(n->entry->proc, args, f, bound, writeBack, temps);
          AutoVariant r = callProcedure(n->entry->proc, nullptr, bound);
          writeBackElements(writeBack, temps);
          return r;
        }
        case GlobalEntry::Builtin:
          // The arguments go on unevaluated, so that callBuiltin can check their number before any
          // of them runs.
          return callBuiltin(n->entry->builtin, f, args);
        case GlobalEntry::NamedItem: {
          // A bare item name gives the object itself. With arguments or parentheses its default
          // member is called instead.
          if (args.empty() && !parens) return AutoVariant(n->entry->item);
          std::vector<AutoVariant> values;
          evalArgsForObject(args, f, values);
          return n->entry->item->invoke(AutoDispatch::kDefaultMember, kind, values);
        }
        case GlobalEntry::ItemMember: {
          std::vector<AutoVariant> values;
          evalArgsForObject(args, f, values);
          return n->entry->item->invoke(n->entry->memberId, kind, values);
        }
        case GlobalEntry::Class:
          failMember(autoerr::kTypeMismatch, n->name);
        default:
          fail(autoerr::kTypeMismatch);
      }
    case RK::ClassMember: {
      if (!f.me) fail(autoerr::kObjectRequired);
      std::vector<AutoVariant> values;
      evalArgsForObject(args, f, values);
      return invokeInstance(f.me, n->slot, kind, values, true);
    }
    default:
      fail(autoerr::kTypeMismatch);
  }
}

// Applies arguments to a value. An array without indices gives the whole array, even with
// parentheses, so "a()" equals "a". An object with parentheses or arguments calls its default
// member. Other values can't be indexed, and even empty parentheses on them are a type mismatch.
AutoVariant Engine::indexValue(const AutoVariant &v0, std::span<AutoVariant> args, bool parens) {
  const AutoVariant &v = v0.value();
  if (v.isArray()) {
    if (args.empty()) return v;
    const AutoVariant *item = v.arrayValue()->at(Indices(args).span());
    if (!item) fail(autoerr::kSubscriptOutOfRange);
    return *item;
  }
  if (v.isObject()) {
    if (!v.objectValue()) fail(autoerr::kObjectRequired);
    if (args.empty() && !parens) return v;
    // The default member may run script that assigns to the variable v refers to. The call
    // therefore goes through a handle of its own and not through the variable.
    AutoObject hold(v.objectValue());
    return hold->invoke(AutoDispatch::kDefaultMember, autoinvoke::kMethod | autoinvoke::kPropertyGet, args);
  }
  if (args.empty()) {
    if (parens) fail(autoerr::kTypeMismatch);
    return v;
  }
  fail(autoerr::kTypeMismatch);
}

// Prepares arguments for a member call: a variable goes in as a reference, an omitted argument as
// a missing marker, the rest by value. With "o.f x" the callee can change x; with "o.f (x)" the
// argument is a Paren expression and a copy goes in. Array elements go by value here, unlike in
// bindArgs.
void Engine::evalArgsForObject(const std::vector<Expr *> &args, Frame &f, std::vector<AutoVariant> &out) {
  out.clear();
  out.reserve(args.size());
  for (Expr *a : args) {
    if (a->kind == EK::Name) {
      if (AutoVariant *v = storage(static_cast<NameExpr *>(a), f)) {
        out.push_back(AutoVariant::reference(v));
        continue;
      }
    } else if (a->kind == EK::Missing) {
      out.push_back(AutoVariant::missing());
      continue;
    }
    out.push_back(eval(a, f));
  }
}

void Engine::bindArgs(Procedure *proc, const std::vector<Expr *> &args, Frame &f, std::vector<AutoVariant> &out,
                      std::vector<ElementWriteBack> &writeBack, std::vector<AutoVariant> &temps) {
  // Procedures have no optional parameters: the count must match exactly, and an omitted argument
  // such as the middle one in "f 1, , 3" is refused below with the same error.
  if (args.size() != proc->params.size()) failMember(autoerr::kWrongArgumentCount, proc->name);
  out.clear();
  out.reserve(args.size());
  // An argument adds at most one entry, so temps doesn't grow past this reserve, provided the
  // caller passes it in empty.
  temps.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    Expr *a = args[i];
    if (a->kind == EK::Missing) failMember(autoerr::kWrongArgumentCount, proc->name);
    // A ByRef parameter gets a reference for a variable or an array element. Constants, function
    // calls and other expressions fall through to the plain evaluation at the end of the loop, and
    // changes the callee makes to them are lost.
    if (proc->params[i].byRef) {
      if (a->kind == EK::Name) {
        if (AutoVariant *v = storage(static_cast<NameExpr *>(a), f)) {
          out.push_back(AutoVariant::reference(v));
          continue;
        }
      } else if (a->kind == EK::Call) {
        // An array element goes in by value and comes back after the call.
        auto *c = static_cast<CallExpr *>(a);
        if (c->target->kind == EK::Name) {
          AutoVariant *arr = storage(static_cast<NameExpr *>(c->target), f);
          if (arr && arr->isArray() && !c->args.empty()) {
            std::vector<int> idx;
            // The indices are evaluated once and kept for the write back. For "f a(i)" the result
            // returns to the element chosen before the call, even if the callee changes i.
            for (Expr *e : c->args) idx.push_back(eval(e, f).toLong());
            const AutoVariant *item = arr->arrayValue()->at(idx);
            if (!item) fail(autoerr::kSubscriptOutOfRange);
            temps.push_back(*item);  // reserved above: the references stay valid
            writeBack.push_back({temps.size() - 1, arr, std::move(idx)});
            out.push_back(AutoVariant::reference(&temps.back()));
            continue;
          }
        }
      }
    }
    AutoVariant v = eval(a, f);
    out.push_back(std::move(v));
  }
}

void Engine::writeBackElements(const std::vector<ElementWriteBack> &writeBack, const std::vector<AutoVariant> &temps) {
  // The callee may have replaced or shrunk the array. If a(7) was passed and the array now ends at
  // 3, the lookup gives null and the result is dropped without an error. When one element was
  // passed twice, the later argument wins.
  for (const ElementWriteBack &wb : writeBack) {
    if (!wb.array->isArray()) continue;
    if (AutoVariant *item = wb.array->mutableArray().at(wb.indices)) *item = temps[wb.temp];
  }
}

// ---- expressions ----------------------------------------------------------------------------

AutoVariant Engine::eval(Expr *e, Frame &f) {
  switch (e->kind) {
    case EK::Literal:
      return static_cast<LiteralExpr *>(e)->value;
    case EK::Name:
      return evalName(static_cast<NameExpr *>(e), f);
    case EK::Member:
      return evalMember(static_cast<MemberExpr *>(e), f, autoinvoke::kMethod | autoinvoke::kPropertyGet, {});
    case EK::Call:
      return evalCall(static_cast<CallExpr *>(e), f);
    case EK::Paren:
      return eval(static_cast<ParenExpr *>(e)->inner, f);
    case EK::Unary: {
      auto *u = static_cast<UnaryExpr *>(e);
      AutoVariant v = eval(u->operand, f);
      // Neg is told apart from the rest; any other unary operator is taken as Not.
      return u->op == Op::Neg ? negate(v) : logicalNot(v);
    }
    case EK::Binary: {
      auto *b = static_cast<BinaryExpr *>(e);
      // Both sides are evaluated, left first, whatever the operator. And and Or don't stop early,
      // so a test on the left doesn't shield the right side from running.
      AutoVariant l = eval(b->left, f);
      AutoVariant r = eval(b->right, f);
      // The common cases of loops and string building without the general dispatch.
      if (b->op == Op::Concat && l.type() == VarType::String && r.type() == VarType::String) {
        // The length is checked before the text is built, so a result that is too long fails
        // without allocating it.
        checkStringLength(l.stringValue().size() + r.stringValue().size());
        QString s = l.stringValue();
        s += r.stringValue();
        return AutoVariant(std::move(s));
      }
      // Covers comparisons of two Longs. Arithmetic on Longs leaves the switch by default and goes
      // to binary, as do mixed types such as Integer with Long.
      if (l.type() == VarType::Long && r.type() == VarType::Long) {
        const long long x = l.longValue(), y = r.longValue();
        switch (b->op) {
          case Op::Lt: return AutoVariant(x < y);
          case Op::Le: return AutoVariant(x <= y);
          case Op::Gt: return AutoVariant(x > y);
          case Op::Ge: return AutoVariant(x >= y);
          case Op::Eq: return AutoVariant(x == y);
          case Op::Ne: return AutoVariant(x != y);
          default: break;
        }
      }
      // isLiteral may be asked here because both operands have been evaluated, which resolved
      // their names.
      return binary(b->op, l, r, isLiteral(b->left), isLiteral(b->right));
    }
    case EK::New:
      return AutoVariant(newInstance(static_cast<NewExpr *>(e)->className));
    case EK::Me:
      if (!f.me) fail(autoerr::kObjectRequired);
      return AutoVariant::fromObject(f.me);
    case EK::Missing:
      return AutoVariant::missing();
  }
  fail(51);
}

// Evaluates the object before the dot, or takes the innermost With object when there is none. The
// raw pointer returned is kept alive by holder, which the caller must hold until the member call
// is over.
AutoDispatch *Engine::memberObject(MemberExpr *m, Frame &f, AutoVariant &holder) {
  if (m->object) {
    holder = eval(m->object, f);
  } else {
    if (f.with.empty()) fail(505);
    holder = f.with.back();
  }
  // Also catches ".x" inside a With whose header failed under Resume Next, since an empty value
  // was pushed for it.
  if (!holder.isObject() || !holder.objectValue()) failMember(autoerr::kObjectRequired, m->name);
  return holder.objectValue();
}

int Engine::memberIdFor(MemberExpr *m, AutoDispatch *o, Frame &f) {
  // The current object is looked up in its own class index each time, without the site's cache.
  // The id fits invokeInstance, which callers use for this object in place of invoke.
  if (f.me && o == static_cast<AutoDispatch *>(f.me)) {
    const int i = f.me->cls()->index.value(m->name.toLower(), -1);
    if (i < 0) failMember(autoerr::kNoSuchMember, m->name);
    return i + 1;
  }
  const void *key = o->memberTableKey();
  // The site remembers one table. Objects sharing it skip the lookup by name; a site that
  // alternates between two tables looks the name up at each switch. A null key means the ids of
  // this object must not be kept.
  if (key && key == m->cacheKey) return m->cacheId;
  const int id = o->memberId(m->name);
  if (id == AutoDispatch::kUnknownMember) failMember(autoerr::kNoSuchMember, m->name);
  if (key) {
    m->cacheKey = key;
    m->cacheId = id;
  }
  return id;
}

AutoVariant Engine::evalMember(MemberExpr *m, Frame &f, unsigned kind, std::span<AutoVariant> args) {
  AutoVariant holder;
  AutoDispatch *o = memberObject(m, f, holder);
  const int id = memberIdFor(m, o, f);
  if (f.me && o == static_cast<AutoDispatch *>(f.me)) return invokeInstance(f.me, id, kind, args, true);
  return o->invoke(id, kind, args);
}

AutoVariant Engine::evalCall(CallExpr *c, Frame &f) {
  const unsigned kind = autoinvoke::kMethod | autoinvoke::kPropertyGet;
  if (c->target->kind == EK::Name) return callNamed(static_cast<NameExpr *>(c->target), c->args, c->parens, f, kind);
  if (c->target->kind == EK::Member) {
    auto *m = static_cast<MemberExpr *>(c->target);
    AutoVariant holder;
    AutoDispatch *o = memberObject(m, f, holder);
    // The member is found before the arguments are evaluated, so an unknown member fails without
    // the arguments' side effects.
    const int id = memberIdFor(m, o, f);
    std::vector<AutoVariant> values;
    evalArgsForObject(c->args, f, values);
    if (f.me && o == static_cast<AutoDispatch *>(f.me)) return invokeInstance(f.me, id, kind, values, true);
    return o->invoke(id, kind, values);
  }
  // Reached when the target is itself a result, as in "f(1)(2)". The local copy of the target
  // keeps the result in being while the arguments are evaluated.
  AutoVariant target = eval(c->target, f);
  std::vector<AutoVariant> values;
  evalArgsForObject(c->args, f, values);
  return indexValue(target, values, c->parens);
}

AutoVariant Engine::callBuiltin(const BuiltinDef *b, Frame &f, const std::vector<Expr *> &args) {
  // Checked before evaluation, so a call with the wrong number of arguments has no side effects.
  if (int(args.size()) < b->minArgs || int(args.size()) > b->maxArgs)
    failMember(autoerr::kWrongArgumentCount, QString::fromLatin1(b->name));
  AutoVariant inlineBuf[kInlineArgs];
  std::vector<AutoVariant> heap;
  std::span<AutoVariant> values;
  if (args.size() <= kInlineArgs) {
    // Built-ins receive evaluated values and not references to the caller's variables.
    for (std::size_t i = 0; i < args.size(); ++i) inlineBuf[i] = eval(args[i], f);
    values = std::span<AutoVariant>(inlineBuf, args.size());
  } else {
    for (Expr *a : args) heap.push_back(eval(a, f));
    // The span is taken after the loop, because the vector may move its elements while it grows.
    values = heap;
  }
  return b->fn(*this, f, values);
}

// ---- statements -----------------------------------------------------------------------------

Flow Engine::execBlock(const Block &block, Frame &f) {
  for (Stmt *s : block) {
    Flow flow;
    try {
      flow = execStmt(s, f);
    } catch (ScriptException &e) {
      if (e.interrupted) throw;
      if (e.line == 0) {
        e.line = s->line;
        e.column = s->column;
        e.unit = f.unit;
      }
      if (!f.resumeNext) throw;
      setErr(e.error);
      continue;
    } catch (AutoError &e) {
      if (!f.resumeNext) throw ScriptException{e, s->line, s->column, f.unit};
      setErr(e);
      continue;
    }
    // An Exit ends this block too and travels outward until the matching loop or the procedure
    // takes it.
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

// Null counts as false and is no error, both as the value itself and as the scalar value of an
// object.
bool Engine::condition(Expr *e, Frame &f) {
  const AutoVariant v = eval(e, f);
  switch (v.type()) {
    case VarType::Boolean:
      return v.boolValue();
    case VarType::Null:
      return false;
    case VarType::Object:
      return v.scalar().isNull() ? false : v.scalar().toBool();
    default:
      return v.toBool();
  }
}

Flow Engine::execStmt(Stmt *s, Frame &f) {
  switch (s->kind) {
    case SK::Assign:
      execAssign(static_cast<AssignStmt *>(s), f);
      return Flow::Normal;
    case SK::Call:
      execCall(static_cast<CallStmt *>(s), f);
      return Flow::Normal;
    case SK::If:
      return execIf(static_cast<IfStmt *>(s), f);
    case SK::For:
      return execFor(static_cast<ForStmt *>(s), f);
    case SK::ForEach:
      return execForEach(static_cast<ForEachStmt *>(s), f);
    case SK::Do:
      return execDo(static_cast<DoStmt *>(s), f);
    case SK::Select:
      return execSelect(static_cast<SelectStmt *>(s), f);
    case SK::Exit:
      switch (static_cast<ExitStmt *>(s)->what) {
        case ExitStmt::Do: return Flow::ExitDo;
        case ExitStmt::For: return Flow::ExitFor;
        case ExitStmt::Procedure:
          // Leaving by Exit under Resume Next clears Err, so the caller doesn't find an error this
          // procedure had already passed over.
          if (f.resumeNext) clearErr();
          return Flow::ExitProc;
      }
      return Flow::Normal;
    case SK::OnError:
      // The setting belongs to the frame, so it covers this run of the procedure and not its
      // callers or callees. Both forms of the statement clear Err.
      f.resumeNext = static_cast<OnErrorStmt *>(s)->resumeNext;
      clearErr();
      return Flow::Normal;
    case SK::With: {
      auto *w = static_cast<WithStmt *>(s);
      AutoVariant object;
      // The result isn't needed, as the body runs either way. The lambda may store a value before
      // it finds that it is no object, which is why the push below tests the type again.
      headerRan(*this, f, [&] {
        object = eval(w->object, f);
        if (!object.isObject()) fail(autoerr::kObjectRequired);
      });
      f.with.push_back(object.isObject() ? std::move(object) : AutoVariant());
      // Takes the With object off when the block ends by an error or an Exit as well as normally.
      // It is set up after the push, so pushes and pops stay paired.
      struct Pop {
        Frame &f;
        ~Pop() { f.with.pop_back(); }
      } pop{f};
      return execBlock(w->body, f);
    }
    case SK::ReDim:
      execReDim(static_cast<ReDimStmt *>(s), f);
      return Flow::Normal;
    case SK::Erase:
      execErase(static_cast<EraseStmt *>(s), f);
      return Flow::Normal;
  }
  return Flow::Normal;
}

Flow Engine::execIf(IfStmt *s, Frame &f) {
  for (const IfStmt::Branch &b : s->branches) {
    bool taken = false;
    // A failed condition counts as taken: under Resume Next, "If 1 / 0 Then" runs its Then part,
    // and the remaining branches aren't tested.
    if (!headerRan(*this, f, [&] { taken = condition(b.condition, f); })) taken = true;
    if (taken) return execBlock(b.body, f);
  }
  return execBlock(s->elseBody, f);
}

// Set stores the object itself and also accepts Nothing, which is an object value with a null
// pointer. Without Set an object is replaced by its scalar value, and Nothing is an error because
// it has none. The target stays unchanged when a check fails.
void Engine::assignTo(AutoVariant &target, AutoVariant value, bool isSet) {
  if (isSet) {
    if (!value.isObject()) fail(autoerr::kObjectRequired);
    target = std::move(value);
    return;
  }
  if (value.isObject()) {
    if (!value.objectValue()) fail(autoerr::kObjectNotSet);
    value = value.scalar();
  }
  target = std::move(value);
}

void Engine::assignElement(AutoVariant &arrayVar, std::span<AutoVariant> indices, AutoVariant value, bool isSet) {
  const Indices idx(indices);
  AutoVariant *item = arrayVar.mutableArray().at(idx.span());
  if (!item) fail(autoerr::kSubscriptOutOfRange);
  assignTo(*item, std::move(value), isSet);
}

// The right side is evaluated first, then the target's object and indices, so side effects on the
// right are visible to the left. Storage found means a direct write; otherwise the value goes out
// as a property put, or putref for Set.
void Engine::execAssign(AssignStmt *s, Frame &f) {
  Expr *t = s->target;
  const unsigned putKind = s->isSet ? autoinvoke::kPropertyPutRef : autoinvoke::kPropertyPut;
  if (t->kind == EK::Name) {
    auto *n = static_cast<NameExpr *>(t);
    // "s = s & x" appends in place instead of copying the text each time.
    if (!s->isSet && s->value->kind == EK::Binary) {
      auto *b = static_cast<BinaryExpr *>(s->value);
      if (b->op == Op::Concat && b->left->kind == EK::Name && static_cast<NameExpr *>(b->left)->key == n->key &&
          static_cast<NameExpr *>(b->left)->scope == n->scope) {
        // Nothing has been evaluated yet, so if the variable holds no string, falling through to
        // the general path doesn't run the right side twice.
        AutoVariant *target = storage(n, f);
        if (target && target->type() == VarType::String) {
          AutoVariant right = eval(b->right, f);
          // The right side may have run script that gave the variable another value or type, so
          // both are read again before appending.
          target = storage(n, f);
          if (target->type() == VarType::String) {
            if (right.type() == VarType::String) {
              // Checked before the append, so a text that would be too long leaves the variable as
              // it was.
              checkStringLength(target->stringValue().size() + right.stringValue().size());
              const_cast<QString &>(target->stringValue()).append(right.stringValue());
            } else if (!right.isNull()) {
              if (right.isArray()) fail(autoerr::kTypeMismatch);
              const QString text = right.toString();
              checkStringLength(target->stringValue().size() + text.size());
              const_cast<QString &>(target->stringValue()).append(text);
            }
            return;
          }
          AutoVariant left = *target;
          *target = concat(left, right);
          return;
        }
      }
    }
    AutoVariant value = s->value->kind == EK::New ? eval(s->value, f) : eval(s->value, f);
    // Looked up after the value is ready. Inside a function its own name resolves to the result
    // slot, so "Fact = 1" sets the return value here.
    if (AutoVariant *target = storage(n, f)) {
      assignTo(*target, std::move(value), s->isSet);
      return;
    }
    switch (n->rk) {
      case RK::ClassMember:
        invokeInstance(f.me, n->slot, putKind, std::span<AutoVariant>(&value, 1), true);
        return;
      case RK::Global:
        if (n->entry->kind == GlobalEntry::ItemMember) {
          n->entry->item->invoke(n->entry->memberId, putKind, std::span<AutoVariant>(&value, 1));
          return;
        }
        failMember(autoerr::kIllegalAssignment, n->name);
      default:
        failMember(autoerr::kIllegalAssignment, n->name);
    }
  }
  AutoVariant value = eval(s->value, f);
  if (t->kind == EK::Member) {
    auto *m = static_cast<MemberExpr *>(t);
    AutoVariant holder;
    AutoDispatch *o = memberObject(m, f, holder);
    const int id = memberIdFor(m, o, f);
    if (f.me && o == static_cast<AutoDispatch *>(f.me))
      invokeInstance(f.me, id, putKind, std::span<AutoVariant>(&value, 1), true);
    else
      o->invoke(id, putKind, std::span<AutoVariant>(&value, 1));
    return;
  }
  // A call form: an array element, an indexed property, or the default member with arguments.
  auto *c = static_cast<CallExpr *>(t);
  std::vector<AutoVariant> args;
  // The extra place is for the assigned value, which a property put takes as its last argument:
  // "o.Item(3) = 5" sends 3, 5. For an array it stays apart, because args must then hold nothing
  // but indices.
  args.reserve(c->args.size() + 1);
  for (Expr *a : c->args) args.push_back(eval(a, f));
  if (c->target->kind == EK::Name) {
    auto *n = static_cast<NameExpr *>(c->target);
    if (AutoVariant *target = storage(n, f)) {
      if (target->isArray()) {
        assignElement(*target, args, std::move(value), s->isSet);
        return;
      }
      // "x(3) = 5" on a variable holding an object is a put on its default member. Nothing fails
      // below as a type mismatch, like any plain value.
      if (target->isObject() && target->objectValue()) {
        args.push_back(std::move(value));
        AutoObject hold(target->objectValue());
        hold->invoke(AutoDispatch::kDefaultMember, putKind, args);
        return;
      }
      fail(autoerr::kTypeMismatch);
    }
    args.push_back(std::move(value));
    if (n->rk == RK::ClassMember) {
      invokeInstance(f.me, n->slot, putKind, args, true);
      return;
    }
    if (n->rk == RK::Global && n->entry->kind == GlobalEntry::ItemMember) {
      n->entry->item->invoke(n->entry->memberId, putKind, args);
      return;
    }
    if (n->rk == RK::Global && n->entry->kind == GlobalEntry::NamedItem) {
      n->entry->item->invoke(AutoDispatch::kDefaultMember, putKind, args);
      return;
    }
    failMember(autoerr::kIllegalAssignment, n->name);
  }
  if (c->target->kind != EK::Member) {
    // "f(1)(2) = v": only an object that the first call gives can take the value.
    const AutoVariant owner = eval(c->target, f);
    if (!owner.isObject() || !owner.objectValue()) fail(autoerr::kIllegalAssignment);
    args.push_back(std::move(value));
    AutoObject hold(owner.objectValue());
    hold->invoke(AutoDispatch::kDefaultMember, putKind, args);
    return;
  }
  auto *m = static_cast<MemberExpr *>(c->target);
  AutoVariant holder;
  AutoDispatch *o = memberObject(m, f, holder);
  const int id = memberIdFor(m, o, f);
  args.push_back(std::move(value));
  if (f.me && o == static_cast<AutoDispatch *>(f.me)) {
    invokeInstance(f.me, id, putKind, args, true);
    return;
  }
  // An indexed property of an object whose member is an array: read, change, write back.
  o->invoke(id, putKind, args);
}

void Engine::execCall(CallStmt *s, Frame &f) {
  // A statement asks for a method alone, where an expression would also accept a property get.
  const unsigned kind = autoinvoke::kMethod;
  Expr *callee = s->callee;
  if (callee->kind == EK::Name) {
    auto *n = static_cast<NameExpr *>(callee);
    // Parentheses are passed as present even when the statement has none, so a function's bare
    // name as a statement calls it again instead of reading its result variable.
    if (recursiveCall(n, s->args, true, f)) {
      callNamed(n, s->args, true, f, kind);
      return;
    }
    if (AutoVariant *v = storage(n, f)) {
      // A variable can be called if it holds an object, through the default member. Any other
      // content is a type mismatch, even without arguments.
      if (v->isObject() && v->objectValue()) {
        std::vector<AutoVariant> values;
        evalArgsForObject(s->args, f, values);
        AutoObject hold(v->objectValue());
        hold->invoke(AutoDispatch::kDefaultMember, kind, values);
        return;
      }
      failMember(autoerr::kTypeMismatch, n->name);
    }
    callNamed(n, s->args, true, f, kind);
    return;
  }
  if (callee->kind == EK::Member) {
    auto *m = static_cast<MemberExpr *>(callee);
    AutoVariant holder;
    AutoDispatch *o = memberObject(m, f, holder);
    const int id = memberIdFor(m, o, f);
    std::vector<AutoVariant> values;
    evalArgsForObject(s->args, f, values);
    if (f.me && o == static_cast<AutoDispatch *>(f.me)) {
      invokeInstance(f.me, id, kind, values, true);
      return;
    }
    o->invoke(id, kind, values);
    return;
  }
  AutoVariant target = eval(callee, f);
  std::vector<AutoVariant> values;
  evalArgsForObject(s->args, f, values);
  if (!target.isObject() || !target.objectValue()) fail(autoerr::kTypeMismatch);
  target.objectValue()->invoke(AutoDispatch::kDefaultMember, kind, values);
}

void Engine::execReDim(ReDimStmt *s, Frame &f) {
  for (const ReDimStmt::Item &item : s->items) {
    auto *n = static_cast<NameExpr *>(item.target);
    std::vector<AutoArray::Bound> bounds;
    for (Expr *e : item.bounds) {
      const int upper = eval(e, f).toLong();
      // The bound is the highest index and the array starts at 0: "ReDim a(4)" gives {0, 5}, five
      // elements. An upper bound of -1 gives {0, 0}, an empty dimension, and is the lowest
      // accepted.
      if (upper < -1) fail(autoerr::kSubscriptOutOfRange);
      bounds.push_back({0, upper + 1});
    }
    // The target is looked up after the bounds, since evaluating those may run script.
    AutoVariant *target = storage(n, f);
    if (!target) failMember(autoerr::kIllegalAssignment, n->name);
    if (target->isArray()) {
      AutoArray *a = target->arrayValue();
      if (a->fixedSize || a->locks > 0) fail(autoerr::kArrayLocked);
      // Preserve needs something to keep. An array without dimensions, as Erase leaves a dynamic
      // one, is created anew below like any other target.
      if (s->preserve && a->dimensions() > 0) {
        target->mutableArray().resize(bounds, true);
        continue;
      }
    }
    *target = AutoVariant::fromArray(AutoArray::create(bounds));
  }
}

// Targets are handled one by one, so when a later one fails those before it are already erased.
void Engine::execErase(EraseStmt *s, Frame &f) {
  for (Expr *e : s->targets) {
    auto *n = static_cast<NameExpr *>(e);
    AutoVariant *target = storage(n, f);
    if (!target || !target->isArray()) failMember(autoerr::kTypeMismatch, n->name);
    AutoArray *a = target->arrayValue();
    if (a->locks > 0) fail(autoerr::kArrayLocked);
    // A fixed array keeps its bounds and gets fresh elements. The flag is set again on the new
    // array so that ReDim still refuses it. A dynamic array loses its dimensions.
    if (a->fixedSize) {
      AutoArray *fresh = AutoArray::create(a->bounds());
      fresh->fixedSize = true;
      *target = AutoVariant::fromArray(fresh);
    } else {
      *target = AutoVariant::fromArray(AutoArray::create({}));
    }
  }
}

// The bounds and step are evaluated once, so changing them in the body has no effect. The count
// lives in the variable itself, so assigning to that does change the number of turns. "For i = 1
// To 3" runs for 1, 2 and 3 and leaves i at 4.
Flow Engine::execFor(ForStmt *s, Frame &f) {
  AutoVariant from, to, step;
  AutoVariant *var = nullptr;
  const bool started = headerRan(*this, f, [&] {
    from = eval(s->from, f).scalar();
    to = eval(s->to, f).scalar();
    // The default step is an Integer, which keeps loops without Step on the whole-number path
    // below.
    step = s->step ? eval(s->step, f).scalar() : AutoVariant::fromInteger(1);
    if (from.isNull() || to.isNull() || step.isNull()) fail(autoerr::kInvalidUseOfNull);
    var = storage(s->var, f);
    if (!var) failMember(autoerr::kIllegalAssignment, s->var->name);
    // A start given as text is turned into a number, or the first turn would see a string.
    if (from.isString()) from = AutoVariant::fromDouble(from.toDouble());
    *var = from;
  });
  // A loop whose bounds failed runs its body once, and Next has nothing to count on.
  if (!started) {
    const Flow flow = execBlock(s->body, f);
    return flow == Flow::ExitFor ? Flow::Normal : flow;
  }
  const double end = to.toDouble();
  const double st = step.toDouble();
  const bool wholeStep = step.type() == VarType::Integer || step.type() == VarType::Long;
  for (;;) {
    var = storage(s->var, f);
    const double cur = var->toDouble();
    // The sign of the step picks the direction. A step of 0 counts as upward, so such a loop runs
    // on until the body changes the variable or leaves.
    if (st >= 0 ? cur > end : cur < end) break;
    checkInterrupt();
    const Flow flow = execBlock(s->body, f);
    if (flow == Flow::ExitFor) break;
    // An Exit Do or an exit from the procedure ends this loop and goes on outward.
    if (flow != Flow::Normal) return flow;
    var = storage(s->var, f);
    if (wholeStep && (var->type() == VarType::Long || var->type() == VarType::Integer)) {
      // Added in 64 bits, so the sum can't overflow before its type is chosen. The type widens as
      // needed: Integer 32767 plus 1 becomes Long 32768, and Long 2147483647 plus 1 becomes a
      // Double.
      const long long next = (long long)var->toLong() + step.toLong();
      if (var->type() == VarType::Integer && next >= -32768 && next <= 32767)
        *var = AutoVariant::fromInteger(std::int16_t(next));
      else if (next >= INT32_MIN && next <= INT32_MAX)
        *var = AutoVariant::fromLong(std::int32_t(next));
      else
        *var = AutoVariant::fromDouble(double(next));
    } else {
      *var = arithmetic(Op::Add, *var, step);
    }
  }
  return Flow::Normal;
}


Flow Engine::execForEach(ForEachStmt *s, Frame &f) {
  AutoVariant coll;
  std::unique_ptr<AutoEnumerator> en;
  const bool started = headerRan(*this, f, [&] {
    // coll holds the collection for the whole loop, even if the body assigns something else to the
    // variable it came from.
    coll = eval(s->collection, f);
    if (coll.isArray()) return;
    if (!coll.isObject() || !coll.objectValue()) fail(autoerr::kNotACollection);
    en = enumerateCollection(AutoObject(coll.objectValue()));
  });
  if (!started) {
    const Flow flow = execBlock(s->body, f);
    return flow == Flow::ExitFor ? Flow::Normal : flow;
  }
  if (coll.isArray()) {
    AutoVariant snapshot = coll;  // the walk sees the array as it was
    AutoArray *a = snapshot.arrayValue();
    // Elements are taken by flat position and copied into the loop variable, so assigning to that
    // variable doesn't change the array.
    for (std::size_t i = 0; i < a->size(); ++i) {
      checkInterrupt();
      AutoVariant *var = storage(s->var, f);
      if (!var) failMember(autoerr::kIllegalAssignment, s->var->name);
      *var = a->item(i);
      const Flow flow = execBlock(s->body, f);
      if (flow == Flow::ExitFor) break;
      if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
  }
  AutoVariant item;
  while (en->next(item)) {
    checkInterrupt();
    AutoVariant *var = storage(s->var, f);
    if (!var) failMember(autoerr::kIllegalAssignment, s->var->name);
    *var = std::move(item);
    // The moved-from value is replaced before the next element is fetched. As next writes to item
    // and not to the variable, the variable still holds the last element after the loop.
    item = AutoVariant();
    const Flow flow = execBlock(s->body, f);
    if (flow == Flow::ExitFor) break;
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Flow Engine::execDo(DoStmt *s, Frame &f) {
  // Whether the loop goes on. Errors resumed, a condition at the top that fails enters the body,
  // and one at the bottom goes on after Loop.
  auto goesOn = [&](bool atTop) {
    // Comparing with until serves both forms: While goes on when the condition is true, Until when
    // it is false. With "Do Until x = 3" and x at 3, true != true gives false and the loop ends. A
    // Null condition is false, so it ends While but not Until.
    if (!f.resumeNext) return condition(s->condition, f) != s->until;
    bool holds = atTop;
    headerRan(*this, f, [&] { holds = condition(s->condition, f) != s->until; });
    return holds;
  };
  for (;;) {
    // Asked on each turn, so that a loop with an empty body can be interrupted too.
    checkInterrupt();
    if (s->condition && s->atTop && !goesOn(true)) break;
    const Flow flow = execBlock(s->body, f);
    // While...Wend has no Exit of its own. An Exit Do inside it is passed on by the next line and
    // ends the Do loop around it.
    if (flow == Flow::ExitDo && !s->isWhileWend) break;
    if (flow != Flow::Normal) return flow;
    if (s->condition && !s->atTop && !goesOn(false)) break;
  }
  return Flow::Normal;
}

Flow Engine::execSelect(SelectStmt *s, Frame &f) {
  AutoVariant subject;
  // A subject that fails goes on with the first case's statements.
  if (!headerRan(*this, f, [&] { subject = eval(s->subject, f).scalar(); }))
    return execBlock(s->cases.empty() ? s->elseBody : s->cases.front().body, f);
  // The subject is evaluated once, above, which also resolved its name for this question. Tests
  // then run in written order, and those after the first match aren't evaluated.
  const bool subjectLiteral = isLiteral(s->subject);
  for (const SelectStmt::Case &c : s->cases) {
    for (const SelectStmt::Test &t : c.tests) {
      bool match = false;
      // A test that fails goes on with its case's statements.
      if (!headerRan(*this, f, [&] { match = caseMatches(t, subject, subjectLiteral, f); })) match = true;
      if (match) return execBlock(c.body, f);
    }
  }
  return execBlock(s->elseBody, f);
}

bool Engine::caseMatches(const SelectStmt::Test &t, const AutoVariant &subject, bool subjectLiteral, Frame &f) {
  const AutoVariant a = eval(t.a, f);
  switch (t.kind) {
    case SelectStmt::Test::Value: {
      const auto r = compare(subject, a, subjectLiteral, isLiteral(t.a));
      // compare may give no result, and that counts as no match, not as an error.
      return r && *r == 0;
    }
    case SelectStmt::Test::Range: {
      const AutoVariant b = eval(t.b, f);
      const auto lo = compare(subject, a, subjectLiteral, isLiteral(t.a));
      const auto hi = compare(subject, b, subjectLiteral, isLiteral(t.b));
      // Both ends belong to the range: "Case 1 To 5" matches 5, as lo is above 0 and hi is 0. A
      // reversed range such as "5 To 1" matches nothing.
      return lo && hi && *lo >= 0 && *hi <= 0;
    }
    case SelectStmt::Test::Compare: {
      const AutoVariant r = comparison(t.op, subject, a, subjectLiteral, isLiteral(t.a));
      // A result that isn't Boolean counts as no match.
      return r.type() == VarType::Boolean && r.boolValue();
    }
  }
  return false;
}

}  // namespace vbs
