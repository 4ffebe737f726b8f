// Loops of every form and function bodies with directives, where the host's turns go.
function strictOne() {
  "use strict"
  'another directive';
  for (const k in { a: 1 }) if (k) continue; else break;
  for (const v of [1, 2]) v;010
  do n++; while (n < 3);
  for (let i = 0, f = function () { return `${i}`; }; i < 2; ++i) {}
  for (;;) { break; }
  return "text".length;
}
function onlyADirective() { "use strict" }
class Mixed extends (Object) { constructor() { super(); } *gen() { while (true) yield 1; } }
var arrow = (x) => { for (const y of x) y; }, gen = function* (x) { for (const y of x) yield y; };
var concise = n => n <= 0 ? 0 : concise(n - 1), pair = (a, [b] = [1],) => a + b, rest = (...r) => r, none = () => ({});
