// Real-world scripts run by the VBScript engine, each compared with the value the language
// defines: loops, classes, error handling with Err, strings, dates, arrays, arguments by
// reference and by value, Select Case, With, the program's objects through the dispatch
// interface (names without case, For Each over collections), and the variant rules.
#include <gtest/gtest.h>

#include "tests/automation/dialectcases.h"
#include "tests/automation/scripttesthelpers.h"

namespace {

using scripttest::ScriptRun;

// A script with a Main function and the result it must give, written as type name, colon and
// value: "Integer:9" differs from "Long:9", so the subtype is checked along with the value.
struct Case {
  const char *name;
  const char *script;
  const char *expected;
};

// Runs each row in an engine of its own, so globals, Err and the state of Rnd can't leak from one
// row into the next. The count is passed separately, since the array arrives as a bare pointer.
void runTable(const Case *cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    ScriptRun run;
    // Both texts are read as UTF-8, which the rows with € and é need. A wrong result doesn't stop
    // the rows after it.
    EXPECT_EQ(run.main(QString::fromUtf8(cases[i].script)), QString::fromUtf8(cases[i].expected)) << cases[i].name;
  }
}

// After a full For loop the counter stands one step past the limit: 10, 7, 4, 1 and then -2. Exit
// For leaves it where it was, at 4.
TEST(VbScriptLanguage, LoopsAndControlFlow) {
  // In the row of mixed loops n leaves the first loop as 5 and is doubled until it passes 100: 10,
  // 20, 40, 80, 160. The bottom test lets m run through 2, 4, 6 and 8. In the single-line If, both
  // statements after Else belong to the Else branch, so neither "x" nor "y" is assigned, and b
  // becomes "q!".
  const Case cases[] = {
      {"For with a negative Step", R"(
Function Main()
  Dim i, s
  For i = 10 To 1 Step -3
    s = s & i & ","
  Next
  Main = s & i
End Function)", "String:10,7,4,1,-2"},
      {"Do While, Do Until at the bottom, While Wend, Exit Do and Exit For", R"(
Function Main()
  Dim n, m, k, i
  Do While n < 5
    n = n + 1
  Loop
  Do
    m = m + 2
  Loop Until m >= 7
  While k < 3
    k = k + 1
  Wend
  Do
    If n > 100 Then Exit Do
    n = n * 2
  Loop
  For i = 1 To 10
    If i = 4 Then Exit For
  Next
  Main = n & " " & m & " " & k & " " & i
End Function)", "String:160 8 3 4"},
      {"single-line If with Else and colons", R"(
Function Main()
  Dim a, b
  If 1 > 2 Then a = "x" : b = "y" Else a = "p" : b = "q"
  If a = "p" Then b = b & "!"
  Main = a & b
End Function)", "String:pq!"},
      {"ElseIf chains and comments with Rem", R"(
Function Main() ' the grade
  Dim score : score = 72
  Rem a comment line
  If score >= 90 Then
    Main = "A"
  ElseIf score >= 70 Then
    Main = "C"
  Else
    Main = "F"
  End If
End Function)", "String:C"},
      {"Select Case with lists, ranges, Is and strings", R"(
Function Grade(x)
  Select Case x
    Case 1, 2, 3
      Grade = "small"
    Case 4 To 9
      Grade = "medium"
    Case "a", "b"
      Grade = "letter"
    Case Is >= 100
      Grade = "huge"
    Case Else
      Grade = "other"
  End Select
End Function
Function Main()
  Main = Grade(2) & " " & Grade(7) & " " & Grade(250) & " " & Grade("b") & " " & Grade(50)
End Function)", "String:small medium huge letter other"},
      {"line continuation and string escapes", R"(
Function Main()
  Main = "He said ""hi""" & _
         " twice"
End Function)", "String:He said \"hi\" twice"},
      {"recursion", R"(
Function Fact(n)
  If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function
Function Main()
  Main = Fact(10)
End Function)", "Long:3628800"},
      {"With block", R"(
Class Point
  Public X, Y
End Class
Function Main()
  Dim p : Set p = New Point
  With p
    .X = 3
    .Y = .X * 2
  End With
  Main = p.X + p.Y
End Function)", "Integer:9"},
  };
  // Grade("b") has to pass the number lists and the range 4 To 9 without a type mismatch before it
  // reaches the strings, and 50 falls through to Case Else. Fact(10) starts with Integers and ends
  // as a Long, because 8! = 40320 no longer fits an Integer.
  runTable(cases, std::size(cases));
}

