// The application object: the root of the object model (settings, albums, plug-ins, the full-screen
// view) and the system services scripts use. Programs are started with argument lists, never
// through a shell; messages sent from scripts are limited to the program's own commands that
// automation may run; CreateObject makes only the program's own objects.
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QWidget>
#include <ctime>

#include "automation/objects/autoobjects_p.h"
#include "automation/objects/scriptwindowhooks.h"
#include "automation/scripthost.h"
#include "core/app.h"
#include "core/base64.h"
#include "core/customtool.h"
#include "core/customtoolwrite.h"
#include "core/exports.h"
#include "core/helpers.h"
#include "core/valueforms.h"
#include "platform/messageservice.h"
#include "settings/httpget.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/commands/commandregistry.h"
#include "windows/commands/commandrouter.h"
#include "windows/htmlview/htmldialog.h"
#include "windows/widgethelpers.h"

namespace autoobj {

namespace {

// The Windows WM_COMMAND message number, and the one message sendMessage lets through.
constexpr int kWmCommand = 0x0111;
// Automation dates count days from 30 December 1899, so 25569.0 is midnight at the start of 1970.
// TimeValueToDate adds seconds divided by 86400 to it.
constexpr double kUnixEpochSerial = 25569.0;  // 1 January 1970 as an automation date

// The hooks start out empty and are filled by SetScriptWindowHooks, so each use in this class
// tests the hook before calling it. The function-local static is built on first use, which frees
// callers from any start-up order.
ScriptWindowHooks &scriptWindow() {
  static ScriptWindowHooks hooks;
  return hooks;
}

// Null while there is no main frame. The dialogs below take the result as their parent, and a null
// parent is valid for them.
QWidget *mainWindow() { return g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr; }

// Every step of the chain may be missing: no frame, no active view, no document, or a document
// that is not an album. Each of these gives null, which callers pass on to AlbumObject.
CQuirvelDoc *activeAlbum() {
  CView *view = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr;
  CDocument *doc = view ? view->GetDocument() : nullptr;
  return doc ? doc->AsAlbum() : nullptr;
}

// Filters the template's documents down to albums, so the index given to GetAlbum and the nbAlbum
// count both refer to this list and not to the raw document list. It is empty when no album
// template is set.
QList<CQuirvelDoc *> openAlbums() {
  QList<CQuirvelDoc *> albums;
  if (!theApp.m_pAlbumTemplate) return albums;
  for (CDocument *d : theApp.m_pAlbumTemplate->GetDocuments())
    if (CQuirvelDoc *a = d->AsAlbum()) albums.append(a);
  return albums;
}

// The answer a script sees from Run when its program could not start.
int runFailed(const QString &commandLine, int code) {
  // The code reaches only the log. The script gets 1 whatever the code was.
  theApp.WriteLog(QStringLiteral("Error running external program '%1'").arg(commandLine), QStringLiteral("APP"),
                  std::uint32_t(code));
  return 1;
}

// Three ways to start something. A document goes to ShellOpenFile; a command line is split into a
// program and its arguments and started detached; with bit 0x10000 in show, the call waits and
// hands back the program's own exit code. The first two return 0 once the start succeeded.
int runProgram(const QString &command, bool asDocument, int show) {
  if (asDocument) return ShellOpenFile(command, true) ? 0 : runFailed(command, 2);
  // Double quotes group words: viewer "my file.jpg" -x gives the program viewer with the two
  // arguments my file.jpg and -x. An empty or blank command gives no words, and the check below
  // must come before words.first(), which needs a non-empty list.
  const QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty()) return runFailed(command, 2);
  if (!(show & 0x10000)) return StartDetached(words.first(), words.mid(1)) ? 0 : runFailed(command, 2);
  QProcess process;
  process.setProgram(words.first());
  process.setArguments(words.mid(1));
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  if (!process.waitForStarted()) return runFailed(command, 2);
  // The -1 removes the time limit, so the script call blocks here until the program ends.
  process.waitForFinished(-1);
  // exitCode() has a meaning only after a normal exit, so a crashed program is logged and reported
  // as 1 instead.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : runFailed(command, 1);
}

// Only WM_COMMAND with one of the program's own command ids that automation may run goes through.
int sendMessage(bool post, int target, int message, int wParam) {
  if (message != kWmCommand) return 0;
  // The low 16 bits of a WM_COMMAND wParam carry the command id and the high bits a notification
  // code, so 0x00018003 is treated as 0x8003. The permission check below must use this reduced id,
  // because it is the id that gets run.
  const int id = wParam & 0xFFFF;
  if (!AutomationMayRun(id)) return 0;
  CommandRouter &router = CommandRouter::Instance();
  switch (target) {
    case 0:
    case 1:
      // Target 1 stands for the active view and is dropped when there is none. After that, targets
      // 0 and 1 take the same path through the router. Every path of this function returns 0,
      // whether or not a command ran.
      if (target == 1 && !(g_pMainFrame && g_pMainFrame->GetActiveView())) return 0;
      if (post) {
        router.PostCommand(id);
        return 0;
      }
      router.ExecuteForAutomation(id);
      return 0;
    default:
      // The full-screen window takes commands only from its own keys and the running show.
      return 0;
  }
}

// Formats seconds since 1970 in UTC, so the machine's time zone does not shift the result. Kind 1
// gives the date and any other kind the time of day. A time of 0 counts as not set and gives an
// empty string, not 1 January 1970.
QString timeToString(int time, int kind, const AutoVariant &format) {
  if (time == 0) return QString();
  const QDateTime moment = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
  const QLocale locale;
  // A format that is not a string counts as none, and the locale's short date or long time form is
  // used.
  const QString picture = format.isString() ? format.stringValue() : QString();
  if (kind == 1) return picture.isEmpty() ? locale.toString(moment.date(), QLocale::ShortFormat) : locale.toString(moment.date(), picture);
  return picture.isEmpty() ? locale.toString(moment.time(), QLocale::LongFormat) : locale.toString(moment.time(), picture);
}

// Kinds 2 and 3 choose a folder, 0 an existing file to open and 1 a name to save under; other
// kinds return an empty string, as does a cancelled file dialog. The default name is used for
// folders and for saving, but not for opening.
QString chooseFile(const QString &title, int kind, const QString &defaultName, const QString &filter) {
  if (kind == 2 || kind == 3) return BrowseForFolder(mainWindow(), title, kind == 2, defaultName);
  if (kind != 0 && kind != 1) return QString();
  QFileDialog dialog(mainWindow(), title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // "Description|pattern|Description|pattern||" in the filter pairs the file dialog shows.
  QStringList filters;
  const QStringList parts = filter.split(u'|');
  // Steps through description and pattern pairs. "JPEG|*.jpg;*.jpeg||" splits into four parts: the
  // first pair becomes "JPEG (*.jpg *.jpeg)", and the empty pair left by the closing bars is
  // skipped. The bound i + 1 also drops a last description without a pattern.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (kind == 0) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultName.isEmpty()) dialog.selectFile(defaultName);
  }
  if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

// Copies a rectangle of the primary screen to the clipboard, replacing what was there. Window id 0
// means the whole screen, so x and y count from its corner. An empty rectangle or a failed grab
// returns false and leaves the clipboard as it was.
bool captureScreen(int x, int y, int w, int h) {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen || w <= 0 || h <= 0) return false;
  const QPixmap shot = screen->grabWindow(0, x, y, w, h);
  if (shot.isNull()) return false;
  QGuiApplication::clipboard()->setImage(shot.toImage());
  return true;
}

// Milliseconds on the monotonic clock, which setting the system time does not disturb: 12 s and
// 345,000,000 ns give 12345. The sum is made in 64 bits and then cut to 32, so it wraps to 0 after
// about 49.7 days; compare two readings by their 32-bit difference.
std::uint32_t tickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint32_t(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}

// Adds a tool, or changes the one whose caption matches exactly, case included. The command reads
// "type|command line" and is split at the first bar only, so "2|show a|b" gives type 2 and "show
// a|b". Without a bar nothing changes and false is returned; a type that is not a number becomes
// 0.
bool addCustomTool(const QString &caption, const QString &command, int key, int modifiers, bool save) {
  const int bar = command.indexOf(u'|');
  if (bar < 0) return false;
  QList<CustomTool> &tools = theApp.m_customTools;
  CustomTool *tool = nullptr;
  for (CustomTool &t : tools)
    if (t.sCaption == caption) tool = &t;
  if (!tool) {
    // The limit applies to new tools only; an existing one can still be changed when the list is
    // full.
    if (tools.size() >= kMaxCustomTools) return false;
    tools.append(CustomTool());
    // Take the pointer after append, since growing the list may move its elements.
    tool = &tools.back();
    tool->sCaption = caption;
    // Ids run on from ID_CUSTOM_TOOL_FIRST in list order, so the third tool gets the first id plus
    // 2. removeCustomTool keeps the same rule by renumbering.
    tool->nCmdId = ids::ID_CUSTOM_TOOL_FIRST + int(tools.size()) - 1;
  }
  tool->nType = command.left(bar).toInt();
  tool->sCommand = command.mid(bar + 1);
  tool->nVirtKey = std::uint16_t(key);
  tool->nModifiers = std::uint16_t(modifiers);
  if (save) WriteCustomTools(tools);
  // The joystick map and the menus depend on the list, so both are brought up to date after every
  // change, saved or not. With save false the change is made in memory without being written here.
  FitJoystickMapToTools(int(tools.size()));
  if (g_pMainFrame) g_pMainFrame->UpdateToolsMenus();
  return true;
}

bool removeCustomTool(const QString &caption, bool save) {
  QList<CustomTool> &tools = theApp.m_customTools;
  for (qsizetype i = 0; i < tools.size(); ++i) {
    if (tools[i].sCaption != caption) continue;
    tools.removeAt(i);
    // Closes the gap in the ids: with the second of four tools gone, the former third moves from
    // the first id plus 2 to plus 1. This must precede the save and the menu update, which work
    // from the renumbered list.
    for (qsizetype j = 0; j < tools.size(); ++j) tools[j].nCmdId = ids::ID_CUSTOM_TOOL_FIRST + int(j);
    if (save) WriteCustomTools(tools);
  FitJoystickMapToTools(int(tools.size()));
    if (g_pMainFrame) g_pMainFrame->UpdateToolsMenus();
    return true;
  }
  return false;
}

// The one object behind the script's Application. TableDispatch is given the member table, and
// call() sorts each request into property() or method() by the id, which is the member's position
// in that table.
class AutoApplication final : public TableDispatch {
 public:
  AutoApplication() : TableDispatch(ApplicationMemberTable()) {}
  QString typeName() const override { return QStringLiteral("Application"); }

