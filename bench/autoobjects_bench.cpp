// The object model from VBScript: a loop over a 50,000-picture album that reads the comment and
// the file name of every picture through the picture objects (one made per step, as scripts get
// them), for comparison with the same loop in the other script engines. Prints the time per
// picture.
// Usage: autoobjects_bench [pictures]   (default 50000).
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <cstdio>

#include "automation/objects/autoobjects.h"
#include "automation/scriptengine.h"
#include "core/albumdoc.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
  CQuirvelDoc album;
  for (int i = 0; i < count; ++i) {
    auto *p = new MyPicture(&album, QStringLiteral("/pictures/p%1.jpg").arg(i), PictureKind::Jpeg, MyPicture::NoThumbnail{false});
    p->sComment = QStringLiteral("comment %1").arg(i);
    album.AppendPicture(p);
  }
  std::unique_ptr<ScriptEngine> engine = createVbScriptEngine();
  engine->addNamedItem(QStringLiteral("Alb"), AlbumObject(&album), ScriptEngine::kItemVisible);
  const QString script = QStringLiteral(
      "Function Walk()\n"
      "  Dim p, n, total\n"
      "  Set p = Alb.GetPicture(0)\n"
      "  Do While Not p Is Nothing\n"
      "    total = total + Len(p.sComment) + Len(p.sFileName)\n"
      "    n = n + 1\n"
      "    Set p = p.next\n"
      "  Loop\n"
      "  Walk = n\n"
      "End Function\n");
  if (!engine->addCode(script) || !engine->run()) {
    std::fprintf(stderr, "%s\n", qPrintable(engine->lastError().text()));
    return 2;
  }
  QElapsedTimer timer;
  timer.start();
  AutoVariant walked;
  if (!engine->callRoutine(QStringLiteral("Walk"), {}, &walked) || walked.toLong() != count) {
    std::fprintf(stderr, "the loop did not walk the album: %s\n", qPrintable(engine->lastError().text()));
    return 2;
  }
  const double ms = timer.nsecsElapsed() / 1e6;
  std::printf("VBScript: %d pictures, comment and file name each: %.1f ms (%.2f us per picture)\n", count, ms,
              ms * 1000.0 / count);
  return 0;
}