// Objects are followed from Class_Initialize to Class_Terminate, with access through properties,
// fields and the default member in between.
TEST(VbScriptLanguage, Classes) {
  // The account starts at 100 from Class_Initialize, gets 50, and is doubled through Property Let
  // to 300. Joining the object itself to a text reads its default property, so & a gives 300. In
  // the Tracker row u still holds the object when t is cleared, so "still;" is logged before "bye
  // one;".
  const Case cases[] = {
      {"properties, methods, Class_Initialize and a default property", R"(
Class Account
  Private m_balance
  Public Owner
  Private Sub Class_Initialize()
    m_balance = 100
  End Sub
  Public Default Property Get Balance()
    Balance = m_balance
  End Property
  Public Property Let Balance(v)
    If v < 0 Then Err.Raise 5
    m_balance = v
  End Property
  Public Function Deposit(amount)
    m_balance = m_balance + amount
    Deposit = Me.Balance
  End Function
End Class
Function Main()
  Dim a : Set a = New Account
  a.Owner = "Ann"
  a.Deposit 50
  a.Balance = a.Balance * 2
  Main = a.Owner & ":" & a
End Function)", "String:Ann:300"},
      {"Class_Terminate runs when the last reference goes", R"(
Dim log
Class Tracker
  Public Name
  Private Sub Class_Terminate()
    log = log & "bye " & Name & ";"
  End Sub
End Class
Function Main()
  Dim t : Set t = New Tracker
  t.Name = "one"
  Dim u : Set u = t
  Set t = Nothing
  log = log & "still;"
  Set u = Nothing
  Main = log
End Function)", "String:still;bye one;"},
      {"Property Set, objects in fields, Is and Nothing", R"(
Class Node
  Public Value
  Private m_next
  Private Sub Class_Initialize()
    Set m_next = Nothing
  End Sub
  Public Property Set NextNode(n)
    Set m_next = n
  End Property
  Public Property Get NextNode()
    Set NextNode = m_next
  End Property
End Class
Function Main()
  Dim a, b
  Set a = New Node : a.Value = 1
  Set b = New Node : b.Value = 2
  Set a.NextNode = b
  Main = (a.NextNode Is b) & " " & (b.NextNode Is Nothing) & " " & a.NextNode.Value & " " & TypeName(a)
End Function)", "String:True True 2 Node"},
      {"private members are not reachable from outside", R"(
Class Box
  Private secret
End Class
Function Main()
  On Error Resume Next
  Dim b : Set b = New Box
  b.secret = 1
  Main = Err.Number
End Function)", "Long:438"},
  };
  // b.NextNode Is Nothing works on a node that was never linked because Class_Initialize has set
  // the field to Nothing. Writing a private field from outside gives 438, the same number as a
  // member that does not exist.
  runTable(cases, std::size(cases));
}

// Resume Next works per routine: an error goes to the nearest routine that has it switched on, and
// execution continues there with the statement after the one that failed.
TEST(VbScriptLanguage, ErrorHandling) {
  // Inner has no On Error of its own, so CLng("abc") ends it at once and Main goes on after the
  // call. The trail is therefore "ab", without "never", and Err still holds 13.
  const Case cases[] = {
      {"Resume Next, Err.Number and Description, Clear", R"(
Function Main()
  Dim x, r
  On Error Resume Next
  x = 1 / 0
  r = Err.Number & " " & Err.Description
  Err.Clear
  r = r & " / " & Err.Number
  Main = r
End Function)", "String:11 Division by zero / 0"},
      {"Err.Raise with source and description", R"(
Function Main()
  On Error Resume Next
  Err.Raise vbObjectError + 7, "MyScript", "Album not found"
  Main = (Err.Number - vbObjectError) & " " & Err.Source & " " & Err.Description
End Function)", "String:7 MyScript Album not found"},
      {"an error inside a called routine skips the calling statement", R"(
Dim trail
Sub Inner()
  trail = trail & "a"
  Dim x : x = CLng("abc")
  trail = trail & "never"
End Sub
Function Main()
  On Error Resume Next
  Inner
  trail = trail & "b"
  Main = trail & " " & Err.Number
End Function)", "String:ab 13"},
      {"On Error GoTo 0 clears Err", R"(
Function Main()
  On Error Resume Next
  Dim a(2) : a(5) = 1
  Dim n : n = Err.Number
  On Error GoTo 0
  Main = n & " " & Err.Number
End Function)", "String:9 0"},
      {"a failing If condition under Resume Next runs the body", R"(
Function Main()
  On Error Resume Next
  If 1 / 0 > 1 Then Main = "body" Else Main = "else"
End Function)", "String:body"},
  };
  // The number 9 is saved in n before On Error GoTo 0, because that statement resets Err to 0.
  // When the condition of an If fails under Resume Next, the next statement is the Then branch, so
  // the result is "body" although no comparison succeeded.
  runTable(cases, std::size(cases));
}

