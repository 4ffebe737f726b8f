// Scripts as users write them, in the dialects of VBScript and JScript that real scripts use, each
// with the value its Main gives ("TypeName:text", as scripttest::show writes it) or the error that
// stops it ("error N line L: description"). The engines' tests run these tables on a bare engine;
// the Run script window's tests run them as the window runs a script, Main's value going to the
// trace. A row stands for one thing the language does; its name says which.
#pragma once

#include <QtCore/QString>

namespace dialect {

// Pairs a script with the one line of text that its run must give, so a single string comparison
// checks value, type and error alike. A runner decodes the script, adds it to an engine, runs the
// top-level code, calls Main and formats what came back; a script that fails on the way is
// formatted as its error instead. The rows of both tables define a Main without parameters, which
// lets one runner serve them. The members point at string literals, so a row can be copied into a
// test parameter without anyone owning the text.
struct Case {
  // Names the one thing under test and reaches the reader of a failed test, not the engine. The
  // JScript suite streams it after its comparison, and that suite's tests are otherwise known by
  // their index in the table, so this text is what tells a failed row from its neighbours. It
  // holds spaces, quotes and punctuation, which googletest does not take in a test's name, so a
  // runner that wants names from it has to convert it first.
  const char *what;
  const char *script;
  const char *expected;
};

// The part of an expected value that the trace shows: the text after the type's name.
inline QString tracedText(const char *expected) {
  // Decoded before the search, so that the index found below counts the same units that mid
  // counts.
  const QString e = QString::fromUtf8(expected);
  return e.mid(e.indexOf(u':') + 1);
}

// Inline, so that test sources including the header share one table. The rows on resumed errors
// rely on an Empty variable dividing as zero. In the loop row n starts Empty: 1 / n fails, the
// body is entered with error 11 and sets n to 1, then 1 / 1 and 1 / 2 pass and n = 3 leaves the
// loop, giving d11d0d0. Err.Clear matters there, as an old number would be appended again. The two
// DateAdd rows sit on both sides of a limit: 253402300799 seconds reach the last second of 9999,
// one more is error 5.
inline const Case kVbScript[] = {
    // Keywords as names of members.
    {"keywords name members after a dot: Next, Set, Property, End, Class and Rem", R"S(
Class Node
  Public Value, [Next], [Set], [Property], [End], [Class], [Rem]
End Class
Function Main()
  Dim a, p, s
  Set a = New Node : a.Value = 1
  Set a.Next = New Node : a.Next.Value = 2
  Set a.Next.Next = Nothing
  Set p = a
  Do While Not p Is Nothing
    s = s & p.Value
    Set p = p.Next
  Loop
  a.Set = "s" : a.Property = "p" : a.End = "e" : a.Class = "c" : a.Rem = "r"
  With a
    s = s & .Set & .Property & .End & .Class & .Rem
  End With
  Main = s
End Function)S", "String:12specr"},
    // Procedures where real scripts put them.
    {"End Sub, End Function, End Property and End Class after statements on their line", R"S(
Dim x, y
Sub F : x = 1 : End Sub
Sub G : If x = 1 Then y = 2 Else y = 3 : End Sub
Function H : H = 4 : If True Then H = H + 1 : End Function
Class C : Public V : Public Property Get P : P = V * 2 : End Property : End Class
Function Main()
  F : G
  Dim c : Set c = New C : c.V = 3
  Main = x & y & H & c.P
End Function)S", "String:1256"},
    {"procedures and classes inside If blocks, loops and With exist before the code runs", R"S(
Dim x
If False Then
  Function G()
    G = 5
  End Function
Else
  Class K
    Public V
  End Class
End If
Do While False
  Sub H : x = 3 : End Sub
Loop
With New K
  Private Sub J : x = x & "j" : End Sub
End With
Function Main() : H : J : Dim k : Set k = New K : Main = G & x & TypeName(k) : End Function)S", "String:53jK"},
    // Numbers and operators.
    {"exponents past the Double range, typed hexadecimal literals", R"S(
Function Main()
  Main = TypeName(1e-94938484) & (1e-94938484) & " " & 17.9e307 & " " & TypeName(&h10&) & TypeName(&h10) & (&h10& + &hFFFF)
End Function)S", "String:Double0 1.79E+308 LongInteger15"},
    {"a literal past the Double range is Overflow", "Function Main()\n  Main = 1e309\nEnd Function",
     "error 6 line 2: Overflow"},
    {"& before a name concatenates, => and =< compare, a sign binds tighter than ^", R"S(
Function Main()
  Dim hi : hi = "there"
  Main = "x" &hi & " " & (2 => 2) & (1 =< 0) & " " & (-3^2) & " " & (2 ^ -1) & " " & -2 ^ 3
End Function)S", "String:xthere TrueFalse 9 0.5 -8"},
    // On Error Resume Next in the headers of compound statements.
    {"On Error Resume Next: a failing If condition, Select Case subject or Case test enters its body", R"S(
Function Main()
  On Error Resume Next
  Dim s, z
  If 1 / z > 0 Then s = s & "if" & Err.Number Else s = s & "else"
  Err.Clear
  Select Case 1 / z
    Case 1
      s = s & " first" & Err.Number
    Case Else
      s = s & " else"
  End Select
  Err.Clear
  Select Case 2
    Case 1 / z
      s = s & " case" & Err.Number
    Case 2
      s = s & " two"
  End Select
  Main = s
End Function)S", "String:if11 first11 case11"},
    {"On Error Resume Next: a failing loop condition at the top enters the body, at the bottom ends the loop", R"S(
Function Main()
  On Error Resume Next
  Dim s, n, k, i, v
  Do While 1 / n > 0
    s = s & "d" & Err.Number
    Err.Clear
    n = n + 1
    If n > 2 Then Exit Do
  Loop
  Do
    k = k + 1
  Loop While 1 / 0 = 1
  s = s & " k" & k
  For i = 1 To 1 / 0
    s = s & " f" & Err.Number
  Next
  Err.Clear
  For Each v In 5
    s = s & " e" & Err.Number
  Next
  Main = s
End Function)S", "String:d11d0d0 k1 f11 e451"},
    // With.
    {"With on a value that is no object is Object required", "Function Main()\n  With 5\n    Main = 1\n  End With\nEnd Function",
     "error 424 line 2: Object required"},
    {"With on a value that is no object, errors resumed, runs its body", R"S(
Function Main()
  On Error Resume Next
  With "text"
    Main = "body " & Err.Number
  End With
End Function)S", "String:body 424"},
    // Built-in objects and functions.
    {"CreateObject(\"VBScript.RegExp\") makes a regular expression", R"S(
Function Main()
  Dim re : Set re = CreateObject("VBScript.RegExp")
  re.Pattern = "(\d+)-(\d+)" : re.Global = True
  Main = TypeName(re) & " " & re.Replace("1-2 3-4", "$2-$1")
End Function)S", "String:IRegExp2 2-1 4-3"},
    {"DateAdd counts seconds past 1e9, Unix times, over the whole date range", R"S(
Function Main()
  Main = DateAdd("s", 1700000000, #1/1/1970#) & " | " & DateAdd("s", 253402300799, "01/01/1970 00:00:00") & " | " & DateAdd("s", -2208988800, #1/1/1970#)
End Function)S", "String:11/14/2023 10:13:20 PM | 12/31/9999 11:59:59 PM | 1/1/1900"},
    {"DateAdd past the last date is an invalid argument", "Function Main()\n  Main = DateAdd(\"s\", 253402300800, #1/1/1970#)\nEnd Function",
     "error 5 line 2: Invalid procedure call or argument"},
    {"errors raised with a status code take the language's number", R"S(
Function Main()
  On Error Resume Next
  Dim s
  Err.Raise &H80004001 : s = s & Err.Number & " " & Err.Description & "; " : Err.Clear
  Err.Raise &H8002000B : s = s & Err.Number & "; " : Err.Clear
  Err.Raise &H800A01B6 : s = s & Err.Number & "; " : Err.Clear
  Err.Raise vbObjectError + 1 : s = s & Hex(Err.Number)
  Main = s
End Function)S", "String:445 Object doesn't support this action; 9; 438; 80040001"},
    {"an uncaught status code stops the script with the language's number", "Function Main()\n  Err.Raise &H8002000B\nEnd Function",
     "error 9 line 2: Subscript out of range"},
    {"vb constants are Integer, colours and vbObjectError Long", R"S(
Function Main()
  Main = VarType(vbSunday) & VarType(vbYes) & VarType(vbTextCompare) & VarType(vbString) & " " & VarType(vbRed) & VarType(vbObjectError) & VarType(vbMsgBoxSetForeground)
End Function)S", "String:2222 333"},
    {"CByte(True), two-digit years of DateSerial, InStrRev of empty texts", R"S(
Function Main()
  Main = CByte(True) & " " & CByte(False) & " " & DateSerial(0, 2, 1) & " " & DateSerial(29, 1, 1) & " " & DateSerial(30, 1, 1) & " " & InStrRev("", "", 3) & InStrRev("abc", "", 2) & InStrRev("abc", "", 5)
End Function)S", "String:255 0 2/1/2000 1/1/2029 1/1/1930 020"},
    {"Mid converts its arguments before it checks them", "Function Main()\n  Main = Mid(\"test\", 0, Null)\nEnd Function",
     "error 94 line 2: Invalid use of Null"},
    {"built-in functions called as statements", R"S(
Function Main()
  Call CInt(1)
  Call Len("x")
  CStr 5
  Main = "called"
End Function)S", "String:called"},
    {"Rnd gives the language's sequence and repeats it for a seed", R"S(
Function Main()
  Dim a, b, c, d, e
  a = Rnd(0) : b = Rnd : c = Rnd : d = Rnd(-1)
  Rnd -1 : Randomize 42 : e = Rnd
  Rnd -1 : Randomize 42
  Main = a & " " & b & " " & c & " " & d & " " & (e = Rnd) & " " & (Rnd(0) = Rnd(0))
End Function)S", "String:0.01953125 0.7055475 0.533424 0.224007 True True"},
};

inline const Case kJScript[] = {
    // Numbers and strings.
    {"numbers with a leading zero and the octal escapes of strings", R"S(
function Main() {
  var d = new Date(2023, 08, 01);
  return [08, 09, 080, 010, 0777, 09.5, 010.toString(), "\01".charCodeAt(0), "\052", "\8\9", "\0".length, d.getMonth(), d.getDate()].join(",");
}
)S", "String:8,9,80,8,511,9.5,8,1,*,89,1,8,1"},
    {"errors keep the script's lines where numbers were rewritten", "function Main() {\n  var a = 010;\n  return undefinedName;\n}\n",
     "error 5009 line 3: 'undefinedName' is undefined"},
    // Errors.
    {"errors carry number and description: new Error(number, description) and the engine's errors", R"S(
function Main() {
  var r = [];
  var e = new Error(42, "msg"); r.push(e.number, e.description, e.message, e instanceof Error);
  var e1 = new Error("text only"); r.push(e1.number, e1.description);
  try { undefinedX(); } catch (x) { r.push(x.number & 0xFFFF, x.description, x instanceof ReferenceError, x instanceof Error); }
  try { ({}).foo(); } catch (x) { r.push(x.number & 0xFFFF, x.description); }
  try { var q = null; q.x; } catch (x) { r.push(x.number & 0xFFFF); }
  try { throw new Error(7, "seven"); } catch (x) { r.push(x.number, x.description); }
  return r.join("|");
}
)S", "String:42|msg|msg|true|0|text only|5009|'undefinedX' is undefined|true|true|438|Object doesn't support this property or method|5007|7|seven"},
    {"the engine's errors take JScript's numbers and texts", R"S(
function Main() {
  function code(f) { try { f(); return "none"; } catch (e) { return (e.number & 0xFFFF) + " " + e.description; } }
  return [code(function () { var n = 5; n(); }), code(function () { null.f(); }), code(function () { new Array(-1); }),
          code(function () { decodeURIComponent("%"); }), code(function () { new RegExp("("); }),
          code(function () { (1).toFixed(50); }), code(function () { eval("var = 1"); })].join("|");
}
)S", "String:5002 Function expected|5007 Object expected|5029 Array length must be a finite positive integer|"
     "5025 The URI to be decoded is not a valid encoding|5017 Syntax error in regular expression|"
     "5026 The number of fractional digits is out of range|1010 Expected identifier"},
    {"a call of a member that does not exist is error 438", "function Main() {\n  var o = {};\n  o.missing();\n}\n",
     "error 438 line 3: Object doesn't support this property or method"},
    // The engine's own functions and objects.
    {"ScriptEngine and its versions, VBArray, CollectGarbage, getYear", R"S(
function Main() {
  CollectGarbage();
  var a = new VBArray([1, 2, 3]);
  return [ScriptEngine(), ScriptEngineMajorVersion(), ScriptEngineMinorVersion(), ScriptEngineBuildVersion(),
          a.dimensions(), a.lbound(), a.ubound(), a.getItem(1), a.toArray().join("-"),
          new Date(2023, 0, 1).getYear(), new Date(1995, 0, 1).getYear(), new Date(1850, 0, 1).getYear()].join(",");
}
)S", "String:JScript,5,8,16384,1,0,2,2,1-2-3,2023,95,1850"},
    {"an error of the built-ins names the script's line", "function Main() {\n  var x = 1;\n  return new VBArray(x).toArray();\n}\n",
     "error 5013 line 3: VBArray expected"},
    {"VBArray of something else is VBArray expected", R"S(
function Main() {
  try { new VBArray(5); } catch (e) { return (e.number & 0xFFFF) + " " + e.description; }
}
)S", "String:5013 VBArray expected"},
    // Built-ins that scripts use daily.
    {"Date.parse of texts with UTC, GMT, zones and offsets, and new Date of them", R"S(
function Main() {
  return [Date.parse("Jan 1 2020 10:00:00 UTC"), Date.parse("Tue Feb 1 10:00:00 UTC+0100 2005"),
          Date.parse("1/1/2020 10:00 PM GMT"), Date.parse("Mon, 25 Dec 1995 13:30:00 GMT+0430"),
          new Date("December 17, 1995 03:24:00 EST").getTime(), isNaN(Date.parse("no date"))].join(",");
}
)S", "String:1577872800000,1107248400000,1577916000000,819882000000,819188640000,true"},
    {"split by a regular expression leaves out empty pieces and groups", R"S(
function Main() {
  return JSON.stringify(["a,,b".split(/,/), "a1b2c".split(/(\d)/), "abc".split(/(?:)/), "a b c".split(/ /, 2), "a,,b".split(",")]);
}
)S", R"S(String:[["a","b"],["a","b","c"],["a","b","c"],["a","b"],["a","","b"]])S"},
    {"toFixed rounds the number as written", R"S(
function Main() {
  return [(0.95).toFixed(1), (1.005).toFixed(2), (0.5).toFixed(0), (-1.5).toFixed(0), (2.345).toFixed(2), (0).toFixed(2),
          (1e21).toFixed(2), (0.0001).toFixed(2), (10.235).toFixed(2), (99.96).toFixed(1)].join(",");
}
)S", "String:1.0,1.01,1,-2,2.35,0.00,1e+21,0.00,10.24,100.0"},
    {"the HTML methods of strings", R"S(
function Main() {
  return ["x".anchor("a"), "x".big(), "x".blink(), "x".bold(), "x".fixed(), "x".fontcolor("red"), "x".fontsize(7),
          "x".italics(), "x".link("page.htm"), "x".small(), "x".strike(), "x".sub(), "x".sup()].join("");
}
)S", R"S(String:<A NAME="a">x</A><BIG>x</BIG><BLINK>x</BLINK><B>x</B><TT>x</TT><FONT COLOR="red">x</FONT><FONT SIZE="7">x</FONT><I>x</I><A HREF="page.htm">x</A><SMALL>x</SMALL><STRIKE>x</STRIKE><SUB>x</SUB><SUP>x</SUP>)S"},
    {"a script function's toString is its source text", R"S(
function Main() {
  return [Add.toString().replace(/\r?\n/g, "/"), String(function (x) { return 010; }), Math.max.toString().indexOf("native") > 0].join("|");
}
function Add(a, b) {
  return a + b;  // adds
}
)S", "String:function Add(a, b) {/  return a + b;  // adds/}|function (x) { return 010; }|true"},
    // Labels.
    {"labelled break and continue neither hang nor fail to parse", R"S(
function Main() {
  var n = 0, r = [];
  while (true) { n++; l: break; }
  r.push(n);
  n = 0; l2: do { n++; continue l2; } while (n < 3); r.push(n);
  n = 0; for (;;) { n++; l3: if (n > 2) break; } r.push(n);
  n = 0; a: b: while (n < 5) { n++; continue a; } r.push(n);
  n = 0; switch (1) { case 1: l4: { break; } n = 5; } r.push(n);
  n = 0; x: while (true) { n++; y: { break; } } r.push(n);
  return r.join(",");
}
)S", "String:1,3,3,5,0,1"},
    {"a break inside a labelled block of a function and of a try", R"S(
function Main() {
  var out = [];
  function f() {
    var n = 0;
    outer: for (var i = 0; i < 3; i++) { inner: { if (i == 1) break; } n++; }
    return n;
  }
  out.push(f());
  var n = 0;
  while (true) { n++; l: try { break; } finally { n += 10; } }
  out.push(n);
  return out.join(",");
}
)S", "String:1,11"},
};

}  // namespace dialect
