// The fixture of the object-model tests.
#include "tests/automation/objects/objectstest.h"

#include "core/albumdoc.h"

namespace objects_test {

// Runs a script body against the fixture's album and gives back one string for a test to compare.
// Run wraps the body in Function Main, gets a fresh engine from Engine and passes the result to
// Show. SetUp must have succeeded first, since Engine uses album without checking it.
QString Show(const AutoVariant &value) {
  const QString text = value.isNull() || value.isObject() || value.isArray() ? QString() : value.toString();
  return value.typeName() + u':' + text;
}

void ObjectsFixture::SetUp() {
  ViewFixture::SetUp();
  view = AlbumWith({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  ASSERT_NE(view, nullptr);
  album = Album(view);
  ASSERT_NE(album, nullptr);
}

void ObjectsFixture::TearDown() { ViewFixture::TearDown(); }

std::unique_ptr<ObjectScript> ObjectsFixture::Engine() {
  auto run = std::make_unique<ObjectScript>();
  AutoDispatch *app = GetAppDispatch();
  run->engine->addNamedItem(QStringLiteral("App"), AutoObject(app), ScriptEngine::kItemVisible);
  // Gives back the reference that GetAppDispatch handed out.
  app->release();
  run->engine->addNamedItem(QStringLiteral("Alb"), AlbumObject(album), ScriptEngine::kItemVisible);
  return run;
}

QString ObjectsFixture::Run(const QString &body) {
  auto run = Engine();
  const QString script = QStringLiteral("Function Main()\n") + body + QStringLiteral("\nEnd Function\n");
  AutoVariant result;
  // The chain stops at the first step that fails, so lastError describes that step.
  if (!run->engine->addCode(script) || !run->engine->run() ||
      !run->engine->callRoutine(QStringLiteral("Main"), {}, &result)) {
    const ScriptError &e = run->engine->lastError();
    return QStringLiteral("error %1: %2").arg(e.number).arg(e.description);
  }
  return Show(result);
}

}  // namespace objects_test