// Many rows join several results without a separator, so an expected text has to be split by hand:
// "24042" is 2, 4, 0, 4 and 2.
TEST(VbScriptLanguage, StringFunctions) {
  // Replace with a start of 3 returns the text only from there on: "aXbXcXd" becomes "b-cXd", with
  // one replacement. Split keeps the empty part between two spaces, giving four parts and a UBound
  // of 3, while Split("") gives an array with UBound -1. A limit of 2 leaves the rest whole, as in
  // "a" and "b;c".
  const Case cases[] = {
      {"pieces", R"(Function Main() : Main = Left("Holiday", 3) & Mid("Holiday", 4, 2) & Right("Holiday", 1) & Mid("abc", 2) : End Function)", "String:Holidybc"},
      {"searching", R"(Function Main() : Main = InStr("a,b,c", ",") & InStr(3, "a,b,c", ",") & InStr("abc", "z") & InStrRev("a,b,c", ",") & InStr(1, "ABC", "b", vbTextCompare) : End Function)", "String:24042"},
      {"Replace from a start with a count", R"(Function Main() : Main = Replace("aXbXcXd", "X", "-") & " " & Replace("aXbXcXd", "X", "-", 3, 1) & " " & Replace("Hello", "L", "1", 1, -1, 1) : End Function)", "String:a-b-c-d b-cXd He11o"},
      {"Split and Join", R"(
Function Main()
  Dim parts : parts = Split("one two  three")
  Main = UBound(parts) & "[" & Join(parts, "|") & "]" & UBound(Split("")) & Join(Split("a;b;c", ";", 2), "+")
End Function)", "String:3[one|two||three]-1a+b;c"},
      {"case, trimming, reversing, repeating", R"(Function Main() : Main = UCase("abc") & LCase("DeF") & "[" & Trim("  x  ") & LTrim(" y") & RTrim("z ") & "]" & StrReverse("abc") & Space(2) & String(3, "*") & String(2, 65) : End Function)", "String:ABCdef[xyz]cba  ***AA"},
      {"character codes", R"(Function Main() : Main = Asc("A") & " " & Chr(66) & " " & AscW("€") & " " & ChrW(8364) : End Function)", "String:65 B 8364 €"},
      {"StrComp and Filter", R"(
Function Main()
  Main = StrComp("a", "B") & StrComp("a", "B", 1) & StrComp("b", "b") & " " & Join(Filter(Array("apple", "Pear", "plum"), "p"), ",") & " " & Join(Filter(Array("apple", "Pear", "plum"), "p", False, 1), ",")
End Function)", "String:1-10 apple,plum "},
      {"number formats", R"(Function Main() : Main = FormatNumber(1234567.891) & " " & FormatNumber(-0.5, 0) & " " & FormatNumber(0.25, 2, 0) & " " & FormatPercent(0.256, 1) & " " & FormatCurrency(-1234.5) & " " & FormatNumber(1234.5, 1, , True, False) : End Function)", "String:1,234,567.89 -1 .25 25.6% ($1,234.50) 1234.5"},
      {"Escape and Unescape", R"(Function Main() : Main = Escape("a b&c/é") & " " & Unescape("%41%u20AC%zz") : End Function)", "String:a%20b%26c/%E9 A€%zz"},
      {"Len of numbers and Null", R"(Function Main() : Main = Len(12345) & IsNull(Len(Null)) & Len("") : End Function)", "String:5True0"},
  };
  // StrComp gives 1 for "a" and "B" by character code, 97 against 66, but -1 when case is ignored.
  // Filter is sensitive to case by default, so "Pear" is left out; with False and text comparison
  // all three words contain p and nothing remains. FormatNumber(-0.5, 0) rounds away from zero to
  // -1, unlike Round. Unescape leaves "%zz" as it stands, since it is no valid code.
  runTable(cases, std::size(cases));
}

// The expected texts use the month/day/year form with a 12-hour clock. A time of midnight isn't
// written, and neither is the date when its day is zero.
TEST(VbScriptLanguage, DateFunctions) {
  // DateSerial carries overflow: 30 February 2024 becomes 1 March, month 13 the next January, and
  // day 0 the last day of the month before. DateAdd instead stays inside the target month, so 31
  // January plus one month is 29 February, and 29 February 2024 plus a year is 28 February 2025.
  const Case cases[] = {
      {"DateSerial carries months and days", R"(Function Main() : Main = DateSerial(2024, 2, 30) & " " & DateSerial(2023, 13, 1) & " " & DateSerial(2024, 3, 0) : End Function)", "String:3/1/2024 1/1/2024 2/29/2024"},
      {"DateAdd keeps the day inside the month", R"(Function Main() : Main = DateAdd("m", 1, #1/31/2024#) & " " & DateAdd("yyyy", 1, #2/29/2024#) & " " & DateAdd("d", -1, #3/1/2024#) & " " & DateAdd("h", 25, #1/1/2024#) : End Function)", "String:2/29/2024 2/28/2025 2/29/2024 1/2/2024 1:00:00 AM"},
      {"DateDiff counts boundaries", R"(Function Main() : Main = DateDiff("d", #12/31/2023 11:00 PM#, #1/1/2024 1:00 AM#) & " " & DateDiff("yyyy", #12/31/2023#, #1/1/2024#) & " " & DateDiff("m", #1/31/2024#, #3/1/2024#) & " " & DateDiff("h", #1/1/2024 10:59#, #1/1/2024 11:01#) & " " & DateDiff("ww", #1/6/2024#, #1/7/2024#) : End Function)", "String:1 1 2 1 1"},
      {"parts of a date", R"(
Function Main()
  Dim d : d = CDate("2024-01-31 15:04:05")
  Main = Year(d) & "-" & Month(d) & "-" & Day(d) & " " & Hour(d) & ":" & Minute(d) & ":" & Second(d) & " " & Weekday(d) & " " & WeekdayName(Weekday(d)) & " " & MonthName(Month(d), True) & " " & DatePart("y", d) & " " & DatePart("q", d)
End Function)", "String:2024-1-31 15:4:5 4 Wednesday Jan 31 1"},
      {"formats of dates and times", R"(Function Main() : Dim d : d = #1/31/2024 3:04:05 PM# : Main = FormatDateTime(d, vbLongDate) & "|" & FormatDateTime(d, vbShortDate) & "|" & FormatDateTime(d, vbLongTime) & "|" & FormatDateTime(d, vbShortTime) & "|" & d : End Function)", "String:Wednesday, January 31, 2024|1/31/2024|3:04:05 PM|15:04|1/31/2024 3:04:05 PM"},
      {"date arithmetic", R"(Function Main() : Main = (#1/1/2024# + 1) & " " & (#3/1/2024# - #2/1/2024#) & " " & TypeName(#3/1/2024# - #2/1/2024#) & " " & TimeSerial(25, 0, 0) & " " & TimeValue("6:30 PM") : End Function)", "String:1/2/2024 29 Double 12/31/1899 1:00:00 AM 6:30:00 PM"},
      {"IsDate and DateValue", R"(Function Main() : Main = IsDate("31 January 2024") & IsDate("not a date") & IsDate(5) & " " & DateValue("Jan 31, 2024 10:00") : End Function)", "String:TrueFalseFalse 1/31/2024"},
  };
  // DateDiff counts the boundaries crossed, not the time that passed: 10:59 to 11:01 is one hour,
  // and Saturday 6 January to Sunday 7 January is one week, since weeks begin on Sunday.
  // TimeSerial(25, 0, 0) lands one day after day zero, 30 December 1899, and so shows a date,
  // 12/31/1899, with 1:00:00 AM.
  runTable(cases, std::size(cases));
}

