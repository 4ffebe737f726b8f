// JScript on the program's objects: a loop that reads the comment and the file name of every
// picture of a 50,000-picture album through the album's picture objects (one made per step, as
// scripts get them), against the same loop over plain JavaScript objects holding the same strings
// in the same engine (limit: 3 times), and the same loop in VBScript against the JScript one
// (limit: 3 times).
// Each time is that of a run of ten walks in a row, per walk, the best of three runs; the runs of
// the three loops take turns, so that a slower spell of the machine does not fall on one loop
// alone. All three loops leave garbage to the engine's collector (the engine boxes each string
// whose length the loop reads, and the picture objects give new strings and objects), and a run
// that long pays for the collections its own garbage causes. A single walk would not: one walk
// over the plain objects leaves less garbage than it takes to start a collection, so the best of
// single walks is one that left its collection to the next walk, while every walk over the
// picture objects starts at least one.
// Usage: jscript_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <cstdio>

#include "automation/objects/autoobjects.h"
#include "automation/scriptengine.h"
#include "core/albumdoc.h"

namespace {

constexpr int kRuns = 3;
constexpr int kWalksPerRun = 10;

// Seconds per walk of one run of kWalksPerRun walks, kept in *best when it is the best so far.
template <class F>
void run(double *best, F walk) {
  QElapsedTimer t;
  t.start();
  for (int w = 0; w < kWalksPerRun; ++w) walk();
  *best = std::min(*best, t.nsecsElapsed() / 1e9 / kWalksPerRun);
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
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
  std::printf("Reading the comment and the file name of %d pictures in a script loop\n", n);
  CQuirvelDoc album;
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture(&album, QStringLiteral("/photos/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')), PictureKind::Jpeg,
                            MyPicture::NoThumbnail{false});
    p->sComment = QStringLiteral("Picture %1").arg(i);
    album.AppendPicture(p);
  }
  const AutoObject albumObject = AlbumObject(&album);

  auto js = createJScriptEngine();
  js->addNamedItem(QStringLiteral("Alb"), albumObject, ScriptEngine::kItemVisible);
  // The plain objects hold the strings the pictures give, linked as the pictures are.
  const bool jsOk = js->addCode(QStringLiteral(R"(
var first = null;
(function () {
  var last = null;
  for (var p = Alb.GetPicture(0); p !== null; p = p.next) {
    var o = { sComment: p.sComment, sFileName: p.sFileName, next: null };
    if (last === null) first = o; else last.next = o;
    last = o;
  }
})();
function WalkObjects() {
  var total = 0;
  for (var p = Alb.GetPicture(0); p !== null; p = p.next) total += p.sComment.length + p.sFileName.length;
  return total;
}
function WalkPlain() {
  var total = 0;
  for (var p = first; p !== null; p = p.next) total += p.sComment.length + p.sFileName.length;
  return total;
})"), 1) && js->run();
  if (!jsOk) std::fprintf(stderr, "%s\n", qPrintable(js->lastError().text()));

  auto vb = createVbScriptEngine();
  vb->addNamedItem(QStringLiteral("Alb"), albumObject, ScriptEngine::kItemVisible);
  vb->addCode(QStringLiteral(R"(
Function Walk()
  Dim p, total
  total = 0
  Set p = Alb.GetPicture(0)
  Do While Not p Is Nothing
    total = total + Len(p.sComment) + Len(p.sFileName)
    Set p = p.next
  Loop
  Walk = total
End Function)"), 1);
  vb->run();

  long long objectsTotal = 0, plainTotal = 0, vbTotal = 0;
  double tObjects = 1e30, tPlain = 1e30, tVb = 1e30;
  for (int r = 0; r < kRuns; ++r) {
    run(&tObjects, [&] { objectsTotal = callWalk(*js, "WalkObjects"); });
    run(&tPlain, [&] { plainTotal = callWalk(*js, "WalkPlain"); });
    run(&tVb, [&] { vbTotal = callWalk(*vb, "Walk"); });
  }

  const bool agree = objectsTotal == plainTotal && plainTotal == vbTotal && objectsTotal > 0;
  if (!agree) std::printf("  the loops disagree: %lld, %lld, %lld\n", objectsTotal, plainTotal, vbTotal);
  const double r1 = tObjects / tPlain, r2 = tVb / tObjects;
  const bool ok1 = agree && r1 <= 3.0, ok2 = agree && r2 <= 3.0;
  std::printf("  %-48s %10.3f ms\n", "JScript loop over the picture objects", tObjects * 1e3);
  std::printf("  %-48s %10.3f ms\n", "JScript loop over plain objects", tPlain * 1e3);
  std::printf("  %-48s %10.3f ms\n", "VBScript loop over the picture objects", tVb * 1e3);
  std::printf("  %-48s %10.2f   limit %6.2f   %s\n", "picture objects / plain objects", r1, 3.0, ok1 ? "ok" : "MISSED");
  std::printf("  %-48s %10.2f   limit %6.2f   %s\n", "VBScript / JScript", r2, 3.0, ok2 ? "ok" : "MISSED");
  std::printf(ok1 && ok2 ? "all figures met\n" : "SOME FIGURES MISSED\n");
  return ok1 && ok2 ? 0 : 1;
}
