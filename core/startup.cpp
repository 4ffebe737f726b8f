// The start-up sequence (InitInstance), the shell command and own switches it processes, and the
// orderly exit (ExitInstance).
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <cstdio>

#include "core/app.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "core/shellregistration.h"
#include "core/valueforms.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "platform/timingmarks.h"
#include "resources/ids.h"

namespace {

const QString kSettings = QStringLiteral("Settings");

}  // namespace

void CQuirvelApp::TellUser(const QString &text) const {
  std::fprintf(stderr, "%s: %s\n", qPrintable(ProgramName()), qPrintable(text));
}

// The first of the shared data folders that holds one.
QString CQuirvelApp::ColorProfileFolder() {
  const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("color/icc"),
                                               QStandardPaths::LocateDirectory);
  return found.isEmpty() ? QStringLiteral("/usr/share/color/icc") : found;
}

bool CQuirvelApp::InitInstance(const QStringList &arguments) {
  m_arguments = arguments;
  m_startupNotes.clear();

  // 1-3. There is no object system to initialise: the automation server is a service installed
  // below. The profile is the shared INI file under the maker's folder, Corvantis/Quirvel.ini.
  QCoreApplication::setOrganizationName(QStringLiteral("Corvantis"));
  QCoreApplication::setApplicationName(QStringLiteral("Quirvel"));

  // 4. The command line.
  m_cmdInfo.Parse(arguments);

  // 5. The language file, unless "nolang".
  m_hLangDll.reset();
  if (!m_cmdInfo.HasSwitch(QStringLiteral("nolang"))) LoadLanguageLibrary();
  for (const QString &s : m_cmdInfo.m_unknownSwitches) TellUser(LoadString(ids::IDS_UNKNOWN_SWITCH).arg(s));
  for (const QString &s : m_cmdInfo.m_extraArguments) TellUser(LoadString(ids::IDS_EXTRA_ARGUMENT).arg(s));

  // 6-8. The optional features, the colour-profile folder and the transition engine.
  LoadOptionalEntryPoints();
  if (m_bICMAvailable) m_strColorDirectory = ColorProfileFolder();
  if (Services().createTransitionEngine) m_pTransitions.reset(Services().createTransitionEngine());

  // 9-10. The recent-file list (10 entries) and the sheet-layout list.
  m_recent.pRecentFileList =
      std::make_unique<RecentFileList>(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 10, 30);
  m_recent.pRecentFileList->ReadList();
  TheDocManager().addToRecentFiles = [this](const QString &path) {
    if (m_recent.pRecentFileList && !m_opening.bFromAutomation && !m_opening.bOpeningFavorite)
      m_recent.pRecentFileList->Add(path);
  };
  m_recent.pLayoutMRU =
      std::make_unique<RecentFileList>(QStringLiteral("Recent Layout List"), QStringLiteral("SheetLayout%d"), 16, 30);
  m_recent.pLayoutMRU->ReadList();

  // 11-13. The monitor table, then the settings (they need the monitor count), then the version.
  BuildMonitorTable();
  LoadSettings();
  LoadVersionString();
  WriteLog(QStringLiteral("Quirvel %1 starting; texts from %2")
               .arg(m_strVersion, m_hLangDll ? LanguageFilePath() : QStringLiteral("the program")),
           QStringLiteral("APP"));
  QStringList monitors;
  for (int i = 0; i < m_monitors.nMonitors; ++i) monitors << RectToString(m_monitors.pMonitorRects[std::size_t(i)]);
  WriteLog(QStringLiteral("Monitors: ") + monitors.join(QStringLiteral("; ")), QStringLiteral("APP"));
  if (ProfileStore::instance().hadDamagedLines())
    m_startupNotes << LoadString(ids::IDS_PROFILE_DAMAGED).arg(ProfileStore::instance().filePath());
  ReportStartupNotes();
  MarkTiming("settings");

  // 14-16. The picture clipboard format is a MIME type that needs no registration; the window
  // classes become the windows' object names.
  m_strPopupClass = QStringLiteral("QuirvelPopupWindow");

  // 17. The three templates, in the order other parts rely on: thumbnails, list, sheet layout.
  // They share the album document, which the program installs.
  auto makeDocument = []() -> CDocument * {
    return Services().createAlbumDocument ? Services().createAlbumDocument() : new CDocument;
  };
  auto makeTemplate = [&](int resource) {
    auto *t = new CDocTemplate(resource, makeDocument);
    t->SetDocString(LoadString(resource));
    return t;
  };
  m_pAlbumTemplate = makeTemplate(ids::IDR_ALBUMTYPE);
  m_pListTemplate = makeTemplate(ids::IDR_ALBUMTYPE);
  m_pLayoutTemplate = makeTemplate(ids::IDR_LAYOUTTYPE);
  TheDocManager().AddDocTemplate(m_pAlbumTemplate);
  TheDocManager().AddDocTemplate(m_pListTemplate);
  TheDocManager().AddDocTemplate(m_pLayoutTemplate);
  if (Services().setupDocTemplates) Services().setupDocTemplates({m_pAlbumTemplate, m_pListTemplate, m_pLayoutTemplate});

  // 21-24. The main frame; its menus and the captions in the user's language (steps 18 and 22:
  // the frame owns the template menus too). Made before the automation server registers, while
  // the worker that main started connects to the session bus, which the registration waits for.
  if (!Services().createMainFrame) return false;
  MainFrameHost *frame = Services().createMainFrame();
  if (!frame) return false;
  g_pMainFrame = frame;
  if (m_hLangDll) frame->LocalizeMenus();
  LoadCaptions();
  MarkTiming("main-frame");

  // 20. The automation server, before the plug-ins, which may reach the application through it.
  if (Services().automationServer && !Services().automationServer->Connect())
    WriteLog(QStringLiteral("The automation server could not be registered"), QStringLiteral("APP"));
  MarkTiming("automation-server");

  // 25-28. Custom tools, favourites, plug-ins, the stereo display.
  if (Services().loadCustomTools) Services().loadCustomTools();
  frame->UpdateToolsMenus();
  m_recent.pFavorites =
      std::make_unique<RecentFileList>(QStringLiteral("FavoriteAlbums"), QStringLiteral("FA_%02d"), 8, 30);
  m_recent.pFavorites->ReadList();
  if (Services().loadXtensions) Services().loadXtensions(m_plugins);
  if (Services().stereoDisplay && Services().stereoDisplay->Open() == 0) {
    m_stereo.bStereoDisplay = true;
    m_stereo.nStereoDisplayValue = Services().stereoDisplay->Query();
  }

  MarkTiming("plug-ins");
  // 29. Dropped files open; the desktop learns the album type and this program as its opener.
  frame->AcceptDroppedFiles(true);
  QString registrationError;
  if (!RegisterDesktopIntegration(ProgramPath(), &registrationError))
    WriteLog(QStringLiteral("Desktop registration failed: ") + registrationError, QStringLiteral("APP"));

  InstallLoopHooks();
  m_bInitDone = true;
  MarkTiming("desktop-registration");

  // 30-31. "null" opens nothing; an automation client's start shows no window and takes no switch.
  if (m_cmdInfo.StartedByAutomation()) {
    m_bStartedByAutomation = true;
    return true;
  }

  // 32. The automation registration.
  if (Services().automationServer) Services().automationServer->UpdateRegistration();

  // 33-34. "loadlastalbum", then the shell command.
  if (!ProcessShellCommand()) return false;

  MarkTiming("shell-command");
  // 35-40. The window, then the own switches.
  frame->Show(m_cmdInfo.HasSwitch(QStringLiteral("maxwnd")));
  MarkTiming("shown");
  ProcessOwnSwitches();
  return true;
}

