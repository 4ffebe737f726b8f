// The VBScript engine against JScript on QJSEngine: a loop that reads two string properties of
// 50,000 objects of the program (made per request, as picture wrappers are), through the
// dispatch interface for VBScript and through QObject properties for JScript. Limit: the
// VBScript loop takes at most 3 times the JScript one.
// Usage: vbscript_bench [objects]   (default 50000). Exit status 1 when the figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtQml/QJSEngine>
#include <cstdio>

#include "automation/scriptengine.h"
#include "tests/automation/fakeautomation.h"

namespace {

class JsItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString sName READ name CONSTANT)
  Q_PROPERTY(QString sFileName READ file CONSTANT)
 public:
  JsItem(QString name, QString file) : m_name(std::move(name)), m_file(std::move(file)) {}
  QString name() const { return m_name; }
  QString file() const { return m_file; }

 private:
  QString m_name, m_file;
};

class JsCollection : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Count READ count CONSTANT)
 public:
  explicit JsCollection(int count) : m_count(count) {}
  int count() const { return m_count; }
  Q_INVOKABLE QObject *Item(int i) const {
    // Owned by the script engine, like a wrapper made for one request.
    return new JsItem(QStringLiteral("Picture %1").arg(i), QStringLiteral("/photos/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
  }

 private:
  int m_count;
};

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

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
  std::printf("Reading two string properties of %d objects in a script loop\n", n);

  auto engine = createVbScriptEngine();
  AutoObject album(new fakeauto::FakeCollection(n, true));
  engine->addNamedItem(QStringLiteral("Album"), album, ScriptEngine::kItemVisible);
  engine->addCode(QStringLiteral(R"(
Function Walk()
  Dim i, count, p, total
  count = Album.Count
  For i = 1 To count
    Set p = Album.Item(i)
    total = total + Len(p.sName) + Len(p.sFileName)
  Next
  Walk = total
End Function)"));
  engine->run();
  long long vbTotal = 0;
  const double vb = best(5, [&] {
    AutoVariant r;
    if (!engine->callRoutine(QStringLiteral("Walk"), {}, &r)) std::fprintf(stderr, "%s\n", qPrintable(engine->lastError().text()));
    vbTotal = r.toLong();
  });

  QJSEngine js;
  JsCollection coll(n);
  js.globalObject().setProperty(QStringLiteral("Album"), js.newQObject(&coll));
  js.evaluate(QStringLiteral(R"(
function Walk() {
  var count = Album.Count, total = 0;
  for (var i = 1; i <= count; i++) {
    var p = Album.Item(i);
    total += p.sName.length + p.sFileName.length;
  }
  return total;
})"));
  QJSValue walk = js.globalObject().property(QStringLiteral("Walk"));
  long long jsTotal = 0;
  const double jsTime = best(5, [&] {
    jsTotal = walk.call().toInt();
    js.collectGarbage();
  });

  if (vbTotal != jsTotal) std::printf("  the loops disagree: %lld against %lld\n", vbTotal, jsTotal);
  const bool ok = vbTotal == jsTotal && vb <= 3.0 * jsTime;
  std::printf("  %-44s %12.3f ms\n", "VBScript loop", vb * 1e3);
  std::printf("  %-44s %12.3f ms\n", "JScript loop on QJSEngine", jsTime * 1e3);
  std::printf("  %-44s %12.2f   limit %12.2f   %s\n", "ratio", vb / jsTime, 3.0, ok ? "ok" : "MISSED");
  std::printf(ok ? "all figures met\n" : "SOME FIGURES MISSED\n");
  return ok ? 0 : 1;
}

#include "vbscript_bench.moc"
