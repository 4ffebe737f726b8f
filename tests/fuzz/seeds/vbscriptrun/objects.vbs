Class Node
  Public Value, NextNode
  Private Sub Class_Initialize() : Set NextNode = Nothing : End Sub
  Private Sub Class_Terminate() : Value = Empty : End Sub
  Public Default Function Total()
    If NextNode Is Nothing Then Total = Value Else Total = Value + NextNode.Total()
  End Function
End Class
Dim head, n, i, ring
For i = 1 To 20
  Set n = New Node : n.Value = i : Set n.NextNode = head : Set head = n
Next
x = head & " " & head.Total() & " " & TypeName(head)
Set ring = New Node : Set ring.NextNode = ring
Set f = GetRef("Twice") : y = f(21)
Function Twice(v) : Twice = v * 2 : End Function
