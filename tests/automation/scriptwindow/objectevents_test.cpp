// Events of objects that a script creates with App.CreateObject and a prefix, in both languages:
// the event calls the script's routine named prefix + event with the event's arguments and its
// result goes back to the object; no prefix, no routine or an object without events change
// nothing but the calls; a script left running keeps receiving events until it is stopped; an
// error in an event's routine reaches the trace with its line.
#include <gtest/gtest.h>

#include "automation/autoevents.h"
#include "automation/automembertable.h"
#include "automation/objects/autoobjects.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"

namespace scriptwindow_test {
namespace {

// An object that fires events: Tick(n) fires Ticked(n) and answers what the handler returned
// (-1 when nobody handled it); Ring(text) fires Rang(text).
class Ticker : public TableDispatch {
 public:
  Ticker() : TableDispatch(Members()), m_events(Events()) {}
  QString typeName() const override { return QStringLiteral("Ticker"); }
  const AutoMemberTable *eventTable() const override { return &m_events.table(); }
  bool connectEvents(const std::shared_ptr<AutoEventSink> &sink) override {
    m_events.connect(sink);
    return true;
  }
  AutoEventSource &events() { return m_events; }

  static const AutoMemberTable &Members() {
    static const AutoMemberTable t({
        {QStringLiteral("Tick"), AutoMemberKind::Method, AutoType::Long, {AutoType::Long}},
        {QStringLiteral("Ring"), AutoMemberKind::Method, AutoType::Void, {AutoType::String}},
    });
    return t;
  }
  static const AutoMemberTable &Events() {
    static const AutoMemberTable t({
        {QStringLiteral("Ticked"), AutoMemberKind::Method, AutoType::Long, {AutoType::Long}},
        {QStringLiteral("Rang"), AutoMemberKind::Method, AutoType::Void, {AutoType::String}},
    });
    return t;
  }

 protected:
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    AutoVariant arg = args[0];
    const AutoVariant answer = m_events.fire(id, std::span<AutoVariant>(&arg, 1));
    if (id == 2) return AutoVariant();
    return AutoVariant::fromLong(answer.isEmpty() ? -1 : answer.toLong());
  }

 private:
  AutoEventSource m_events;
};

class ObjectEvents : public ScriptWindowFixture {
 protected:
  void SetUp() override {
    ScriptWindowFixture::SetUp();
    ScriptObjects &objects = ScriptHostObjects();
    programObjects = objects.create;
    objects.create = [this](const QString &progId) {
      if (progId.compare(QLatin1String("Test.Ticker"), Qt::CaseInsensitive) != 0) return programObjects(progId);
      auto *made = new Ticker;
      ticker = AutoObject(made);
      return AutoObject(made);
    };
  }
  void TearDown() override {
    ticker.reset();
    ScriptHostObjects().create = programObjects;
    ScriptWindowFixture::TearDown();
  }
  // Runs the script in a runner of its own; the runner stays for the test to look at.
  ScriptRunner &Run(int language, const char *script, bool runAndStop = true) {
    runner = std::make_unique<ScriptRunner>();
    runner->setRunAndStop(runAndStop);
    EXPECT_TRUE(runner->setScript(QString::fromUtf8(script), language));
    runner->onRun();
    return *runner;
  }
  Ticker *TheTicker() const { return static_cast<Ticker *>(ticker.get()); }