 protected:
  // The object lives for the whole run, whatever clients release.
  void lastReleased() override {}
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  AutoVariant property(int id, unsigned kind, std::span<AutoVariant> args);
  AutoVariant method(int id, std::span<AutoVariant> args);
  // Holds the last value a script assigned, false before that. It is not read back from the
  // window.
  bool m_visible = false;
  // Used by the AddRef and Release members that scripts can call, apart from the references
  // GetAppDispatch adds directly.
  ClientReferences m_clientRefs;
};

// ViewerMemberAnswer is asked first, and an answer from it ends the call before any setting is
// touched or method run. Otherwise the member's kind in the table decides where the request goes.
AutoVariant AutoApplication::call(int id, unsigned kind, std::span<AutoVariant> args) {
  if (std::optional<AutoVariant> answer = ViewerMemberAnswer(ApplicationMemberTable(), id, kind)) return *answer;
  if (ApplicationMemberTable().member(id).kind == AutoMemberKind::Method) return method(id, args);
  return property(id, kind, args);
}

// Serves both reading and writing: on a put the new value is args[0] and the result is an empty
// variant. The case numbers are positions in ApplicationMemberTable, counted from 1, so the two
// must change together.
AutoVariant AutoApplication::property(int id, unsigned kind, std::span<AutoVariant> args) {
  const bool put = isPut(kind);
  AppSettings &s = theApp.settings();
  // For settings stored as int but declared Short in the member table, so the answer goes out as a
  // short.
  auto shortSetting = [&](int &field) {
    if (put) field = args[0].integerValue();
    return put ? AutoVariant() : shortResult(field);
  };
  // Scripts see a font as text; it is converted on the way in and on the way out.
  auto fontSetting = [&](LOGFONT &font) {
    if (put) font = StringToLogFont(args[0].stringValue());
    return put ? AutoVariant() : AutoVariant(LogFontToString(font));
  };
  switch (id) {
    case 1:
      if (!put) return boolResult(m_visible);
      m_visible = args[0].boolValue();
      if (QWidget *w = mainWindow()) {
        if (m_visible) w->showNormal();
        else w->hide();
      }
      return AutoVariant();
    case 2: return intMember(s.nTrackRectInfoType, kind, args);
    case 3: return intMember(s.nTrackRectInfoSize, kind, args);
    case 4: return AutoVariant(theApp.m_strVersion);
    case 5: return longResult(openAlbums().size());
    case 6: return shortSetting(s.nJPEGQuality);
    case 7: return boolMember(s.nJPEGProgressive, kind, args);
    case 8: return shortSetting(s.nMultiX);
    case 9: return shortSetting(s.nMultiY);
    case 10: return shortSetting(s.nMultiPercentage);
    case 11: return intMember(s.rcMargins.left, kind, args);
    case 12: return intMember(s.rcMargins.right, kind, args);
    case 13: return intMember(s.rcMargins.top, kind, args);
    case 14: return intMember(s.rcMargins.bottom, kind, args);
    case 15: return intMember(s.nSlideSizePrt, kind, args);
    case 16: return fontSetting(s.lfFontPrtTh);
    case 17: return fontSetting(s.lfFontPrtCmt);
    case 18: return longResult(theApp.m_plugins.size());
    case 19: return intMember(s.nUseNavigation, kind, args);
    case 20: return fontSetting(s.lfFontPrtFooter);
    case 21: {
      const CFullScreenWnd *show = CFullScreenWnd::Instance();
      // With no full-screen window the state reported is 1.
      return longResult(show ? show->AutomationState() : 1);
    }
    case 22: {
      QWidget *w = mainWindow();
      if (put) {
        if (g_pMainFrame) g_pMainFrame->SetMessageText(args[0].stringValue());
        return AutoVariant();
      }
      // Reading takes what the status bar shows at that moment, which may be a message the program
      // set itself. Without a window or a bar the answer is empty.
      QStatusBar *bar = w ? w->findChild<QStatusBar *>() : nullptr;
      return AutoVariant(bar ? bar->currentMessage() : QString());
    }
    case 23: {
      int &mode = theApp.slideshow().nSlideshowMode;
      if (!put) return boolResult(mode & 0x20000);
      // Only bit 0x20000 changes: 0x20005 becomes 0x5 when switched off. The other slideshow mode
      // bits must survive, as nSlideshowMode reports the whole value.
      mode = args[0].boolValue() ? (mode | 0x20000) : (mode & ~0x20000);
      return AutoVariant();
    }
    case 24: return intMember(s.nMultiSubMode, kind, args);
    case 25: return intMember(theApp.slideshow().nExternalFullView, kind, args);
    case 26: return longResult(theApp.slideshow().nSlideshowMode);
    case 27: return textMember(theApp.displayString().strInfo, kind, args);
    case 28: {
      RECT &r = s.rcFullScreen;
      // The setting stores corners while the script object takes a position and a size: left 100
      // and right 900 become x 100 and w 800. On a put, corners() converts back, and an object
      // that is not a rectangle leaves the setting alone.
      if (!put) return AutoVariant(RectangleObject(r.left, r.top, r.right - r.left, r.bottom - r.top));
      if (AutoRect *rect = rectOf(args[0])) r = rect->corners();
      return AutoVariant();
    }
    case 29: return intMember(theApp.input().nLastKey, kind, args);
    case 30: return intMember(s.nStretchMode, kind, args);
    case 31: return AutoVariant(scriptWindow().scriptFile ? scriptWindow().scriptFile() : QString());
    case 32: return textMember(s.strDateTimeFormat, kind, args);
    case 33:
      if (put) theApp.SetJPEGNoChromaSubsampling(args[0].boolValue());
      return put ? AutoVariant() : boolResult(theApp.GetJPEGNoChromaSubsampling());
    case 34:
      // The casts keep the 32-bit pattern, so a mask with its top bit set reads back as a negative
      // number.
      if (put) theApp.SetMonitors(std::uint32_t(args[0].longValue()));
      return put ? AutoVariant() : longResult(std::int32_t(theApp.GetMonitors()));
  }
  throw AutoError(autoerr::kNoSuchMember);
}

// Runs the members from LoadAlbum, id 35, onwards. The lambdas fetch arguments by position, so the
// indexes must agree with the argument lists in ApplicationMemberTable.
AutoVariant AutoApplication::method(int id, std::span<AutoVariant> args) {
  auto text = [&](int i) { return args[std::size_t(i)].stringValue(); };
  auto number = [&](int i) {
    const AutoVariant &a = args[std::size_t(i)];
    // The table declares some numbers Short and others Long, so the variant's own type picks the
    // accessor and the cases need not care.
    return int(a.type() == VarType::Integer ? a.integerValue() : a.longValue());
  };
  auto flag = [&](int i) { return args[std::size_t(i)].boolValue(); };
  switch (id) {
    case 35: {
      const QString path = text(0);
      if (path.isEmpty() || !QFileInfo::exists(path)) return AutoVariant(AutoObject());
      // An album that is already open is returned as it is, without loading it a second time.
      if (CDocument *open = TheDocManager().FindOpenDocument(path); open && open->AsAlbum())
        return AutoVariant(AlbumObject(open->AsAlbum()));
      // The flag marks the opening as started by a script and has to be cleared straight
      // afterwards, or later openings would carry it too. NewAlbum does the same.
      theApp.opening().bFromAutomation = true;
      CDocument *doc = theApp.OpenDocumentFile(path);
      theApp.opening().bFromAutomation = false;
      return AutoVariant(AlbumObject(doc ? doc->AsAlbum() : nullptr));
    }
    case 36:
      if (scriptWindow().clearTrace) scriptWindow().clearTrace();
      return AutoVariant();
    case 37: return AutoVariant(AlbumObject(activeAlbum()));
    case 38: {
      const QList<CQuirvelDoc *> albums = openAlbums();
      if (albums.isEmpty()) return AutoVariant(AutoObject());
      const int n = number(0);
      // Indexes count from 0. Anything out of range gives the last album: with three open, -1 and
      // 7 both return the third. GetQPXByNum instead gives an empty object.
      return AutoVariant(AlbumObject(n < 0 || n >= albums.size() ? albums.back() : albums[n]));
    }
    case 39: return longResult(runProgram(text(0), flag(1), number(2)));
    case 40:
      theApp.opening().bFromAutomation = true;
      theApp.OnFileNew();
      theApp.opening().bFromAutomation = false;
      // OnFileNew's result is not used; the new album is found as the active one.
      return AutoVariant(AlbumObject(activeAlbum()));
    case 41: {
      QuirvelXtension *p = theApp.FindXtension(text(0));
      return AutoVariant(p ? AutoObject(new AutoPlugin(p)) : AutoObject());
    }
    case 42: {
      const int n = number(0);
      if (n < 0 || n >= theApp.m_plugins.size()) return AutoVariant(AutoObject());
      return AutoVariant(AutoObject(new AutoPlugin(theApp.m_plugins[n])));
    }
    case 43: {
      QCoreApplication::processEvents();
      // A negative time counts as 0. Events are handled before and after the sleep but not during
      // it, and handling them can run other program code while the script is inside this call.
      QThread::msleep(std::uint32_t(std::max(0, number(0))));
      QCoreApplication::processEvents();
      return AutoVariant();
    }
    case 44: {
      const int t = number(0);
      const double serial = kUnixEpochSerial + t / 86400.0;
      // Below one day the value is a time of day, not a date in 1970.
      return AutoVariant::fromDate(t >= 0 && t < 86400 ? t / 86400.0 : serial);
    }
    case 45: return longResult(OleDateToTime(args[0].dateValue()));
    case 46: {
      QString result;
      RunHtmlDialog(nullptr, text(0), text(1), text(2), &result);
      return AutoVariant(result);
    }
    case 47: return boolResult(PlaySoundForScript(text(0), std::uint32_t(number(2))));
    case 48: return longResult(sendMessage(flag(0), number(1), number(2), number(3)));
    case 49: return longResult(m_clientRefs.add(*this));
    case 50: return longResult(m_clientRefs.release(*this));
    case 51: return longResult(std::int32_t(tickCount()));
    case 52: {
      CBase64Codec codec;
      return boolResult(codec.DecodeToFile(text(0), text(1)));
    }
    case 53: {
      QString path = text(1);
      return longResult(HttpGetUrl(text(0), path, false));
    }
    case 54: {
      QString body;
      // A failed request gives an empty string; the status code itself is available only through
      // HTTPGet.
      return AutoVariant(HttpGetUrl(text(0), body, true) == http::kOk ? body : QString());
    }
    case 55:
      return AutoVariant(FullScreenViewObject());
    case 56: return boolResult(addCustomTool(text(0), text(1), number(2), number(3), flag(4)));
    case 57: return boolResult(removeCustomTool(text(0), flag(1)));
    case 58: return boolResult(captureScreen(number(0), number(1), number(2), number(3)));
    case 59: {
      const ScriptObjects &objects = ScriptHostObjects();
      const AutoObject object = objects.create ? objects.create(text(0)) : CreateProgramObject(text(0));
      // 0x80070057 is the standard E_INVALIDARG code. An unknown name raises an error instead of
      // returning an empty object.
      if (!object) throw AutoError(int(0x80070057u));
      // With a prefix, the calling script receives the object's events; the object is returned
      // whether or not it fires any.
      if (ScriptRunner *script = ScriptRunner::current(); script && !text(1).isEmpty())
        script->connectEvents(object, text(1));
      return AutoVariant(object);
    }
    // Turns each UTF-8 byte into one character, so "é" comes back as two characters, 0xC3 and
    // 0xA9. Plain ASCII text is unchanged.
    case 60: return AutoVariant(QString::fromLatin1(text(0).toUtf8()));
    case 61: return AutoVariant(chooseFile(text(0), number(1), text(2), text(3)));
    case 62:
      if (scriptWindow().trace)
        scriptWindow().trace(text(0), integerArgument(args[1], -1), integerArgument(args[2], -1));
      return AutoVariant();
    case 63: {
      QString path = text(0);
      const AutoVariant &escape = args[2];
      // Escaping needs a real Boolean True; a number such as 1, or a missing argument, leaves it
      // off.
      return AutoVariant(MakeRelativeURL(path, text(1), escape.type() == VarType::Boolean && escape.boolValue()));
    }
    case 64: return AutoVariant(timeToString(number(0), number(1), args[2]));
    case 65:
      QGuiApplication::clipboard()->setText(text(0));
      return boolResult(true);
    case 66: return AutoVariant(QGuiApplication::clipboard()->text());
  }
  throw AutoError(autoerr::kNoSuchMember);
}

// Created on first use and never deleted, so pointers held by clients stay valid until the process
// ends. This goes with the empty lastReleased().
AutoApplication &application() {
  static AutoApplication *app = new AutoApplication();
  return *app;
}

}  // namespace

}  // namespace autoobj

