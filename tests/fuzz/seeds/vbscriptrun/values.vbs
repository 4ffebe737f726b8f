On Error Resume Next
Dim a(), s, d, i
ReDim a(3)
For i = 0 To 3 : a(i) = Chr(65 + i) & i : Next
ReDim Preserve a(5)
s = Join(a, "-") & Replace(Space(4), " ", "ab") & StrReverse(Mid("holiday", 2, 4))
d = DateAdd("m", 13, #1/31/2023#) : d = DateDiff("ww", d, Now) & FormatDateTime(d, 1)
s = s & CLng("&H7FFF") + 1 & (32767 + 1) & CCur(1 / 3) & Round(2.5) & (Null + 1) & (1 / 0)
Select Case Err.Number
  Case 11 : Err.Clear
  Case Is > 1000, 13 To 20 : s = Eval("s & 1")
End Select
Execute "s = s & UBound(Split(s, ""-""))"
Do While Len(s) < 200 : s = s & s : Loop
x = Escape(s) & Unescape("%u0041%41") & Hex(-1) & Oct(8) & FormatNumber(-1234.567, 1) & FormatPercent(0.5)
