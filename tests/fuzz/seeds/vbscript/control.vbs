Dim i, s, arr()
ReDim arr(2)
For i = 10 To 1 Step -3 : s = s & i : Next
Do While i < 5 : i = i + 1 : Loop
Do : i = i - 1 : Loop Until i <= 0
While False : Wend
Select Case s
  Case 1, 2 : s = "x"
  Case 3 To 9, "a" : s = "y"
  Case Is > 100 : s = "z"
  Case Else : s = Empty
End Select
If s = "" Then s = 1 Else s = 2
If Not IsNull(s) And s <> 3 Or s Xor 1 Eqv 2 Imp 3 Then
  s = -2 ^ 2 Mod 3 \ 1 & "a" + #1/31/2024# - &HFF + &O17
ElseIf s Is Nothing Then
End If
On Error Resume Next
Call Foo((1), arr(0), "q""uote") _
  : Erase arr
On Error GoTo 0
Sub Foo(a, ByVal b, c) : Exit Sub : End Sub
Function Bar() : Bar = Eval("1+1") : Execute "x = 1" : End Function
