// The fixture of the object-model tests: the program's main window with an album of pictures
// written by the test, a VBScript engine that sees the application object as "App" and the album
// as "Alb", and helpers that run a script's Main and show its result as "TypeName:text".
#pragma once

#include "automation/objects/autoobjects.h"
#include "automation/scriptengine.h"
#include "tests/windows/viewtest.h"

namespace objects_test {

// The script site of the tests: message boxes answered OK, prompts with their default text,
// CreateObject making the program's objects.
struct ObjectSite : ScriptSite {
  int messageBox(const QString &, int, const QString &) override { return 1; }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &defaultText) override {
    return defaultText;
  }
  AutoObject createObject(const QString &progId) override { return CreateProgramObject(progId); }
};

// A value as "TypeName:text" (objects and Null without text).
QString Show(const AutoVariant &value);

struct ObjectScript {
  std::unique_ptr<ScriptEngine> engine = createVbScriptEngine();
  ObjectSite site;
  ObjectScript() { engine->setSite(&site); }
};

class ObjectsFixture : public view_test::ViewFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the lines as the body of Function Main with App and Alb visible; the result shown as
  // "TypeName:text", or "error N: description".
  QString Run(const QString &body);
  // A new engine for every run: objects a script keeps die with its engine.
  std::unique_ptr<ObjectScript> Engine();

  CQuirvelView *view = nullptr;
  CQuirvelDoc *album = nullptr;
};

}  // namespace objects_test
