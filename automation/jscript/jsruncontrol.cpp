// The guards on the JScript engine's built-in functions.
#include "automation/jscript/jsruncontrol.h"

#include <QtQml/QJSEngine>

namespace jscript {

namespace {

// The guards, in the script's language: a guarded function checks the length it is to work on
// and calls the engine's own. The error is JScript's "Out of memory" (800A0007).
const char *const kGuards = R"JS((function (g, maxItems, maxChars) {
"use strict";
const outOfMemory = function (what) {
  const e = new RangeError("Out of memory: " + what + " than a script may work on at once");
  e.number = -2146828281;
  e.description = "Out of memory";
  throw e;
};
const lengthOf = function (o) {
  if (o === null || o === undefined) return 0;
  const n = Number(o.length);
  return n > 0 ? Math.floor(n) : 0;
};
const guard = function (owner, name, tooMuch) {
  const native = owner[name];
  if (typeof native !== "function") return;
  const guarded = { [name]: function (...args) {
    if (tooMuch(this, args)) outOfMemory(name === "from" ? "more items" : "a longer result");
    return native.apply(this, args);
  } }[name];
  Object.defineProperty(owner, name, { value: guarded, writable: true, configurable: true, enumerable: false });
};
const items = function (self) { return lengthOf(self) > maxItems; };
for (const name of ["concat", "copyWithin", "every", "fill", "filter", "find", "findIndex", "findLast", "findLastIndex",
                    "flat", "flatMap", "forEach", "includes", "indexOf", "join", "lastIndexOf", "map", "reduce",
                    "reduceRight", "reverse", "slice", "some", "sort", "splice", "toLocaleString", "toString",
                    "unshift"])
  guard(g.Array.prototype, name, items);
guard(g.Array, "from", function (self, args) { return lengthOf(args[0]) > maxItems; });
const chars = function (self) { return self === null || self === undefined ? 0 : String(self).length; };
guard(g.String.prototype, "repeat", function (self, args) { return chars(self) * Math.max(0, Number(args[0]) || 0) > maxChars; });
guard(g.String.prototype, "padStart", function (self, args) { return Number(args[0]) > maxChars; });
guard(g.String.prototype, "padEnd", function (self, args) { return Number(args[0]) > maxChars; });
// Each element written passes a function of the script's language, where the engine can be
// stopped; an array too long is refused at once.
const stringify = g.JSON.stringify;
const passOn = function (k, v) {
  if (Array.isArray(v) && v.length > maxItems) outOfMemory("a longer result");
  return v;
};
Object.defineProperty(g.JSON, "stringify", { value: function stringify_(value, replacer, space) {
  if (typeof replacer === "function")
    return stringify(value, function (k, v) { return passOn(k, replacer.call(this, k, v)); }, space);
  if (Array.isArray(replacer)) return stringify(value, replacer, space);
  return stringify(value, passOn, space);
}, writable: true, configurable: true, enumerable: false });
return true;
}))JS";

// Function constructors that make the function of the text as prepared: what scripts see of them
// (instanceof, prototype, length, name, toString, the constructor of every function) stays as it
// was. The arguments are read as the engine reads them, each as text in turn.
const char *const kFunctionGuards = R"JS((function (g, prepare) {
"use strict";
const guard = function (native, kind) {
  const name = native.name;
  const guarded = { [name]: function (body) {
    const n = arguments.length, parameters = [];
    for (let k = 0; k < n - 1; ++k) parameters.push(`${arguments[k]}`);
    const text = n > 0 ? `${arguments[n - 1]}` : "";
    return Reflect.construct(native, prepare(kind, parameters.join(", "), text), new.target || native);
  } }[name];
  Object.defineProperty(guarded, "prototype", { value: native.prototype, writable: false, enumerable: false, configurable: false });
  Object.setPrototypeOf(guarded, Object.getPrototypeOf(native));
  const constructor = Object.getOwnPropertyDescriptor(native.prototype, "constructor");
  constructor.value = guarded;
  Object.defineProperty(native.prototype, "constructor", constructor);
  return guarded;
};
const plain = guard(g.Function, 0);
const global = Object.getOwnPropertyDescriptor(g, "Function");
global.value = plain;
Object.defineProperty(g, "Function", global);
guard(Object.getPrototypeOf(function* () {}).constructor, 1);
return true;
}))JS";

}  // namespace

// The script text receives the global object as g and the callback as prepare, which is called as
// prepare(kind, parameters, body) whenever a script builds a function from text. Kind is 0 for
// Function and 1 for the generator constructor, which has no global name and is reached through a
// generator's prototype. Function("a", "b", "return a") arrives as (0, "a, b", "return a"), and a
// call without arguments as (0, "", ""). What prepare returns is used as the argument list of the
// native constructor, so it must be an array-like object. Install once per engine: a second pass
// would wrap the wrapper and prepare each text twice.
bool InstallFunctionGuards(QJSEngine &engine, const QJSValue &prepare) {
  // Evaluating the parenthesised text only yields the installer function; nothing in the engine
  // changes until it is called below.
  QJSValue install = engine.evaluate(QString::fromUtf8(kFunctionGuards), QStringLiteral("quirvel:jscript-guards"));
  // Text that fails to evaluate gives an error value, which is not callable, so the call is
  // skipped and the result is false. Otherwise toBool reads the true that the installer returns at
  // its end.
  return install.isCallable() && install.call({engine.globalObject(), prepare}).toBool();
}

// Each wrapper captures the native function present at installation, so this has to run before any
// script can replace those built-ins. A name the engine lacks is passed over without failing. The
// limits are inclusive: an array of exactly maxItems passes and one item more throws. For repeat
// the product counts, so 1000 characters repeated 5 times are compared as 5000 with maxChars
// before anything is built.
bool InstallBuiltinGuards(QJSEngine &engine) {
  QJSValue install = engine.evaluate(QString::fromUtf8(kGuards), QStringLiteral("quirvel:jscript-guards"));
  // The arguments bind by position to g, maxItems and maxChars, so the item limit must come before
  // the character limit.
  return install.isCallable() && install.call({engine.globalObject(), kMaxBuiltinItems, kMaxBuiltinChars}).toBool();
}

}  // namespace jscript
