// The JScript built-ins that the engine underneath has not, or has in another form, written in
// JavaScript: errors with JScript's number and description (new Error(number, description), and
// the engine's own errors given JScript's numbers), ScriptEngine and its versions, VBArray,
// CollectGarbage, getYear, Date.parse and new Date of JScript's date texts, split by a regular
// expression, toFixed rounding the number as written, the HTML methods of strings, and the source
// text of a script's functions. Every engine runs the small first part before the script: it puts
// each of these in place and keeps the engine's own forms; the larger second part, which does the
// work, is made in the engine the first time one of them is used, as most scripts use none.
#pragma once

namespace jscript {

// Evaluates to a function of (native, g); nothing is replaced until it is called. It captures the
// engine's Error, Date, toFixed and toString first, so the second part never meets the
// replacements. native must supply implementation, the text impl() compiles once, plus source and
// collect. forward(name) looks the name up in the object that text returns, so each name in
// members needs a key there: "x".bold() runs impl().bold with "x" as this. number and description
// are computed from the error's message when read; assigning one defines a property on that error,
// which hides the computed one.
inline constexpr const char *kDialectSource = R"JS((function (native, g) {
"use strict";
const OrigError = g.Error, errorProto = OrigError.prototype, OrigDate = g.Date, dateProto = OrigDate.prototype;
const origSplit = String.prototype.split, OrigFunction = Function;
const originals = { Error: OrigError, Date: OrigDate, toFixed: Number.prototype.toFixed,
                    toString: Function.prototype.toString };
let made = null;
function impl() {
  // The engine's own constructor: the runtime's text is not the script's and takes no turns.
  if (made === null) made = new OrigFunction("native", "originals", native.implementation)(native, originals);
  return made;
}
function define(o, name, value) {
  Object.defineProperty(o, name, { value: value, writable: true, configurable: true, enumerable: false });
}
// A member whose work the implementation does, with the same this and arguments.
function forward(name) { return function () { return impl()[name].apply(this, arguments); }; }

Object.defineProperty(errorProto, "number", {
  get: forward("errorNumber"), set: function (v) { define(this, "number", v); }, configurable: true });
Object.defineProperty(errorProto, "description", {
  get: forward("errorDescription"), set: function (v) { define(this, "description", v); }, configurable: true });
// new Error(), new Error(number), new Error(number, description); a text alone is the description.
function Error(number, description) { return impl().newError(new.target || Error, arguments); }
Error.prototype = errorProto;

function VBArray(array) {
  if (!new.target) return new VBArray(array);
  impl().initVBArray(this, array);
}

// new Date("...") reads the text as Date.parse does; every other form is the engine's own.
function Date(a) {
  if (!new.target) return OrigDate();
  return Reflect.construct(OrigDate, arguments.length === 1 && typeof a === "string" ? [impl().parse(a)] : arguments,
                           new.target);
}
Object.defineProperty(Date, "length", { value: 7 });
Date.prototype = dateProto;
define(Date, "UTC", OrigDate.UTC);
define(Date, "now", OrigDate.now);

// Only a regular expression makes split the language's own.
define(String.prototype, "split", function split(separator, limit) {
  if (!(separator instanceof RegExp) || this === null || this === undefined) return origSplit.call(this, separator, limit);
  return impl().split.call(this, separator, limit);
});
const members = [
  [g, "ScriptEngine", "ScriptEngineMajorVersion", "ScriptEngineMinorVersion", "ScriptEngineBuildVersion", "CollectGarbage"],
  [Date, "parse"], [dateProto, "getYear"], [Number.prototype, "toFixed"], [Function.prototype, "toString"],
  [VBArray.prototype, "dimensions", "lbound", "ubound", "getItem", "toArray"],
  [String.prototype, "anchor", "big", "blink", "bold", "fixed", "fontcolor", "fontsize", "italics", "link", "small",
   "strike", "sub", "sup"]];
for (let i = 0; i < members.length; ++i)
  for (let k = 1; k < members[i].length; ++k) define(members[i][0], members[i][k], forward(members[i][k]));
define(errorProto, "constructor", Error);
define(dateProto, "constructor", Date);
define(g, "Error", Error);
define(g, "Date", Date);
define(g, "VBArray", VBArray);

return { tagBounds: forward("tagBounds") };
}))JS";

// The body of a function of (native, originals).
inline constexpr const char *kDialectImplementation = R"JS("use strict";
const OrigError = originals.Error, OrigDate = originals.Date;
function define(o, name, value) {
  Object.defineProperty(o, name, { value: value, writable: true, configurable: true, enumerable: false });
}