// An array declared with bounds and one declared with empty parentheses behave differently under
// ReDim and Erase; the rows cover both.
TEST(VbScriptLanguage, Arrays) {
  // After ReDim Preserve to 4 the new a(3) is Empty and adds nothing to the joined text, so the
  // result is 4 and "xyzw". In the table of two dimensions "230" is three bounds in a row: 2, 3
  // and the lower bound 0.
  const Case cases[] = {
      {"ReDim Preserve keeps the elements", R"(
Function Main()
  Dim a()
  ReDim a(2)
  a(0) = "x" : a(1) = "y" : a(2) = "z"
  ReDim Preserve a(4)
  a(4) = "w"
  Main = UBound(a) & Join(a, "")
End Function)", "String:4xyzw"},
      {"two dimensions, LBound and UBound by dimension", R"(
Function Main()
  Dim m(2, 3), i, j, s
  For i = 0 To 2
    For j = 0 To 3
      m(i, j) = i * 10 + j
    Next
  Next
  Main = m(2, 3) & " " & UBound(m, 1) & UBound(m, 2) & LBound(m, 2)
End Function)", "String:23 230"},
      {"arrays are copied on assignment", R"(
Function Main()
  Dim a, b
  a = Array(1, 2, 3)
  b = a
  b(0) = 9
  Main = a(0) & b(0)
End Function)", "String:19"},
      {"For Each over an array and Erase", R"(
Function Main()
  Dim a(3), v, total, fixed
  a(0) = 1 : a(1) = 2 : a(2) = 3 : a(3) = 4
  For Each v In a
    total = total + v
  Next
  Erase a
  fixed = IsEmpty(a(3))
  Main = total & " " & fixed & " " & UBound(a)
End Function)", "String:10 True 3"},
      {"ReDim in a routine reaches a class field and a global", R"(
Dim pool()
Class Bag
  Private items()
  Public Sub Grow(n) : ReDim Preserve items(n) : items(n) = n : End Sub
  Public Function Last() : Last = items(UBound(items)) : End Function
End Class
Sub Share() : ReDim pool(2) : pool(2) = "g" : End Sub
Function Main()
  Dim b : Set b = New Bag
  b.Grow 1 : b.Grow 3
  Share
  Main = b.Last & pool(2)
End Function)", "String:3g"},
      {"ReDim of a fixed array is refused", R"(
Function Main()
  On Error Resume Next
  Dim a(3)
  ReDim a(5)
  Main = Err.Number
End Function)", "Long:10"},
  };
  // Erase on the array with fixed bounds empties the elements but keeps the bounds, so UBound is
  // still 3. ReDim of such an array gives error 10. The Bag row also shows ReDim Preserve on a
  // field that had no size yet, and that ReDim inside a routine resizes the existing global
  // instead of making a local array.
  runTable(cases, std::size(cases));
}

