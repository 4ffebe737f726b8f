// The script host: runners (the engine side of a run-script window), the host object that every
// script sees as myWScript, the requests posted from any thread, and CallScriptFunction.
#include "automation/scripthost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <atomic>
#include <optional>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "automation/autodate.h"
#include "automation/autoerror.h"
#include "automation/automembertable.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/scriptfile.h"
#include "core/strftime.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids/scripthost_ids.h"

namespace {

const QString kLogTag = QStringLiteral("SCR");
// The status code of a routine that the script does not define, and its text.
constexpr std::uint32_t kUnknownName = 0x80020006u;
constexpr int kInvalidArgument = int(0x80070057u);

thread_local ScriptRunner *t_current = nullptr;
QuirvelScriptHost *g_host = nullptr;

// How often a running script gives the host a turn (the windows paint, Esc and Stop come through),
// and how often its memory is looked at.
constexpr std::chrono::milliseconds kTurnInterval(100);
constexpr std::chrono::milliseconds kMemoryInterval(20);
std::atomic<std::uint64_t> g_memoryLimit{std::uint64_t(1) << 30};

// The memory the program holds now (its resident pages), 0 when the system does not say.
std::uint64_t residentBytes() {
  long total = 0, resident = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &total, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident > 0 ? std::uint64_t(resident) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

QString text(int id) { return theApp.LoadString(id); }

// The language of a script file: VBScript and JScript by the file's kind, the engines of the
// profile by their extension (the text from the last "." of the file name).
int languageOfFile(const QString &path) {
  if (const int language = ScriptLanguageOfFile(path)) return language;
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return 0;
  const QString extension = name.mid(dot);
  for (const ScriptEngineInfo &engine : ProfileScriptEngines())
    if (engine.sExtension.compare(extension, Qt::CaseInsensitive) == 0) return engine.nId;
  return 0;
}

}  // namespace

bool ScriptEngineInfo::Parse(const QString &value, int id) {
  nId = id;
  const QStringList parts = value.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  sProgId = parts.value(0).trimmed();
  sName = parts.value(1).trimmed();
  sExtension = parts.value(2).trimmed();
  bValid = parts.size() >= 3 && !sProgId.isEmpty() && !sName.isEmpty() && !sExtension.isEmpty();
  return bValid;
}

QList<ScriptEngineInfo> &ProfileScriptEngines() {
  static QList<ScriptEngineInfo> engines;
  return engines;
}

QList<ScriptEngineInfo> ReadScriptEngines() {
  QList<ScriptEngineInfo> engines;
  for (int n = 1;; ++n) {
    const QString value = theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("ScriptEngine%1").arg(n));
    ScriptEngineInfo engine;
    if (value.isEmpty() || !engine.Parse(value, scriptlang::kProfileEngineBase + n)) break;
    engines.append(engine);
  }
  return engines;
}

const ScriptEngineInfo *ProfileScriptEngine(int language) {
  for (const ScriptEngineInfo &engine : ProfileScriptEngines())
    if (engine.nId == language) return &engine;
  return nullptr;
}

ScriptObjects &ScriptHostObjects() {
  static ScriptObjects objects;
  return objects;
}

// ---------------------------------------------------------------------------------------------
// myWScript: App (read-only, writes refused) and HostCreateObject.

class ScriptRunner::HostObject : public TableDispatch {
 public:
  HostObject() : TableDispatch(table()) {}
  static const AutoMemberTable &table() {
    static const AutoMemberTable t({
        {QStringLiteral("App"), AutoMemberKind::ReadOnlyRefusing, AutoType::Object, {}},
        {QStringLiteral("HostCreateObject"), AutoMemberKind::Method, AutoType::Object, {AutoType::Variant}},
    });
    return t;
  }
  QString typeName() const override { return QStringLiteral("myWScript"); }

 protected:
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    const ScriptObjects &objects = ScriptHostObjects();
    if (id == 1) return AutoVariant(objects.application ? objects.application() : AutoObject());
    if (!args[0].isString()) throw AutoError(kInvalidArgument);
    AutoObject o = objects.create ? objects.create(args[0].stringValue()) : AutoObject();
    if (!o) throw AutoError(kInvalidArgument);
    return AutoVariant(o);
  }
};