// ---- errors -------------------------------------------------------------------------------------
// JScript's numbers are status codes of its facility: 5009 is 0x800A1391.
function status(n) { return n > 0 && n < 65536 ? (0x800A0000 | n) : n; }
function raised(n, text, kind) {
  const e = new (kind || OrigError)(text);
  define(e, "number", status(n));
  define(e, "description", text);
  return e;
}
// What the engine's message of a syntax error expects, as JScript numbers it.
const expected = { ";": [1004, "Expected ';'"], "(": [1005, "Expected '('"], ")": [1006, "Expected ')'"],
                   "]": [1007, "Expected ']'"], "{": [1008, "Expected '{'"], "}": [1009, "Expected '}'"],
                   "identifier": [1010, "Expected identifier"], "=": [1011, "Expected '='"],
                   ":": [1003, "Expected ':'"] };
// The JScript number and description of an error, from its kind and message: the engine's own
// messages get JScript's texts, any other message (a script's new TypeError("...")) stays.
function jscriptError(e) {
  const m = String(e.message);
  let r;
  switch (e.name) {
    case "ReferenceError":
      r = /^(.*) is not defined$/.exec(m);
      return r ? [5009, "'" + r[1] + "' is undefined"] : [5009, m];
    case "TypeError":
      // A variable that holds no function, then a member that is none, then any other value.
      if (/^Property '.*' of object \[null\] is not a function$/.test(m)) return [5002, "Function expected"];
      if (/^Property '.*' of object .* is not a function$/.test(m))
        return [438, "Object doesn't support this property or method"];
      if (/ is not a function$/.test(m)) return [5002, "Function expected"];
      if (/^Cannot (call method|read property|set property) .* of (undefined|null)$|could not be converted to an object/.test(m))
        return [5007, "Object expected"];
      if (/circular structure/i.test(m)) return [5034, "Circular reference in value argument not supported"];
      return [/function/.test(m) ? 5002 : 5007, m];
    case "RangeError":
      if (/call stack/i.test(m)) return [28, "Out of stack space"];
      if (/precision/i.test(m)) return [5027, "The precision is out of range"];
      if (/out of range/.test(m)) return [5029, "Array length must be a finite positive integer"];
      return [5029, m];
    case "URIError":
      return /encod/i.test(m) ? [5024, "The URI to be encoded contains an invalid character"]
                              : [5025, "The URI to be decoded is not a valid encoding"];
    case "SyntaxError":
      if (/regular expression/i.test(m)) return [5017, "Syntax error in regular expression"];
      r = /^Expected token `(.*)'$/.exec(m);
      if (r && expected[r[1]]) return expected[r[1]];
      return [1002, /^(Unexpected|Expected)/.test(m) ? "Syntax error" : m];
    case "EvalError":
      return [5022, m];
    default:
      return [0, m];
  }
}
function newError(kind, args) {
  let n = 0, text = "";
  if (args.length >= 2) {
    n = Number(args[0]);
    text = args[1] === undefined ? "" : String(args[1]);
  } else if (args.length === 1) {
    if (typeof args[0] === "number") n = args[0]; else text = String(args[0]);
  }
  const e = Reflect.construct(OrigError, [text], kind);
  define(e, "number", n);
  define(e, "description", text);
  return e;
}

// ---- VBArray ----------------------------------------------------------------------------------
// The arrays of the program's objects come as script arrays; one with several dimensions or
// another lower bound carries its bounds ([lower, count] per dimension) under this key.
const boundsKey = Symbol("bounds");
function tagBounds(array, bounds) { Object.defineProperty(array, boundsKey, { value: bounds }); return array; }
function initVBArray(target, array) {
  if (!Array.isArray(array)) throw raised(5013, "VBArray expected", TypeError);
  define(target, "_items", array.slice());
  define(target, "_bounds", array[boundsKey] || [[0, array.length]]);
}
function boundOf(a, dimension) {
  const d = dimension === undefined ? 1 : Number(dimension);
  if (!(d >= 1 && d <= a._bounds.length)) throw raised(9, "Subscript out of range", RangeError);
  return a._bounds[d - 1];
}
const vbArray = {
  dimensions: function dimensions() { return this._bounds.length; },
  lbound: function lbound(dimension) { return boundOf(this, dimension)[0]; },
  ubound: function ubound(dimension) { const b = boundOf(this, dimension); return b[0] + b[1] - 1; },
  // The first index varies fastest, as the elements lie in the array.
  getItem: function getItem() {
    if (arguments.length !== this._bounds.length) throw raised(9, "Subscript out of range", RangeError);
    let offset = 0, stride = 1;
    for (let d = 0; d < this._bounds.length; ++d) {
      const i = Number(arguments[d]) - this._bounds[d][0];
      if (!(i >= 0 && i < this._bounds[d][1])) throw raised(9, "Subscript out of range", RangeError);
      offset += Math.floor(i) * stride;
      stride *= this._bounds[d][1];
    }
    return this._items[offset];
  },
  toArray: function toArray() { return this._items.slice(); }
};

// ---- dates ------------------------------------------------------------------------------------
const months = ["january", "february", "march", "april", "may", "june", "july", "august", "september",
                "october", "november", "december"];
const weekdays = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"];
const zones = { est: -300, edt: -240, cst: -360, cdt: -300, mst: -420, mdt: -360, pst: -480, pdt: -420 };
// The last name that a word of two letters or more begins ("Ju" is July).
function named(list, word) {
  let found = -1;
  if (word.length >= 2) list.forEach(function (name, i) { if (name.startsWith(word)) found = i; });
  return found;
}
function parseJScriptDate(text) {
  const s = String(text).toLowerCase();
  let year, month, day, hour, minute, second, pm, offset, i = 0, afterZone = false;
  const n = s.length;
  const digitsAt = function () { let j = i; while (j < n && s[j] >= "0" && s[j] <= "9") ++j; const v = s.slice(i, j); i = j; return v; };
  const setYear = function (v, digits) { if (year !== undefined) return false; year = digits <= 2 ? 1900 + v : v; return true; };
  while (i < n) {
    const c = s[i];
    if (c === " " || c === "," || c === "\t") { ++i; continue; }
    if (c === "(") {
      let depth = 0;
      for (; i < n; ++i) { if (s[i] === "(") ++depth; else if (s[i] === ")" && --depth === 0) { ++i; break; } }
      continue;
    }
    if (c >= "a" && c <= "z") {
      let j = i; while (j < n && ((s[j] >= "a" && s[j] <= "z") || s[j] === ".")) ++j;
      const word = s.slice(i, j).replace(/\./g, ""); i = j;
      if (word === "am" || word === "a") { if (pm !== undefined) return NaN; pm = false; continue; }
      if (word === "pm" || word === "p") { if (pm !== undefined) return NaN; pm = true; continue; }
      if (word === "utc" || word === "gmt" || word === "ut" || word === "z") { offset = offset || 0; afterZone = true; continue; }
      if (zones[word] !== undefined) { offset = zones[word]; afterZone = true; continue; }
      const m = named(months, word);
      if (m >= 0) { if (month !== undefined) return NaN; month = m; continue; }
      if (named(weekdays, word) >= 0) continue;  // a wrong weekday is no error
      return NaN;
    }
    if ((c === "+" || c === "-") && (afterZone || hour !== undefined) && i + 1 < n && s[i + 1] >= "0" && s[i + 1] <= "9") {
      ++i;
      const d = digitsAt();
      let minutes;
      if (s[i] === ":") { ++i; minutes = Number(d) * 60 + Number(digitsAt()); }
      else minutes = d.length <= 2 ? Number(d) * 60 : Math.floor(Number(d) / 100) * 60 + Number(d) % 100;
      offset = (offset || 0) + (c === "-" ? -minutes : minutes);
      afterZone = false;
      continue;
    }
    if (c >= "0" && c <= "9") {
      const d = digitsAt(), v = Number(d);
      if (s[i] === ":") {
        if (hour !== undefined) return NaN;
        hour = v; ++i; minute = Number(digitsAt() || 0);
        if (s[i] === ":") { ++i; second = Number(digitsAt() || 0); }
        if (s[i] === ".") { ++i; digitsAt(); }
        continue;
      }
      if ((s[i] === "/" || s[i] === "-") && i + 1 < n && s[i + 1] >= "0" && s[i + 1] <= "9") {
        if (month !== undefined || day !== undefined) return NaN;
        const sep = s[i];
        month = v - 1; ++i; day = Number(digitsAt());
        if (s[i] === sep && i + 1 < n && s[i + 1] >= "0" && s[i + 1] <= "9") {
          ++i; const y = digitsAt();
          if (!setYear(Number(y), y.length)) return NaN;
        }
        continue;
      }
      if (d.length <= 2 && v <= 31 && day === undefined && (month !== undefined || year !== undefined || v < 70)) { day = v; continue; }
      if (!setYear(v, d.length)) return NaN;
      continue;
    }
    return NaN;
  }
  if (year === undefined || month === undefined || !(month >= 0 && month <= 11)) return NaN;
  if (day === undefined) day = 1;
  hour = hour || 0; minute = minute || 0; second = second || 0;
  if (pm !== undefined) {
    if (hour > 12) return NaN;
    if (pm && hour < 12) hour += 12;
    if (!pm && hour === 12) hour = 0;
  }
  if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return NaN;
  if (offset !== undefined) return OrigDate.UTC(year, month, day, hour, minute, second) - offset * 60000;
  const local = new OrigDate(2000, month, day, hour, minute, second);
  local.setFullYear(year);
  return local.getTime();
}
function parseDate(text) {
  const t = parseJScriptDate(text);
  return t === t ? t : OrigDate.parse(text);
}

// ---- strings and numbers ----------------------------------------------------------------------
// Split by a regular expression: the pieces between its matches, without the empty ones and
// without the captured groups.
function split(separator, limit) {
  const s = String(this), most = limit === undefined ? 0xFFFFFFFF : limit >>> 0, out = [];
  const re = new RegExp(separator.source, "g" + (separator.ignoreCase ? "i" : "") + (separator.multiline ? "m" : ""));
  let p = 0, m;
  while (out.length < most && (m = re.exec(s)) !== null) {
    const at = m.index, end = at + m[0].length;
    if (at >= s.length) break;
    if (end === at) {
      re.lastIndex = at + 1;
      if (at === p) continue;
    }
    if (at > p) out.push(s.slice(p, at));
    p = end;
  }
  if (out.length < most && p < s.length) out.push(s.slice(p));
  return out;
}

// toFixed rounds the number as it is written: 0.95 to one place is 1.0.
const numberValue = Number.prototype.valueOf;
function toFixed(fractionDigits) {
  const x = numberValue.call(this);
  const f = fractionDigits === undefined ? 0 : Math.trunc(Number(fractionDigits)) || 0;
  if (f < 0 || f > 20) throw raised(5026, "The number of fractional digits is out of range", RangeError);
  if (!isFinite(x) || Math.abs(x) >= 1e21) return originals.toFixed.call(x, f);
  const e = Math.abs(x).toExponential(), at = e.indexOf("e");
  const digits = e.slice(0, at).replace(".", ""), keep = Number(e.slice(at + 1)) + 1 + f;
  let whole = "";
  if (keep >= 0) {
    const padded = digits.padEnd(keep + 1, "0");
    whole = padded.slice(0, keep);
    if (padded.charCodeAt(keep) >= 53) {  // "5" and above round up
      let k = whole.length - 1;
      while (k >= 0 && whole[k] === "9") --k;
      whole = (k < 0 ? "1" : whole.slice(0, k) + String.fromCharCode(whole.charCodeAt(k) + 1)) + "0".repeat(whole.length - 1 - k);
    }
  }
  whole = whole.padStart(f + 1, "0");
  const text = f > 0 ? whole.slice(0, whole.length - f) + "." + whole.slice(whole.length - f) : whole;
  return (x < 0 ? "-" : "") + text;
}

const members = {
  errorNumber: function () { return status(jscriptError(this)[0]); },
  errorDescription: function () { return jscriptError(this)[1]; },
  newError: newError, initVBArray: initVBArray, tagBounds: tagBounds, parse: parseDate, split: split, toFixed: toFixed,
  getYear: function getYear() {
    // From 2000 on, and before 1900, the full year.
    const y = this.getFullYear();
    return y >= 1900 && y < 2000 ? y - 1900 : y;
  },
  // A script's function gives its source text, as the script wrote it.
  toString: function toString() {
    const text = native.source(this);
    return typeof text === "string" ? text : originals.toString.call(this);
  },
  ScriptEngine: function () { return "JScript"; },
  ScriptEngineMajorVersion: function () { return 5; },
  ScriptEngineMinorVersion: function () { return 8; },
  ScriptEngineBuildVersion: function () { return 16384; },
  CollectGarbage: function () { native.collect(); }
};
Object.assign(members, vbArray);
// The HTML methods: "x".bold() is "<B>x</B>".
[["anchor", "A", "NAME"], ["big", "BIG"], ["blink", "BLINK"], ["bold", "B"], ["fixed", "TT"],
 ["fontcolor", "FONT", "COLOR"], ["fontsize", "FONT", "SIZE"], ["italics", "I"], ["link", "A", "HREF"],
 ["small", "SMALL"], ["strike", "STRIKE"], ["sub", "SUB"], ["sup", "SUP"]].forEach(function (m) {
  const tag = m[1], attribute = m[2];
  members[m[0]] = attribute
    ? function (value) {
        return "<" + tag + " " + attribute + "=\"" + String(value).replace(/"/g, "&quot;") + "\">" + String(this) + "</" + tag + ">";
      }
    : function () { return "<" + tag + ">" + String(this) + "</" + tag + ">"; };
});
return members;
)JS";

}  // namespace jscript