bool CQuirvelApp::ProcessShellCommand() {
  if (m_cmdInfo.HasSwitch(QStringLiteral("loadlastalbum"))) {
    const QString last = GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"));
    if (!last.isEmpty() && QFileInfo::exists(last)) {
      m_cmdInfo.m_nShellCommand = CommandLineInfo::FileOpen;
      m_cmdInfo.m_strFileName = last;
    }
  }
  switch (m_cmdInfo.m_nShellCommand) {
    case CommandLineInfo::FileNothing: return true;
    case CommandLineInfo::FileNew: OnFileNew(); return true;
    case CommandLineInfo::FileOpen:
      if (!TakesDocumentFile(m_cmdInfo.m_strFileName)) {
        // Started from the desktop, nobody reads the error output: the refusal is a box.
        const QString text = LoadString(ids::IDS_FILE_NOT_TAKEN).arg(m_cmdInfo.m_strFileName);
        MessageService::show(text, m_messages.strCaptionError, mb::MB_OK | mb::MB_ICONERROR,
                             g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
        WriteLog(text, QStringLiteral("APP"));
        return false;
      }
      {
        // A show in order started with the album needs only its first pictures to begin: the
        // others are read while it shows them.
        const bool showInOrder = m_cmdInfo.HasSwitch(QStringLiteral("play")) &&
                                 !m_cmdInfo.HasSwitch(QStringLiteral("playrnd")) &&
                                 m_cmdInfo.SwitchValue(QStringLiteral("script")).isEmpty();
        m_opening.bReadRestInBackground = showInOrder;
        const bool opened = OpenDocumentFile(m_cmdInfo.m_strFileName) != nullptr;
        m_opening.bReadRestInBackground = false;
        if (opened) return true;
      }
      TellUser(LoadString(ids::IDS_CANNOT_OPEN_FILE).arg(m_cmdInfo.m_strFileName));
      WriteLog(QStringLiteral("Cannot open ") + m_cmdInfo.m_strFileName, QStringLiteral("APP"));
      return false;
  }
  return false;
}

void CQuirvelApp::ProcessOwnSwitches() {
  if (m_cmdInfo.HasSwitch(QStringLiteral("auto"))) m_slideshow.nSlideshowMode |= 0x10000;
  if (m_cmdInfo.HasSwitch(QStringLiteral("multi"))) {
    m_slideshow.nSlideshowMode |= 0x20000;
    const QString value = m_cmdInfo.SwitchValue(QStringLiteral("multi"));
    if (!value.isEmpty() && value[0] >= QLatin1Char('1') && value[0] <= QLatin1Char('3'))
      m_settings.nMultiSubMode = value[0].unicode() - '0';
  }
  if (m_cmdInfo.HasSwitch(QStringLiteral("tab"))) {
    // A value that is not a decimal number selects tab 0 (all pictures).
    bool ok = false;
    int keyword = m_cmdInfo.SwitchValue(QStringLiteral("tab")).toInt(&ok, 10);
    if (!ok) keyword = 0;
    if (CView *view = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr)
      if (CDocument *doc = view->GetDocument()) doc->SetNActiveTab(keyword);
  }
  QObject *target = g_pMainFrame ? g_pMainFrame->GetMessageTarget() : nullptr;
  if (m_cmdInfo.HasSwitch(QStringLiteral("play"))) PostCommandMessage(target, ids::ID_PLAY);
  else if (m_cmdInfo.HasSwitch(QStringLiteral("playrnd"))) PostCommandMessage(target, ids::ID_PLAY_RND);
  // "script" with a script file after it: run hidden, the language from the file's extension.
  const QString script = m_cmdInfo.SwitchValue(QStringLiteral("script"));
  if (!script.isEmpty() && Services().scriptHost) Services().scriptHost->RunScript(script, -1, false, true, false);
}

void CQuirvelApp::ReportStartupNotes() {
  for (const QString &note : m_startupNotes) {
    TellUser(note);
    WriteLog(note, QStringLiteral("APP"));
  }
  m_startupNotes.clear();
}

int CQuirvelApp::ExitInstance() {
  RemoveLoopHooks();
  if (m_recent.pLayoutMRU) m_recent.pLayoutMRU->WriteList();
  m_pTransitions.reset();
  // The framework's part of the exit: the recent-file list is saved, the documents and templates
  // go, then the main window.
  if (m_recent.pRecentFileList) m_recent.pRecentFileList->WriteList();
  TheDocManager().RemoveAllTemplates();
  TheDocManager().addToRecentFiles = nullptr;
  m_pAlbumTemplate = m_pListTemplate = m_pLayoutTemplate = nullptr;
  if (Services().automationServer) Services().automationServer->Disconnect();
  WaitForChildPrograms(10000);  // the desktop's cache tools, started at registration
  if (m_bInitDone) WriteLog(QStringLiteral("Exit"), QStringLiteral("APP"));
  MainFrameHost *frame = g_pMainFrame;
  g_pMainFrame = nullptr;
  delete frame;
  m_bInitDone = false;
  // What the application owns goes now, while the toolkit still runs: plug-ins close their
  // libraries, the stereo display its connection.
  ReleaseAll();
  return 0;
}