// ---------------------------------------------------------------------------------------------
// The events of an object that a script created with a prefix: each becomes a call of the script
// routine named by the prefix and the event. The names are taken when the object connects, so the
// sink never looks at the object again.

class ScriptRunner::EventSink : public AutoEventSink {
 public:
  EventSink(ScriptRunner *runner, const AutoMemberTable &events, const QString &prefix) : m_runner(runner) {
    for (int id = 1; id <= events.count(); ++id) m_routines << prefix + events.member(id).name;
  }
  AutoVariant onEvent(int id, std::span<AutoVariant> args) override {
    if (!m_runner || id < 1 || id > m_routines.size()) return AutoVariant();
    return m_runner->callEventRoutine(m_routines[id - 1], args);
  }

 private:
  QPointer<ScriptRunner> m_runner;
  QStringList m_routines;
};

// ---------------------------------------------------------------------------------------------
// The watch over a running script: its turns and its memory.

class ScriptRunner::Watch {
 public:
  explicit Watch(ScriptRunner &runner) : m_runner(runner), m_base(residentBytes()), m_thread([this] { run(); }) {}
  ~Watch() {
    {
      const std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

 private:
  void run() {
    auto nextTurn = std::chrono::steady_clock::now() + kTurnInterval;
    bool stopped = false;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kMemoryInterval, [this] { return m_stop; })) {
      const std::uint64_t now = residentBytes();
      if (!stopped && m_base && now > m_base && now - m_base > memoryLimit()) {
        m_runner.interrupt(ScriptEngine::StopReason::OutOfMemory);
        stopped = true;
      }
      if (std::chrono::steady_clock::now() >= nextTurn) {
        m_runner.requestYield();
        nextTurn = std::chrono::steady_clock::now() + kTurnInterval;
      }
    }
  }