  std::function<AutoObject(const QString &)> programObjects;
  AutoObject ticker;
  std::unique_ptr<ScriptRunner> runner;
};

struct EventCase {
  const char *what;
  int language;
  const char *script;
  const char *trace;  // the trace lines joined by "|"
};

TEST_F(ObjectEvents, EventsCallThePrefixedRoutinesWithTheirArgumentsAndResults) {
  const EventCase cases[] = {
      {"VBScript: the routine gets the argument, the object its result", 2,
       "Set t = App.CreateObject(\"Test.Ticker\", \"tk_\")\n"
       "App.Trace \"got \" & t.Tick(5)\n"
       "t.Ring \"bell\"\n"
       "Function tk_Ticked(n)\n  App.Trace \"ticked \" & n\n  tk_Ticked = n * 2\nEnd Function\n"
       "Sub tk_Rang(what)\n  App.Trace \"rang \" & what\nEnd Sub\n",
       "ticked 5|got 10|rang bell"},
      {"JScript: the same, the routine's name without regard to case", 3,
       "var t = App.CreateObject('Test.Ticker', 'tk_');\n"
       "App.Trace('got ' + t.Tick(5));\n"
       "t.Ring('bell');\n"
       "function tk_Ticked(n) { App.Trace('ticked ' + n); return n * 2; }\n"
       "function TK_RANG(what) { App.Trace('rang ' + what); }\n",
       "ticked 5|got 10|rang bell"},
      {"VBScript: without a prefix no routine is called", 2,
       "Set t = App.CreateObject(\"Test.Ticker\", \"\")\nApp.Trace \"got \" & t.Tick(5)\n"
       "Function Ticked(n)\n  App.Trace \"called\"\nEnd Function\n",
       "got -1"},
      {"JScript: an event the script has no routine for goes unanswered", 3,
       "var t = App.CreateObject('Test.Ticker', 'tk_');\nApp.Trace('got ' + t.Tick(5));\nt.Ring('bell');\n"
       "function tk_Rang(what) { App.Trace('rang ' + what); }\n",
       "got -1|rang bell"},
      {"VBScript: an object that fires no events is made all the same", 2,
       "Set r = App.CreateObject(\"Quirvel.Rect\", \"rc_\")\nr.w = 30\nApp.Trace TypeName(r) & \" \" & r.w\n",
       "Rect 30"},
      {"JScript: two objects, two prefixes", 3,
       "var a = App.CreateObject('Test.Ticker', 'a_'); var b = App.CreateObject('Test.Ticker', 'b_');\n"
       "App.Trace(a.Tick(1) + ' ' + b.Tick(1));\n"
       "function a_Ticked(n) { return n + 10; }\nfunction b_Ticked(n) { return n + 20; }\n",
       "11 21"},
  };
  for (const EventCase &c : cases) {
    ScriptRunner &r = Run(c.language, c.script);
    EXPECT_TRUE(r.succeeded()) << c.what << ": " << r.traceLines().join(u'|').toStdString();
    EXPECT_EQ(r.traceLines().join(u'|').toStdString(), c.trace) << c.what;
    EXPECT_FALSE(r.isRunning()) << c.what;
  }
}

TEST_F(ObjectEvents, AScriptLeftRunningHearsEventsUntilItStops) {
  for (int language : {2, 3}) {
    const char *script = language == 2 ? "Set t = App.CreateObject(\"Test.Ticker\", \"on_\")\n"
                                         "Function on_Ticked(n)\n  App.Trace \"later \" & n\n  on_Ticked = n + 1\nEnd Function\n"
                                       : "var t = App.CreateObject('Test.Ticker', 'on_');\n"
                                         "function on_Ticked(n) { App.Trace('later ' + n); return n + 1; }\n";
    ScriptRunner &r = Run(language, script, false);
    ASSERT_TRUE(r.isRunning()) << language;
    ASSERT_NE(TheTicker(), nullptr);
    // The object fires on its own, after the script's code ended.
    AutoVariant arg = AutoVariant::fromLong(7);
    EXPECT_EQ(TheTicker()->events().fire(u"Ticked", std::span<AutoVariant>(&arg, 1)).toLong(), 8) << language;
    EXPECT_EQ(r.traceLines(), QStringList{QStringLiteral("later 7")}) << language;
    EXPECT_FALSE(r.isExecuting());

    // Stopped, the script's routines are gone: the object fires into nothing.
    r.stop();
    EXPECT_FALSE(TheTicker()->events().isConnected());
    EXPECT_TRUE(TheTicker()->events().fire(u"Ticked", std::span<AutoVariant>(&arg, 1)).isEmpty());
    EXPECT_EQ(r.traceLines().size(), 1);
  }
}

TEST_F(ObjectEvents, AnErrorInAnEventRoutineIsTracedWithItsLine) {
  const std::pair<int, const char *> scripts[] = {
      {2, "Set t = App.CreateObject(\"Test.Ticker\", \"tk_\")\nApp.Trace \"got \" & t.Tick(5)\n"
          "Function tk_Ticked(n)\n  tk_Ticked = n / 0\nEnd Function\n"},
      {3, "var t = App.CreateObject('Test.Ticker', 'tk_');\nApp.Trace('got ' + t.Tick(5));\n"
          "function tk_Ticked(n) {\n  return noSuchThing(n);\n}\n"},
  };
  for (const auto &[language, script] : scripts) {
    ScriptRunner &r = Run(language, script);
    const QStringList trace = r.traceLines();
    ASSERT_EQ(trace.size(), 2) << trace.join(u'|').toStdString();
    // The error's line is the routine's, and the script goes on with the unanswered event.
    EXPECT_TRUE(trace[0].startsWith(QStringLiteral("---> "))) << trace[0].toStdString();
    EXPECT_TRUE(trace[0].endsWith(QStringLiteral("\t\tLine:4"))) << trace[0].toStdString();
    EXPECT_EQ(trace[1], QStringLiteral("got -1"));
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.errorLine(), 3);
  }
}

TEST_F(ObjectEvents, CreateObjectOutsideAScriptConnectsNothing) {
  // Another program or a plug-in calls CreateObject with a prefix: there is no script to call.
  AutoDispatch *app = GetAppDispatch();
  const AutoObject hold(app);
  app->release();
  AutoVariant args[] = {AutoVariant(QStringLiteral("Test.Ticker")), AutoVariant(QStringLiteral("tk_"))};
  const AutoVariant made = app->invoke(app->memberId(u"CreateObject"), autoinvoke::kMethod, args);
  ASSERT_TRUE(made.isObject());
  EXPECT_EQ(made.objectValue(), TheTicker());
  EXPECT_FALSE(TheTicker()->events().isConnected());
}

}  // namespace
}  // namespace scriptwindow_test
