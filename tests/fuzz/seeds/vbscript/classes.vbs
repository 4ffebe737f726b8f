Option Explicit
Class Account
  Private m_balance
  Public Owner, History(3)
  Private Sub Class_Initialize() : m_balance = 100 : End Sub
  Public Default Property Get Balance() : Balance = m_balance : End Property
  Public Property Let Balance(v)
    If v < 0 Then Err.Raise 5 Else m_balance = v
  End Property
  Public Property Set Link(o) : Set m_link = o : End Property
  Public Function Deposit(ByVal amount, ByRef total)
    m_balance = m_balance + amount : total = m_balance
    Deposit = Me.Balance
  End Function
End Class
Dim a, t : Set a = New Account
With a
  .Owner = "Ann" : .Deposit 50, t
End With
