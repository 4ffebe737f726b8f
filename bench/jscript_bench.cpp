// JScript on the program's objects: a loop that reads the comment and the file name of every
// picture of a 50,000-picture album through the objects' wrappers, against the same loop over
// plain JavaScript objects holding the same strings in the same engine (limit: 3 times), and the
// same loop in VBScript against the JScript one (limit: 3 times). The pictures are the test
// objects of the script tests (made per request, as picture wrappers are).
// Usage: jscript_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <cstdio>

#include "automation/scriptengine.h"
#include "tests/automation/fakeautomation.h"

namespace {

template <class F>
double best(int runs, F f) {
  double b = 1e30;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    f();
    b = std::min(b, t.nsecsElapsed() / 1e9);
  }
  return b;
}

long long callWalk(ScriptEngine &engine, const char *routine) {
  AutoVariant r;
  if (!engine.callRoutine(QString::fromLatin1(routine), {}, &r)) {
    std::fprintf(stderr, "%s: %s\n", routine, qPrintable(engine.lastError().text()));
    return -1;
  }
  return r.toLong();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
  std::printf("Reading the comment and the file name of %d pictures in a script loop\n", n);
  AutoObject album(new fakeauto::FakeCollection(n, true));

  auto js = createJScriptEngine();
  js->addNamedItem(QStringLiteral("Album"), album, ScriptEngine::kItemVisible);
  // The plain objects hold the strings the test pictures give.
  const bool jsOk = js->addCode(QStringLiteral(R"(
var plain = [];
function pad(i) { var s = '' + i; while (s.length < 5) s = '0' + s; return s; }
for (var k = 1; k <= Album.Count; k++) plain.push({ sName: 'Picture ' + k, sFileName: '/photos/img_' + pad(k) + '.jpg' });
var Plain = { Count: plain.length, Item: function (i) { return plain[i - 1]; } };
function WalkObjects() {
  var count = Album.Count, total = 0;
  for (var i = 1; i <= count; i++) {
    var p = Album.Item(i);
    total += p.sName.length + p.sFileName.length;
  }
  return total;
}
function WalkPlain() {
  var count = Plain.Count, total = 0;
  for (var i = 1; i <= count; i++) {
    var p = Plain.Item(i);
    total += p.sName.length + p.sFileName.length;
  }
  return total;
})"), 1) && js->run();
  if (!jsOk) std::fprintf(stderr, "%s\n", qPrintable(js->lastError().text()));

  auto vb = createVbScriptEngine();
  vb->addNamedItem(QStringLiteral("Album"), album, ScriptEngine::kItemVisible);
  vb->addCode(QStringLiteral(R"(
Function Walk()
  Dim i, count, p, total
  count = Album.Count
  total = 0
  For i = 1 To count
    Set p = Album.Item(i)
    total = total + Len(p.sName) + Len(p.sFileName)
  Next
  Walk = total
End Function)"), 1);
  vb->run();

  long long objectsTotal = 0, plainTotal = 0, vbTotal = 0;
  const double tObjects = best(5, [&] { objectsTotal = callWalk(*js, "WalkObjects"); });
  const double tPlain = best(5, [&] { plainTotal = callWalk(*js, "WalkPlain"); });
  const double tVb = best(5, [&] { vbTotal = callWalk(*vb, "Walk"); });

  const bool agree = objectsTotal == plainTotal && plainTotal == vbTotal && objectsTotal > 0;
  if (!agree) std::printf("  the loops disagree: %lld, %lld, %lld\n", objectsTotal, plainTotal, vbTotal);
  const double r1 = tObjects / tPlain, r2 = tVb / tObjects;
  const bool ok1 = agree && r1 <= 3.0, ok2 = agree && r2 <= 3.0;
  std::printf("  %-48s %10.3f ms\n", "JScript loop over the pictures' wrappers", tObjects * 1e3);
  std::printf("  %-48s %10.3f ms\n", "JScript loop over plain objects", tPlain * 1e3);
  std::printf("  %-48s %10.3f ms\n", "VBScript loop over the pictures", tVb * 1e3);
  std::printf("  %-48s %10.2f   limit %6.2f   %s\n", "wrappers / plain objects", r1, 3.0, ok1 ? "ok" : "MISSED");
  std::printf("  %-48s %10.2f   limit %6.2f   %s\n", "VBScript / JScript", r2, 3.0, ok2 ? "ok" : "MISSED");
  std::printf(ok1 && ok2 ? "all figures met\n" : "SOME FIGURES MISSED\n");
  return ok1 && ok2 ? 0 : 1;
}