// What counts is the form of the call as well as the declaration of the parameter.
TEST(VbScriptLanguage, ArgumentsByReferenceAndByValue) {
  // Bump (c) puts the argument in parentheses, which makes it a value, so c stays 1; in Call
  // Bump(c) the parentheses only enclose the argument list, so c becomes 2. With a raised to 2 and
  // b untouched by ByVal, the result is "212".
  const Case cases[] = {
      {"ByRef is the default, ByVal copies, parentheses pass a value", R"(
Sub Bump(x)
  x = x + 1
End Sub
Sub BumpVal(ByVal x)
  x = x + 1
End Sub
Function Main()
  Dim a, b, c
  a = 1 : b = 1 : c = 1
  Bump a
  BumpVal b
  Bump (c)
  Call Bump(c)
  Main = a & b & c
End Function)", "String:212"},
      {"an array element passed by reference comes back", R"(
Sub Twice(v)
  v = v * 2
End Sub
Function Main()
  Dim arr : arr = Array(1, 2, 3)
  Twice arr(1)
  Main = Join(arr, ",")
End Function)", "String:1,4,3"},
      {"a function's result by its name, arrays by reference", R"(
Sub Fill(a)
  ReDim a(1)
  a(0) = "p" : a(1) = "q"
End Sub
Function Main()
  Dim arr
  Fill arr
  Main = Join(arr, "")
End Function)", "String:pq"},
  };
  // Twice arr(1) writes back into the element itself, 2 becoming 4. In the last row arr is no
  // array when it is passed; ReDim on the parameter turns the caller's variable into one.
  runTable(cases, std::size(cases));
}

// A result takes the narrowest type its operands allow and widens only when the value doesn't fit,
// so most rows check the type or the exact text as well as the number.
TEST(VbScriptLanguage, VariantRules) {
  // 32766 + 1 still fits an Integer, 32767 + 1 becomes a Long, and two Bytes of 200 and 100 give
  // an Integer 300. With +, a string and a number are added ("1" + 1 is the Double 2), but two
  // strings are joined. Null survives Null & Null, yet counts as empty text beside "a". Not 0 is
  // -1, as the logical operators work on bits: 6 And 3 is 2.
  const Case cases[] = {
      {"Integer overflows to Long, Long to Double", R"(Function Main() : Main = TypeName(32767 + 1) & TypeName(32766 + 1) & TypeName(2147483647 + 1) & TypeName(CByte(200) + CByte(100)) & TypeName(CByte(2) * CByte(3)) : End Function)", "String:LongIntegerDoubleIntegerByte"},
      {"strings with numbers", R"(Function Main() : Main = ("1" + 1) & TypeName("1" + 1) & ("1" + "1") & ("1" & 1) : End Function)", "String:2Double1111"},
      {"Null propagates, Empty is 0 and empty text", R"(Function Main() : Dim e : Main = IsNull(Null + 1) & IsNull(Null & Null) & ("a" & Null) & (e + 1) & "[" & e & "]" & TypeName(e + e) : End Function)", "String:TrueTruea1[]Integer"},
      {"a variable string against a literal number compares as numbers", R"(Function Main() : Dim s : s = "10" : Main = (s > 9) & (s = 10) : End Function)", "String:TrueTrue"},
      {"variables: a number is less than a string", R"(Function Main() : Dim s, n : s = "10" : n = 9 : Main = (n < s) & (s = CStr(10)) & ("abc" < "abd") : End Function)", "String:TrueTrueTrue"},
      {"integer division, Mod, powers (a sign binds tighter than ^)", R"(Function Main() : Main = (7 \ 2) & " " & (-7 Mod 3) & " " & (2 ^ 10) & " " & (-2 ^ 2) & " " & (2 ^ -1) & " " & (7.6 \ 2) : End Function)", "String:3 -1 1024 4 0.5 4"},
      {"logical operators and Null", R"(Function Main() : Main = (True Xor False) & (True Eqv False) & (False Imp True) & (6 And 3) & (6 Or 1) & (Not 0) & IsNull(Null And True) & (Null And False) & (Null Or True) : End Function)", "String:TrueFalseTrue27-1TrueFalseTrue"},
      {"banker's rounding", R"(Function Main() : Main = Round(2.5) & Round(3.5) & Round(-2.5) & " " & CInt(2.5) & CInt(3.5) & " " & Round(1.23456, 2) & " " & CLng(-0.5) : End Function)", "String:24-2 24 1.23 0"},
      {"Currency keeps four decimals", R"(Function Main() : Main = CCur(1.23456) & " " & TypeName(CCur(1) + 1) & " " & (CCur(0.1) * 3) : End Function)", "String:1.2346 Currency 0.3"},
      {"conversions and type tests", R"(Function Main() : Main = CBool("true") & CBool(0) & CInt("  12 ") & CDbl("1,000.5") & " " & IsNumeric("&H10") & IsNumeric("") & IsNumeric(Empty) & " " & VarType("a") & VarType(Array()) & VarType(Null) & " " & TypeName(Nothing) & TypeName(1.5) : End Function)", "String:TrueFalse121000.5 TrueFalseTrue 882041 NothingDouble"},
      {"Hex, Oct and literals", R"(Function Main() : Main = Hex(255) & " " & Hex(-1) & " " & Hex(-1&) & " " & Oct(8) & " " & &HFF & " " & &HFFFF & " " & &H10000 & " " & TypeName(&HFFFF&) : End Function)", "String:FF FFFF FFFFFFFF 10 255 -1 65536 Long"},
      {"numbers as text", R"(Function Main() : Main = (1 / 3) & " " & 1E+15 & " " & 123456789012345 & " " & 0.0001 & " " & 0.00001 & " " & CSng(1 / 3) : End Function)", "String:0.333333333333333 1E+15 123456789012345 0.0001 1E-05 0.3333333"},
      {"maths functions", R"(Function Main() : Main = Abs(-3) & Int(-3.5) & Fix(-3.5) & Sgn(-2) & " " & Sqr(16) & " " & Round(Atn(1) * 4, 5) & " " & Round(Exp(1), 3) & " " & Round(Log(100) / Log(10), 6) : End Function)", "String:3-4-3-1 4 3.14159 2.718 2"},
      {"Rnd repeats its sequence for the same seed", R"(Function Main() : Dim a, b : a = Rnd() : b = Rnd() : Rnd -1 : Randomize 3 : Dim c : c = Rnd() : Rnd -1 : Randomize 3 : Main = a & " " & b & " " & (c = Rnd()) & (Rnd(0) = Rnd(0)) : End Function)", "String:0.7055475 0.533424 TrueTrue"},
  };
  runTable(cases, std::size(cases));
}

