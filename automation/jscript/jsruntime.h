// The JavaScript side of the JScript engine: wrappers for the program's objects (accessors on a
// prototype per member table for names as declared, a trap at the end of the prototype chain for
// names in any other case), their default member as the value of the object, enumeration
// (Enumerator and for...of), ActiveXObject for the program's own objects, and the call of a
// routine that keeps a thrown error.
#pragma once

namespace jscript {

// The file name the runtime's own code runs under, so that errors point past it into the script.
inline constexpr const char *kRuntimeFile = "quirvel:jscript-runtime";
// The property of a wrapper that holds its handle to the object.
inline constexpr const char *kHandleKey = "__qvh";

inline constexpr const char *kRuntimeSource = R"JS((function (bridge, g) {
"use strict";
const HK = "__qvh";
// The bridge's methods taken once: looking one up on the bridge costs more than calling it.
const bGet = bridge.get, bPut = bridge.put, bCall = bridge.call, bCall1 = bridge.call1;

// Names the prototypes do not hold, in any case, for wrappers only.
const fallback = new Proxy({}, {
  get(target, name, receiver) {
    if (typeof name !== "string" || name === HK) return undefined;
    const h = receiver[HK];
    if (h === undefined) return undefined;
    const m = bridge.lookup(h, name);
    if (m[1] === 1) return function () { return bridge.call(h, m[0], arguments); };
    if (m[1] === 2) return bridge.get(h, m[0]);
    const r = bridge.getAny(h, m[0]);
    if (r[0]) return r[1];
    return function () { return bridge.call(h, m[0], arguments); };
  },
  set(target, name, value, receiver) {
    if (typeof name !== "string") return false;
    const h = receiver[HK];
    if (h === undefined) return false;
    bridge.put(h, bridge.lookup(h, name)[0], value);
    return true;
  },
  defineProperty() { return false; }
});

const base = Object.create(fallback);
Object.defineProperties(base, {
  valueOf: { value: function () { const v = bridge.value(this[HK]); return v[0] ? v[1] : this; } },
  toString: { value: function () {
    const v = bridge.value(this[HK]);
    return v[0] ? String(v[1]) : "[object " + bridge.typeName(this[HK]) + "]";
  } }
});
Object.defineProperty(base, Symbol.iterator, { value: function () {
  const e = bridge.enumerate(this[HK]);
  return { next: function () { const n = bridge.next(e); return n[0] ? { value: n[1], done: false } : { value: undefined, done: true }; } };
} });

function makeProto(list) {
  const p = Object.create(base);
  for (let i = 0; i < list.length; ++i) {
    const name = list[i][0], id = list[i][1], kind = list[i][2];
    if (Object.prototype.hasOwnProperty.call(p, name)) continue;
    if (kind === 1) {
      Object.defineProperty(p, name, { value: function (a) {
        return arguments.length === 1 ? bCall1(this[HK], id, a) : bCall(this[HK], id, arguments);
      } });
    } else {
      Object.defineProperty(p, name, {
        get: function () { return bGet(this[HK], id); },
        set: function (v) { bPut(this[HK], id, v); }
      });
    }
  }
  return p;
}

function wrap(proto, handle) {
  const w = Object.create(proto);
  Object.defineProperty(w, HK, { value: handle });
  return w;
}

// The members of an object as global names (a named item whose members are global).
function globalMembers(item, list) {

  for (let i = 0; i < list.length; ++i) {
    const name = list[i][0], kind = list[i][2];
    if (Object.prototype.hasOwnProperty.call(g, name)) continue;
    if (kind === 1) {
      Object.defineProperty(g, name, { value: function () { return item[name].apply(item, arguments); },
                                       configurable: true });
    } else {
      Object.defineProperty(g, name, { get: function () { return item[name]; },
                                       set: function (v) { item[name] = v; }, configurable: true });
    }
  }
}

function Enumerator(collection) {
  if (!(this instanceof Enumerator)) return new Enumerator(collection);
  Object.defineProperty(this, "_c", { value: collection });
  this.moveFirst();
}
Enumerator.prototype.moveFirst = function () {
  const c = this._c;
  this._a = null; this._e = null; this._i = 0;
  if (c === undefined || c === null) { this._done = true; this._cur = undefined; return; }
  if (Array.isArray(c)) { this._a = c; this._done = c.length === 0; this._cur = c[0]; return; }
  const h = typeof c === "object" ? c[HK] : undefined;
  if (h === undefined) bridge.fail(451);
  this._e = bridge.enumerate(h);
  this._step();
};
Enumerator.prototype._step = function () {
  const n = bridge.next(this._e);
  this._done = !n[0];
  this._cur = n[0] ? n[1] : undefined;
};
Enumerator.prototype.atEnd = function () { return this._done; };
Enumerator.prototype.item = function () { return this._done ? undefined : this._cur; };
Enumerator.prototype.moveNext = function () {
  if (this._done) return;
  if (this._a) {
    this._i++;
    this._done = this._i >= this._a.length;
    this._cur = this._done ? undefined : this._a[this._i];
  } else {
    this._step();
  }
};
for (const k of ["moveFirst", "_step", "atEnd", "item", "moveNext"])
  Object.defineProperty(Enumerator.prototype, k, { enumerable: false });

function ActiveXObject(progId) { return bridge.create(progId); }

Object.defineProperty(g, "Enumerator", { value: Enumerator, writable: true, configurable: true });
Object.defineProperty(g, "ActiveXObject", { value: ActiveXObject, writable: true, configurable: true });

function findRoutine(name) {

  if (typeof g[name] === "function") return name;
  const lower = name.toLowerCase();
  for (const k of Object.getOwnPropertyNames(g))
    if (k.toLowerCase() === lower && typeof g[k] === "function") return k;
  return "";
}

// A routine call goes through evaluate, which reports the place of anything thrown.
let pendingCall = null;
function setCall(name, args) { pendingCall = [name, args]; }
Object.defineProperty(g, "__qvInvoke", { value: function () {
  const c = pendingCall;
  pendingCall = null;
  return g[c[0]].apply(null, c[1]);
} });

return { makeProto: makeProto, wrap: wrap, globalMembers: globalMembers, findRoutine: findRoutine,
         setCall: setCall };
}))JS";

}  // namespace jscript