  ScriptRunner &m_runner;
  const std::uint64_t m_base;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

ScriptRunner::Executing::Executing(ScriptRunner &runner) : m_runner(&runner) {
  if (runner.m_executions++ == 0) runner.m_watch = std::make_unique<Watch>(runner);
}

ScriptRunner::Executing::~Executing() {
  if (m_runner && --m_runner->m_executions == 0) m_runner->m_watch.reset();
}

std::uint64_t ScriptRunner::memoryLimit() { return g_memoryLimit.load(std::memory_order_relaxed); }

void ScriptRunner::setMemoryLimit(std::uint64_t bytes) { g_memoryLimit.store(bytes, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// ScriptRunner

ScriptRunner::ScriptRunner(bool runOnly, QObject *parent)
    : QObject(parent), m_runOnly(runOnly), m_hostRef(new HostObject) {}

ScriptRunner::~ScriptRunner() {
  releaseEngine();
  if (t_current == this) t_current = m_previous;
}

ScriptRunner *ScriptRunner::current() { return t_current; }

bool ScriptRunner::setScript(const QString &scriptOrPath, int kind) {
  if (!scriptlang::isFile(kind)) {
    m_language = kind;
    m_text = scriptOrPath;
    emit scriptSet();
    return true;
  }
  m_file = scriptOrPath;
  const int language = languageOfFile(scriptOrPath);
  if (language == 0) {
    MessageService::show(text(ids::IDS_SCRIPT_UNKNOWN_TYPE), text(ids::IDS_SCRIPT_WARNING), mb::MB_OK);
    return false;
  }
  m_language = language;
  const std::optional<QString> code = ReadScriptFile(scriptOrPath, nullptr);
  if (!code) {
    m_error = true;
    const QString message = text(ids::IDS_SCRIPT_FILE_UNREADABLE).replace(QStringLiteral("%s"), scriptOrPath);
    addTraceLine(message, -1, kErrorIcon);
    if (!m_runOnly) MessageService::show(message, text(ids::IDS_SCRIPT_WARNING), mb::MB_OK | mb::MB_ICONWARNING);
    return false;
  }
  m_text = *code;
  emit scriptSet();
  return true;
}

void ScriptRunner::setNamedObject(const QString &routine, const AutoObject &named, MyPicture *picture, int value) {
  m_routine = routine;
  m_named = named;
  m_picture = picture;
  m_value = value;
}

void ScriptRunner::addTraceLine(const QString &line, int colour, int icon) {
  if (!line.contains(QLatin1Char('\n'))) {
    m_trace << line;
    emit traceLineAdded(line, colour, icon);
    return;
  }
  bool first = true;
  for (const QString &part : line.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
    const QString shown = first ? part : QStringLiteral("\t") + part;
    m_trace << shown;
    emit traceLineAdded(shown, first ? colour : -1, first ? icon : -1);
    first = false;
  }
}

void ScriptRunner::clearTrace() {
  m_trace.clear();
  emit traceCleared();
}

int ScriptRunner::messageBox(const QString &prompt, int buttons, const QString &title) {
  return m_boxes.messageBox(prompt, buttons, title);
}

std::optional<QString> ScriptRunner::inputBox(const QString &prompt, const QString &title, const QString &defaultText) {
  return m_boxes.inputBox(prompt, title, defaultText);
}

AutoObject ScriptRunner::createObject(const QString &progId) {
  const ScriptObjects &objects = ScriptHostObjects();
  return objects.create ? objects.create(progId) : AutoObject();
}

void ScriptRunner::scriptError(const ScriptError &error) {
  const int line = error.line > 0 ? error.line : 0;
  addTraceLine(QStringLiteral("---> %1: \t%2\t\tLine:%3").arg(error.source, error.description).arg(line), -1,
               kErrorIcon);
  m_errorLine = line - 1;
  if (m_errorLine >= 0) emit errorLineSet(m_errorLine);
  m_error = true;
}

void ScriptRunner::setState(bool running, bool executing) {
  if (running == m_running && executing == m_executing) return;
  m_running = running;
  m_executing = executing;
  emit stateChanged(running, executing);
}

bool ScriptRunner::startEngine() {
  std::unique_ptr<ScriptEngine> engine;
  if (m_language == scriptlang::kVBScript) engine = createVbScriptEngine();
  else if (m_language == scriptlang::kJScript) engine = createJScriptEngine();
  // Engines of the profile (100 + n) name components that this system does not have: none is made.
  if (!engine) return false;
  engine->setSite(this);
  engine->addNamedItem(QStringLiteral("myWScript"), m_hostRef,
                       ScriptEngine::kItemVisible | ScriptEngine::kItemGlobalMembers);
  const ScriptObjects &objects = ScriptHostObjects();
  engine->addNamedItem(QStringLiteral("App"), objects.application ? objects.application() : AutoObject(),
                       ScriptEngine::kItemVisible);
  const std::lock_guard lock(m_engineLock);
  m_engine = std::move(engine);
  return true;
}

void ScriptRunner::releaseEngine() {
  // The script's routines go with its engine: the objects it connected fire into nothing.
  m_eventSinks.clear();
  std::unique_ptr<ScriptEngine> engine;
  {
    const std::lock_guard lock(m_engineLock);
    engine.swap(m_engine);
  }
}

bool ScriptRunner::connectEvents(const AutoObject &object, const QString &prefix) {
  if (!m_engine || !object || prefix.isEmpty()) return false;
  const AutoMemberTable *events = object->eventTable();
  if (!events) return false;
  auto sink = std::make_shared<EventSink>(this, *events, prefix);
  if (!object->connectEvents(sink)) return false;
  m_eventSinks.push_back(std::move(sink));
  return true;
}

AutoVariant ScriptRunner::callEventRoutine(const QString &routine, std::span<AutoVariant> args) {
  ScriptEngine *engine = m_engine.get();
  if (!engine || !engine->hasRoutine(routine)) return AutoVariant();
  // The routine runs as the script's own code: its trace comes here and Stop interrupts it.
  ScriptRunner *const previous = t_current;
  t_current = this;
  const bool wasExecuting = m_executing;
  if (!wasExecuting) setState(m_running, true);
  const QPointer<ScriptRunner> self(this);
  AutoVariant result;
  {
    const Executing executing(*this);
    if (!engine->callRoutine(routine, args, &result)) result = AutoVariant();
  }
  t_current = previous;
  if (!self) return result;
  if (!wasExecuting) setState(m_running, false);
  return result;
}

void ScriptRunner::interrupt(ScriptEngine::StopReason reason) {
  const std::lock_guard lock(m_engineLock);
  if (m_engine) m_engine->interrupt(reason);
}

void ScriptRunner::requestYield() {
  const std::lock_guard lock(m_engineLock);
  if (m_engine) m_engine->requestYield();
}

void ScriptRunner::yield() {
  // A turn of the host: the windows paint; Esc, a click on Stop or closing a window stop the
  // script, while other input and commands wait for it, as during every long loop. This script
  // re-entered from inside its turn (an event routine it connected, fired meanwhile) takes no turn
  // of its own; another script run meanwhile (a caption painted) has its own runner and turns.
  if (m_inTurn || !Services().beginLongWork) return;
  const QPointer<ScriptRunner> self(this);
  m_inTurn = true;
  bool stopped = false;
  {
    const std::unique_ptr<LongWorkPump> turn = Services().beginLongWork();
    turn->pump();
    stopped = theApp.busy().bAbort;
  }
  if (!self) return;
  m_inTurn = false;
  if (stopped) interrupt();
}

void ScriptRunner::stop() {
  if (t_current == this) t_current = m_previous;
  if (m_executing) {
    // The run ends by itself once the engine sees the interrupt.
    interrupt();
    return;
  }
  releaseEngine();
  setState(false, false);
}

QString ScriptRunner::resultOf(const AutoVariant &v) const {
  switch (v.type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return QString::number(v.toLong());
    case VarType::Single:
    case VarType::Double:
      return QString::asprintf("%g", v.toDouble());
    case VarType::Date: {
      const autodate::Parts p = autodate::split(v.dateValue());
      const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
      return FormatLocalTime(dt.toSecsSinceEpoch(), theApp.settings().strDateTimeFormat, 512);
    }
    case VarType::String:
      return v.stringValue();
    case VarType::Boolean:
      return v.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return QString();
  }
}

bool ScriptRunner::onRun() {
  if (m_running) {
    stop();
    return true;
  }
  if (!startEngine()) {
    theApp.WriteLog(QStringLiteral("Failed to create script engine."), kLogTag, 0x80040154u);
    MessageService::show(text(ids::IDS_SCRIPT_ENGINE_FAILED), QString(), mb::MB_OK | mb::MB_ICONWARNING);
    return false;
  }
  m_errorLine = -1;
  m_result.clear();
  m_previous = t_current;
  t_current = this;
  // The engine may be replaced by a stop from inside the script: keep this run's one.
  ScriptEngine *engine = m_engine.get();
  const bool parsed = engine->addCode(m_text, 1);
  setState(true, true);
  const QPointer<ScriptRunner> self(this);
  // A failed call's result says why, in the form of the error codes scripts see.
  const auto errorText = [](const ScriptError &e) {
    const std::uint32_t code = e.number > 0 && e.number < 65536 ? 0x800A0000u | std::uint32_t(e.number) : std::uint32_t(e.number);
    return QStringLiteral("Error:%1: %2").arg(code, 8, 16, QLatin1Char('0')).arg(e.description);
  };
  std::optional<Executing> executing;
  if (parsed) executing.emplace(*this);
  if (!parsed || !engine->run()) {
    if (!self) return false;
    executing.reset();
    // Nothing of the script ran when it did not parse: its engine is still this run's.
    if (!parsed) m_result = errorText(engine->lastError());
    m_executing = false;
    stop();
    return true;
  }
  if (!self) return false;
  if (!m_routine.isEmpty() && m_named) {
    const ScriptObjects &objects = ScriptHostObjects();
    AutoObject picture = m_picture && objects.picture ? objects.picture(m_picture) : AutoObject();
    const AutoVariant args[] = {AutoVariant(m_named), AutoVariant(picture), AutoVariant::fromLong(m_value)};
    AutoVariant value;
    if (!engine->hasRoutine(m_routine)) {
      m_error = true;
      m_result = QStringLiteral("Error:%1: %2").arg(kUnknownName, 8, 16, QLatin1Char('0')).arg(QStringLiteral("Unknown name."));
      addTraceLine(m_result, -1, kErrorIcon);
    } else if (engine->callRoutine(m_routine, args, &value)) {
      m_result = resultOf(value);
    } else {
      if (!self) return false;
      m_error = true;
      m_result = errorText(engine->lastError());
    }
    if (!self) return false;
  }
  executing.reset();
  setState(m_running, false);
  if (m_runAndStop) stop();
  return true;
}

void ScriptRunner::close() {
  if (m_window) m_window->deleteLater();
  else deleteLater();
}

// ---------------------------------------------------------------------------------------------
// The host

QuirvelScriptHost::QuirvelScriptHost() {
  qRegisterMetaType<ScriptRequest>();
  g_host = this;
}

QuirvelScriptHost::~QuirvelScriptHost() {
  if (g_host == this) g_host = nullptr;
}

bool QuirvelScriptHost::IsEngineInstalled(int language) const {
  return language == scriptlang::kVBScript || language == scriptlang::kJScript;
}

void QuirvelScriptHost::keepFailed(ScriptRunner *runner) {
  if (!runner->window() && m_openWindow) runner->setWindow(m_openWindow(runner, true));
  if (runner->window()) return;
  // No window to show the error in: the log keeps it.
  for (const QString &line : runner->traceLines()) theApp.WriteLog(line, kLogTag);
  runner->deleteLater();
}

ScriptHost::CallResult QuirvelScriptHost::CallScriptFunction(const QString &script, const QString &function,
                                                             CQuirvelDoc *album, MyPicture *picture, long number,
                                                             int language) {
  CallResult result;
  if (script.isEmpty() || function.isEmpty()) return result;
  // Scripts see whole albums, never one whose rest is still being read.
  CQuirvelDoc::FinishAllReadingRest();
  auto *runner = new ScriptRunner(true);
  if (runner->setScript(script, language)) {
    const ScriptObjects &objects = ScriptHostObjects();
    runner->setNamedObject(function, album && objects.album ? objects.album(album) : AutoObject(), picture,
                           int(number));
    runner->onRun();
    result.ok = runner->succeeded();
    runner->setNamedObject(QString(), AutoObject(), nullptr, 0);
    result.text = runner->resultText();
  }
  if (runner->succeeded()) delete runner;
  else keepFailed(runner);
  return result;
}

bool QuirvelScriptHost::RunScript(const QString &scriptOrPath, int language, bool show, bool post, bool editOnly) {
  CQuirvelDoc::FinishAllReadingRest();
  ScriptRequest request;
  request.script = scriptOrPath;
  request.show = show;
  request.editOnly = editOnly;
  request.kind = language;
  if (post) return PostRequest(request);
  HandleRequest(request);
  return true;
}

bool QuirvelScriptHost::PostRequest(const ScriptRequest &request) {
  if (!g_host) return false;
  return PostAppMessage(g_host, msg::WM_RUNSCRIPT, 0, 0, QVariant::fromValue(request));
}

bool QuirvelScriptHost::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    auto *e = static_cast<AppMessageEvent *>(event);
    if (e->message() == msg::WM_RUNSCRIPT) {
      if (e->payload().canConvert<ScriptRequest>()) HandleRequest(e->payload().value<ScriptRequest>());
      return true;
    }
  }
  return QObject::event(event);
}

void QuirvelScriptHost::HandleRequest(const ScriptRequest &request) {
  if (request.script.isEmpty()) return;
  auto *runner = new ScriptRunner(false);
  if ((request.show || request.editOnly) && m_openWindow) runner->setWindow(m_openWindow(runner, true));
  const bool given = runner->setScript(request.script, request.kind);
  if (given && !request.editOnly) runner->onRun();
  if (!runner->succeeded() || !given) {
    keepFailed(runner);
    return;
  }
  if (request.editOnly && runner->window()) return;
  if (runner->isRunning()) return;  // "Run and stop" cleared by the window: it stays connected
  runner->close();
}

void InstallScriptHost() {
  static QuirvelScriptHost *host = nullptr;
  if (!host) host = new QuirvelScriptHost;
  Services().scriptHost = host;
  Services().loadScriptEngines = [] { ProfileScriptEngines() = ReadScriptEngines(); };
}