// Code given as text runs in the scope of the routine that calls Eval or Execute, whereas
// ExecuteGlobal works on the script as a whole.
TEST(VbScriptLanguage, EvalExecuteAndGetRef) {
  // The same text means different things: Eval("x = 4") compares and gives True, while Execute "x
  // = x + 10" assigns. Main is compiled before Sq exists, so the call Sq(5) has to find the
  // routine at run time.
  const Case cases[] = {
      {"Eval sees local variables, = compares", R"(Function Main() : Dim x : x = 4 : Main = Eval("x * 2 + 1") & Eval("x = 4") : End Function)", "String:9True"},
      {"Execute changes local variables; ExecuteGlobal defines routines", R"(
Function Main()
  Dim x : x = 1
  Execute "x = x + 10"
  ExecuteGlobal "Function Sq(n) : Sq = n * n : End Function"
  Main = x & " " & Sq(5)
End Function)", "String:11 25"},
      {"Execute sees variables the routine made by using them", R"(
Function Main()
  n = 2
  Execute "n = n * 21"
  Main = n
End Function)", "Integer:42"},
      {"GetRef calls a routine by reference", R"(
Function Add(a, b) : Add = a + b : End Function
Function Main()
  Dim f : Set f = GetRef("Add")
  Main = f(2, 3)
End Function)", "Integer:5"},
  };
  // In the third row n is never declared; the assignment creates it as a local, and Execute has to
  // find that same variable to turn 2 into 42.
  runTable(cases, std::size(cases));
}

// Matches and groups are indexed from 0, as is FirstIndex, although the language's own string
// functions count from 1.
TEST(VbScriptLanguage, RegularExpressions) {
  // Without Global, Execute and Replace stop after the first match, hence the count of 1 and
  // "a-b22c". In the replacement text $& is the whole match and $$ a plain dollar sign, so "$$1"
  // gives "$1"; "$9" names no group of this pattern and stays as written. The optional fourth
  // group took no part in the match: it is Empty but still counted in SubMatches.Count.
  const Case cases[] = {
      {"Test, Execute and Replace with Global", R"(
Function Main()
  Dim re : Set re = New RegExp
  re.Pattern = "\d+"
  Main = re.Test("x12y3") & " " & re.Execute("x12y3").Count & " " & re.Replace("a1b22c", "-")
  re.Global = True
  Main = Main & " " & re.Execute("x12y3").Count & " " & re.Replace("a1b22c", "-") & " " & TypeName(re)
End Function)", "String:True 1 a-b22c 2 a-b-c IRegExp2"},
      {"groups in the replacement and in SubMatches", R"(
Function Main()
  Dim re, m
  Set re = New RegExp
  re.Pattern = "(\d{4})(\d{2})(\d{2})(x)?"
  Set m = re.Execute("IMG_20240105.jpg")(0)
  Main = re.Replace("IMG_20240105.jpg", "$1-$2-$3 [$&] $$1 $9") & " " & m.SubMatches(0) & m.SubMatches.Item(2) & " " & _
         m.FirstIndex & " " & m.Length & " " & m & " " & IsEmpty(m.SubMatches(3)) & " " & m.SubMatches.Count
End Function)", "String:IMG_2024-01-05 [20240105] $1 $9.jpg 202405 4 8 20240105 True 4"},
      {"For Each over the matches, IgnoreCase and Multiline", R"(
Function Main()
  Dim re, m, s
  Set re = New RegExp
  re.Pattern = "^tag\w*"
  re.Global = True
  re.IgnoreCase = True
  re.Multiline = True
  For Each m In re.Execute("Tags" & vbLf & "no tag" & vbLf & "TAG2")
    s = s & m.FirstIndex & ":" & m.Value & ";"
  Next
  re.Multiline = False
  Main = s & " " & re.Execute("Tags" & vbLf & "TAG2").Count
End Function)", "String:0:Tags;12:TAG2; 1"},
      {"a routine gives each replacement", R"(
Function Up(found, pos, source) : Up = UCase(found) & pos : End Function
Function Main()
  Dim re : Set re = New RegExp
  re.Pattern = "[a-z]+"
  re.Global = True
  Main = re.Replace("ab 12 cd", GetRef("Up"))
End Function)", "String:AB0 12 CD6"},
      {"a pattern that cannot be read, an index past the matches", R"(
Function Main()
  On Error Resume Next
  Dim re, n : Set re = New RegExp
  re.Pattern = "(["
  re.Test "x"
  n = Err.Number : Err.Clear
  re.Pattern = "z"
  Dim m : m = re.Execute("abc")(0)
  Main = n & " " & Err.Number
End Function)", "String:5017 5"},
      {"a script class of that name comes first", R"(
Class RegExp
  Public Pattern
End Class
Function Main()
  Dim re : Set re = New RegExp
  Main = TypeName(re)
End Function)", "String:RegExp"},
  };
  // With Multiline, ^ also matches after a line feed, so TAG2 is found at index 12, while "no tag"
  // doesn't begin with the word. A routine given as the replacement receives the match, its
  // position and the whole text, so "cd" at 6 becomes "CD6". Err.Clear between the two failures
  // makes sure the 5 comes from the index past the matches and isn't left over from 5017.
  runTable(cases, std::size(cases));
}