using namespace autoobj;

// Adds a reference on behalf of the caller, who is expected to release it.
AutoDispatch *GetAppDispatch() {
  AutoApplication &app = application();
  app.addRef();
  return &app;
}

// Matches names without regard to case. The strings repeat the program ids in AutoClasses, but
// that table is not consulted, so a new creatable class needs a line here as well. Unknown names
// give an empty object.
AutoObject CreateProgramObject(const QString &progId) {
  if (progId.compare(QStringLiteral("Quirvel.Application"), Qt::CaseInsensitive) == 0) return AutoObject(&application());
  if (progId.compare(QStringLiteral("Quirvel.Rect"), Qt::CaseInsensitive) == 0) return RectangleObject();
  return AutoObject();
}

// Replaces the whole set, so a hook left empty in the argument is switched off.
void SetScriptWindowHooks(ScriptWindowHooks hooks) { scriptWindow() = std::move(hooks); }

// Connects the script host to this object model through callbacks. Until it has run,
// objects.create is unset by this code and CreateObject falls back to calling CreateProgramObject
// itself.
void InstallAutomationObjects() {
  // The objects the script host hands to the album's script functions (dynamic keywords, display
  // strings, the advanced search) and to the scripts it runs.
  ScriptObjects &objects = ScriptHostObjects();
  objects.application = [] { return AutoObject(&application()); };
  objects.album = [](CQuirvelDoc *album) { return AlbumObject(album); };
  objects.picture = [](MyPicture *picture) { return PictureObject(picture); };
  objects.create = [](const QString &progId) { return CreateProgramObject(progId); };
  SetAppDispatchSource([](bool addReference) -> void * {
    AutoApplication &app = application();
    if (addReference) app.addRef();
    // The cast to AutoDispatch comes before the pointer turns into void *, because whoever casts
    // it back must name the same type to get the right address.
    return static_cast<AutoDispatch *>(&app);
  });
}
