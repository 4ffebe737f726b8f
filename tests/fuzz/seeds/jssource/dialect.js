// Numbers with a leading zero, octal escapes, labels and functions as JScript scripts write them.
var d = new Date(2023, 08, 01), mask = 0777, s = "\052\1\8\0";
function walk(album) {
  var n = 0;
  outer: for (var i = 0; i < album.nbPicture; i++) {
    inner: { if (i == 3) break; }
    n++;
  }
  a: b: while (n < 5) { n++; continue a; }
  switch (n) { case 5: l: { break; } n = 0; }
  return n;
}
var f = function (x) { return x / 2 / 1; };
