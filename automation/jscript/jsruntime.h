// The JavaScript side of the JScript engine: wrappers for the program's objects (accessors on a
// prototype per member table for names as declared, a trap at the end of the prototype chain for
// names in any other case), their default member as the value of the object, enumeration
// (Enumerator and for...of), ActiveXObject for the program's own objects, and the call of a
// routine that keeps a thrown error.
#pragma once

namespace jscript {

// The file name the runtime's own code runs under, so that errors point past it into the script.
inline constexpr const char *kRuntimeFile = "quirvel:jscript-runtime";

inline constexpr const char *kRuntimeSource = R"JS((function (bridge, native, g) {
"use strict";
// Reading, writing and calling a member by its number; the prototypes hold a native function per
// member, which gets the arguments as they came: the object tells a left-out argument from one
// given as undefined, and too many from enough.
const nGet = native.get, nPut = native.put, nCall = native.call;

// Names the prototypes do not hold, in any case, for wrappers only.
const fallback = new Proxy({}, {
  get(target, name, receiver) {
    if (typeof name !== "string") return undefined;
    const h = receiver;
    const m = bridge.lookup(h, name);
    if (m === null) return undefined;
    if (m[1] === 1) return function () { return nCall(h, m[0], arguments); };
    if (m[1] === 2) return nGet(h, m[0]);
    const r = bridge.getAny(h, m[0]);
    if (r[0]) return r[1];
    return function () { return nCall(h, m[0], arguments); };
  },
  set(target, name, value, receiver) {
    if (typeof name !== "string") return false;
    const m = bridge.lookup(receiver, name);
    if (m === null) return false;
    nPut(receiver, m[0], value);
    return true;
  },
  defineProperty() { return false; }
});

const base = Object.create(fallback);
Object.defineProperties(base, {
  valueOf: { value: function () { const v = bridge.value(this); return v[0] ? v[1] : this; } },
  toString: { value: function () {
    const v = bridge.value(this);
    return v[0] ? String(v[1]) : "[object " + bridge.typeName(this) + "]";
  } }
});
Object.defineProperty(base, Symbol.iterator, { value: function () {
  const e = bridge.enumerate(this);
  return { next: function () { const n = bridge.next(e); return n !== e ? { value: n, done: false } : { value: undefined, done: true }; } };
} });

function makeProto(list) {
  const p = Object.create(base);
  for (let i = 0; i < list.length; ++i) {
    const name = list[i][0], kind = list[i][2];
    if (Object.prototype.hasOwnProperty.call(p, name)) continue;
    if (kind === 1) Object.defineProperty(p, name, { value: list[i][3] });
    else Object.defineProperty(p, name, { get: list[i][3], set: list[i][4] });
  }
  return p;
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
  this._e = bridge.enumerate(c);
  this._step();
};
Enumerator.prototype._step = function () {
  const n = bridge.next(this._e);
  this._done = n === this._e;
  this._cur = this._done ? undefined : n;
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

return { makeProto: makeProto, globalMembers: globalMembers, findRoutine: findRoutine,
         setCall: setCall };
}))JS";

}  // namespace jscript
