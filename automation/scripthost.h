// The script host: runs scripts in VBScript or JScript with the program's objects. A ScriptRunner
// is one run-script window's engine side: it holds the script and its language, starts a fresh
// engine for every run with the named items "myWScript" (the host object) and "App", calls the
// entry routine with an album, a picture and a number, keeps the routine's result as text, writes
// its trace lines and errors (with their line) and tells its window through signals. Scripts are
// run from three roads: a window (the Run script dialog drives a runner), a request posted from
// any thread and run on the user-interface thread, and CallScriptFunction for the album's own
// scripts (dynamic keywords, display strings, the advanced search). Objects a script creates with
// an event prefix call the script's routines when they fire their events.
//
// Scripts run on the user-interface thread. While one runs, a watch thread asks its engine now
// and then for a turn between two statements (in JScript, at a step of a loop or a call of a
// function): the windows paint, and Esc, the Stop button or closing a window stop the script
// (other input and commands wait for it, as during every long loop). The watch also stops a
// script, as out of memory, once the program has grown by more than a script may take.
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "automation/autodispatch.h"
#include "automation/scriptengine.h"
#include "automation/scriptsite.h"
#include "core/services.h"

class CQuirvelDoc;
class MyPicture;

// Language ids: the value that selects an engine, also the kind of a request and a custom tool.
namespace scriptlang {
constexpr int kFile = 1;          // a request kind: the script is a file, its extension gives the language
constexpr int kFileAlt = -1;      // the same
constexpr int kVBScript = 2;
constexpr int kJScript = 3;
constexpr int kProfileEngineBase = 100;  // 100 + n: the n-th engine of the profile
inline bool isFile(int kind) { return kind == kFile || kind == kFileAlt; }
}  // namespace scriptlang

// A further script engine named in the profile: the Settings value "ScriptEngine%d" (n from 1)
// holds its program id, its name and its file extension (with the dot), separated by "|" (runs of
// "|" count as one). This system has no such engines to create: they are listed (the Run script
// window's languages, the file filters), their scripts are known by the extension and coloured by
// it, and a run of one ends with the message that its engine cannot be created.
struct ScriptEngineInfo {
  QString sProgId;     // also the name in the language list
  int nId = 0;         // 100 + n
  QString sName;       // the description in the file filters
  QString sExtension;  // ".pls"
  bool bValid = false;

  // Takes a profile value: valid when it has the three parts.
  bool Parse(const QString &value, int id);
  const QString &GetExtension() const { return sExtension; }
};
// The engines of the profile, read at start-up (ReadScriptEngines); empty before.
QList<ScriptEngineInfo> &ProfileScriptEngines();
// Reads "ScriptEngine1", "ScriptEngine2", ... of section "Settings" up to the first empty value
// or the first one that does not parse.
QList<ScriptEngineInfo> ReadScriptEngines();
// The profile engine with that language id, or null.
const ScriptEngineInfo *ProfileScriptEngine(int language);

// One request to run or open a script, handed to the user-interface thread.
struct ScriptRequest {
  QString script;         // the script text or a file path
  bool show = false;      // show the window while the script runs
  bool editOnly = false;  // open the script for editing, do not run it
  int kind = scriptlang::kVBScript;
};
Q_DECLARE_METATYPE(ScriptRequest)

// The program's objects as scripts see them; installed by the automation objects. Each may be
// unset, and then scripts get Nothing.
struct ScriptObjects {
  std::function<AutoObject()> application;
  std::function<AutoObject(CQuirvelDoc *)> album;
  std::function<AutoObject(MyPicture *)> picture;
  // One of the program's own objects by its programmatic id; null for any other id.
  std::function<AutoObject(const QString &progId)> create;
};
ScriptObjects &ScriptHostObjects();

class ScriptRunner : public QObject, private ScriptSite {
  Q_OBJECT
 public:
  // Trace-line icons.
  static constexpr int kErrorIcon = 4;

  // runOnly: a runner for CallScriptFunction, never shown for editing.
  explicit ScriptRunner(bool runOnly = false, QObject *parent = nullptr);
  ~ScriptRunner() override;

  int language() const { return m_language; }
  void setLanguage(int language) { m_language = language; }
  // The script to run (the editor's text); the window sets it before each run.
  const QString &scriptText() const { return m_text; }
  void setScriptText(const QString &text) { m_text = text; }
  // The file the script came from, or empty.
  const QString &scriptFile() const { return m_file; }
  void setScriptFile(const QString &path) { m_file = path; }
  // Kind 1 or -1: loads the file, its extension choosing the language; any other kind: the text is
  // a script in that language. False (after telling the user) for an unknown type or a file that
  // cannot be read.
  bool setScript(const QString &scriptOrPath, int kind);
  // What the next run calls after the global code; an empty name clears it.
  void setNamedObject(const QString &routine, const AutoObject &named, MyPicture *picture, int value);
  // The Run button: starts a run, or stops the running engine. False when the engine could not start.
  bool onRun();
  // Stops the engine: interrupts it while it executes, else closes it.
  void stop();
  // Safe from any thread: makes the script that executes now end within a few statements.
  void interrupt(ScriptEngine::StopReason reason = ScriptEngine::StopReason::Stopped);
  // Safe from any thread: gives the host a turn between the next two statements.
  void requestYield();

