// Templates with substitutions, regular expressions after words and operators, arrows and classes.
const re = /[/\]]+/g, half = 10 / 2 / 1;
let text = `a ${ { b: `c ${1 + 2}` }.b } d`;
class Shape { area() { return 0; } get name() { return "shape"; } }
const add = (a, b) => { lab: { break lab; } return a + b; };
if (re.test("/")) text += typeof /x/;
var o = { m() { while (true) { break; } }, n: function () {} }
o.m()