// Type and Long can't be used as plain names, but brackets allow them in a declaration, and after
// a dot no brackets are needed. Inside the function [Long] = 5 sets its result, so the brackets
// must still refer to the function's own name.
TEST(VbScriptLanguage, ReservedWordsStillNameMembersAfterADotAndInBrackets) {
  ScriptRun run;
  EXPECT_EQ(run.main(QStringLiteral(R"(
Class Pic
  Public [Type]
  Public Function [Long]() : [Long] = 5 : End Function
End Class
Function Main()
  Dim p : Set p = New Pic
  p.Type = "jpg"
  With p : Main = .Long & " " & .type : End With
End Function)")),
            QStringLiteral("String:5 jpg"));
}

// The rows come from dialectcases.h and follow the same form of script and expected result, again
// with a new engine for each.
TEST(VbScriptLanguage, TheDialectOfRealScripts) {
  for (const dialect::Case &c : dialect::kVbScript) {
    ScriptRun run;
    EXPECT_EQ(run.main(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected)) << c.what;
  }
}

// Names are written in several cases on purpose. GetSize fills w and h through its arguments and
// returns its success separately; the width of 800 is the value the script has just set, not the
// 640 from the constructor. Pic on its own reads the default member.
TEST(VbScriptProgramObjects, DispatchWithoutCaseAndOutArguments) {
  ScriptRun run;
  // The test keeps its own reference, so the item can be looked at directly after the script has
  // ended.
  AutoObject item(new fakeauto::FakeSizedItem(QStringLiteral("Beach"), QStringLiteral("/p/beach.jpg"), 640, 7));
  ASSERT_TRUE(run.engine->addNamedItem(QStringLiteral("Pic"), item, ScriptEngine::kItemVisible));
  EXPECT_EQ(run.main(QStringLiteral(R"(
Function Main()
  Dim w, h, ok
  pic.SNAME = pic.sname & "!"
  PIC.nWidth = 800
  ok = Pic.GetSize(w, h)
  Main = Pic.sName & " " & pic & " " & Pic.Describe("see") & " " & Pic.Describe("n", 5) & " " & w & "x" & h & " " & ok & " " & Pic.Num
  Pic.num = 99
End Function)")),
            QStringLiteral("String:Beach! Beach! see Beach! n Beach! 5 800x400 True 7"));
  // Main has no On Error, yet its result came back, so writing to Num raised no error either.
  EXPECT_EQ(static_cast<fakeauto::FakeItem *>(item.get())->number, 7) << "a read-only property ignores writes";
}

// A collection can be walked in two ways, through an enumerator or through Count and Item, and the
// script must see no difference. Exit For at the third of four items also leaves the walk
// unfinished in both.
TEST(VbScriptProgramObjects, ForEachOverCollections) {
  for (const bool withEnumerator : {true, false}) {
    ScriptRun run;
    auto *coll = new fakeauto::FakeCollection(4, withEnumerator);
    // Holds a reference of the test's own while the script walks the collection.
    AutoObject hold(coll);
    ASSERT_TRUE(run.engine->addNamedItem(QStringLiteral("Album"), hold, ScriptEngine::kItemVisible));
    EXPECT_EQ(run.main(QStringLiteral(R"(
Function Main()
  Dim p, s
  For Each p In Album
    s = s & p.Num & ":" & Mid(p.sFileName, 9) & " "
    If p.Num = 3 Then Exit For
  Next
  Main = s & Album.Count
End Function)")),
              QStringLiteral("String:1:img_00001.jpg 2:img_00002.jpg 3:img_00003.jpg 4"))
        << (withEnumerator ? "enumerator" : "Count and Item");
  }
}

// With the flag for global members, sName and Describe are found without "myHost." in front,
// alongside the qualified form.
TEST(VbScriptProgramObjects, NamedItemWithGlobalMembersAndCreateObject) {
  ScriptRun run;
  AutoObject item(new fakeauto::FakeItem(QStringLiteral("Host"), QString(), 1, 0));
  ASSERT_TRUE(run.engine->addNamedItem(QStringLiteral("myHost"), item, ScriptEngine::kItemVisible | ScriptEngine::kItemGlobalMembers));
  // The item is taken already, although the name is written in other letters; this call has to
  // fail and leave the first item in place for the script below.
  EXPECT_FALSE(run.engine->addNamedItem(QStringLiteral("MYHOST"), item, ScriptEngine::kItemVisible)) << "names are taken without case";
  // The calls that must work come before On Error Resume Next, so a failure among them ends Main
  // instead of being hidden. Only the second CreateObject is expected to fail, with 429 and the
  // requested name in the description.
  EXPECT_EQ(run.main(QStringLiteral(R"(
Function Main()
  Dim o, r
  Set o = CreateObject("Quirvel.Item")
  r = sName & " " & myHost.sName & " " & Describe("hi") & " " & o.sName
  On Error Resume Next
  Set o = CreateObject("Scripting.FileSystemObject")
  Main = r & " " & Err.Number & " " & Err.Description
End Function)")),
            QStringLiteral("String:Host Host hi Host made 429 ActiveX component can't create object: 'Scripting.FileSystemObject'"));
}

// The site stands in for the user: it gives prepared answers and records what it was asked, so no
// window is needed.
TEST(VbScriptHost, MessageBoxesAndPromptsGoThroughTheSite) {
  ScriptRun run;
  // 7 is the value of vbNo, which the script compares its result with.
  run.site.answers = {7};
  // One entry for each InputBox, in order. std::nullopt is a prompt without an answer, which the
  // script sees as Empty and not as an empty text.
  run.site.inputs = {QStringLiteral("typed"), std::nullopt};
  EXPECT_EQ(run.main(QStringLiteral(R"(
Function Main()
  Dim a, b, c
  a = MsgBox("Delete the picture?", vbYesNo + vbQuestion + vbDefaultButton2, "Album")
  b = InputBox("Name?")
  c = InputBox("Again?")
  Main = a & " " & (a = vbNo) & " " & b & " " & IsEmpty(c)
End Function)")),
            QStringLiteral("String:7 True typed True"));
  // Checked with ASSERT, because the lines below read boxes[0].
  ASSERT_EQ(run.site.boxes.size(), 1u);
  EXPECT_EQ(run.site.boxes[0].prompt, QStringLiteral("Delete the picture?"));
  // The sum of vbYesNo (4), vbQuestion (32) and vbDefaultButton2 (256) reaches the site unchanged.
  EXPECT_EQ(run.site.boxes[0].buttons, 4 + 32 + 256);
  EXPECT_EQ(run.site.boxes[0].title, QStringLiteral("Album"));
  EXPECT_EQ(run.site.prompts, QStringList({QStringLiteral("Name?"), QStringLiteral("Again?")}));
}

// The host adds the code, runs it once for its top-level statements and then calls routines by
// name in the same engine.
TEST(VbScriptHost, RoutinesCalledByNameWithArguments) {
  ScriptRun run;
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("Dim calls\nFunction CheckDynKW(album, pic, n)\n calls = calls + 1\n CheckDynKW = album.sName & \":\" & (n * 2) & \":\" & calls\nEnd Function\nSub Nothing2()\nEnd Sub")));
  ASSERT_TRUE(run.engine->run());
  EXPECT_TRUE(run.engine->hasRoutine(QStringLiteral("checkdynkw")));
  // A global variable must not pass for a routine, even though both are names at the script's top
  // level.
  EXPECT_FALSE(run.engine->hasRoutine(QStringLiteral("calls")));
  AutoObject album(new fakeauto::FakeItem(QStringLiteral("Trip"), QString(), 1, 0));
  // The second argument is an object reference that holds nothing; the routine takes it but
  // doesn't use it, so it must get through without an error.
  const AutoVariant args[] = {AutoVariant(album), AutoVariant(AutoObject()), AutoVariant::fromLong(21)};
  AutoVariant result;
  // n * 2 gives 42, and calls goes from Empty to 1, so the text ends in ":42:1".
  ASSERT_TRUE(run.engine->callRoutine(QStringLiteral("CheckDynKW"), args, &result));
  EXPECT_EQ(scripttest::show(result), QStringLiteral("String:Trip:42:1"));
  ASSERT_TRUE(run.engine->callRoutine(QStringLiteral("CheckDynKW"), args, &result));
  EXPECT_EQ(scripttest::show(result), QStringLiteral("String:Trip:42:2")) << "globals live between calls";
  // result still holds the text of the previous call; a Sub returns nothing, so it has to be reset
  // to Empty.
  ASSERT_TRUE(run.engine->callRoutine(QStringLiteral("Nothing2"), {}, &result));
  EXPECT_TRUE(result.isEmpty());
  // Failures of a call from the host are reported through lastError() as well: 35 for a routine
  // that doesn't exist, and below 450 for giving none of the three arguments.
  EXPECT_FALSE(run.engine->callRoutine(QStringLiteral("Missing"), {}, &result));
  EXPECT_EQ(run.engine->lastError().number, 35);
  EXPECT_FALSE(run.engine->callRoutine(QStringLiteral("CheckDynKW"), {}, &result));
  EXPECT_EQ(run.engine->lastError().number, 450);
}

}  // namespace
