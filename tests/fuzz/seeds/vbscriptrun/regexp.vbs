Dim re, m, s
Set re = New RegExp
re.Pattern = "(\w+)_(\d+)"
re.Global = True
re.IgnoreCase = True
For Each m In re.Execute("img_01 pic_22")
  s = s & m.SubMatches(1) & m.FirstIndex
Next
s = re.Replace(s & " a_1", "$2-$1 $& $$")