  // The most the program may grow by while a script runs before the script is stopped as out of
  // memory (1 GiB unless set; tests set less).
  static std::uint64_t memoryLimit();
  static void setMemoryLimit(std::uint64_t bytes);
  bool succeeded() const { return !m_error; }
  bool isRunning() const { return m_running; }
  bool isExecuting() const { return m_executing; }
  bool isRunOnly() const { return m_runOnly; }
  // Zero-based line of the last script error, -1 for none.
  int errorLine() const { return m_errorLine; }
  // The entry routine's result as text, or its error.
  const QString &resultText() const { return m_result; }
  // "Run and stop": stop the engine once a run finished (set at first).
  bool runAndStop() const { return m_runAndStop; }
  void setRunAndStop(bool on) { m_runAndStop = on; }
  // Adds a trace line; a text with line breaks becomes several lines, the further ones indented.
  void addTraceLine(const QString &text, int colour = -1, int icon = -1);
  const QStringList &traceLines() const { return m_trace; }
  void clearTrace();
  // The window that shows this runner; closing the runner closes it (and the runner with it).
  void setWindow(QObject *window) { m_window = window; }
  QObject *window() const { return m_window; }
  // Destroys the window, or the runner when it has none.
  void close();

  // Connects the object's events to the script that runs now: each event the object fires calls
  // the script's routine named prefix + the event's name with the event's arguments, and the
  // routine's result goes back to the object. The connection lasts as long as the script's engine
  // (until Stop or the next run). False when no engine runs or the object fires no events.
  bool connectEvents(const AutoObject &object, const QString &prefix);

  // The runner whose script runs now on this thread, or null (the trace of App.Trace goes there).
  static ScriptRunner *current();

 signals:
  void traceLineAdded(const QString &text, int colour, int icon);
  void traceCleared();
  // setScript gave the runner a new script (its text, language and file).
  void scriptSet();
  // Running: an engine exists; executing: its code runs right now.
  void stateChanged(bool running, bool executing);
  // The zero-based line of a script error, for the window to mark.
  void errorLineSet(int line);

 private:
  // ScriptSite
  int messageBox(const QString &prompt, int buttons, const QString &title) override;
  std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
  void trace(const QString &text) override { addTraceLine(text); }
  AutoObject createObject(const QString &progId) override;
  void scriptError(const ScriptError &error) override;
  void yield() override;

  bool startEngine();
  void releaseEngine();
  void setState(bool running, bool executing);
  QString resultOf(const AutoVariant &value) const;

  class HostObject;
  class EventSink;
  class Watch;
  // For the length of an execution of the engine's code; the outermost one keeps the watch.
  class Executing {
   public:
    explicit Executing(ScriptRunner &runner);
    ~Executing();

   private:
    QPointer<ScriptRunner> m_runner;  // the script may close its runner
  };
  // Runs the routine of an event as the script's own code; Empty when the script has no such
  // routine or its engine is gone.
  AutoVariant callEventRoutine(const QString &routine, std::span<AutoVariant> args);
  int m_language = scriptlang::kVBScript;
  QString m_text, m_file;
  bool m_runOnly;
  bool m_running = false, m_executing = false, m_error = false, m_runAndStop = true;
  int m_errorLine = -1;
  QString m_routine, m_result;
  AutoObject m_named;
  MyPicture *m_picture = nullptr;
  int m_value = 0;
  QStringList m_trace;
  QPointer<QObject> m_window;
  std::mutex m_engineLock;  // guards m_engine against interrupt() from other threads
  std::unique_ptr<ScriptEngine> m_engine;
  // The connections of the objects whose events reach this engine's script.
  std::vector<std::shared_ptr<AutoEventSink>> m_eventSinks;
  AutoObject m_hostRef;  // myWScript; scripts may keep it past the runner
  MessageServiceScriptSite m_boxes;
  ScriptRunner *m_previous = nullptr;
  std::unique_ptr<Watch> m_watch;
  int m_executions = 0;
  bool m_inTurn = false;
};

// The window side, installed by the Run script dialog: opens a window on a runner (the window
// adopts it, showing it when asked). Without one, failures go to the log.
using ScriptWindowOpener = std::function<QObject *(ScriptRunner *runner, bool show)>;

class QuirvelScriptHost : public QObject, public ScriptHost {
  Q_OBJECT
 public:
  QuirvelScriptHost();
  ~QuirvelScriptHost() override;

  bool IsEngineInstalled(int language) const override;
  CallResult CallScriptFunction(const QString &script, const QString &function, CQuirvelDoc *album,
                                MyPicture *picture, long number, int language) override;
  bool RunScript(const QString &scriptOrPath, int language, bool show, bool post, bool editOnly) override;

  // Posts a request to the user-interface thread; safe from any thread. False when no host exists.
  static bool PostRequest(const ScriptRequest &request);
  // Runs or opens a request now (the handler of the posted message).
  void HandleRequest(const ScriptRequest &request);

  void setWindowOpener(ScriptWindowOpener opener) { m_openWindow = std::move(opener); }

 protected:
  bool event(QEvent *event) override;

 private:
  // Shows a failed runner in a window, or writes its trace to the log and drops it.
  void keepFailed(ScriptRunner *runner);
  ScriptWindowOpener m_openWindow;
};

// Installs the host as the program's script host.
void InstallScriptHost();
