// The application object: construction and destruction, the program-wide instances, opening
// files by kind and the application's own commands.
#include "core/app.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include "core/docview.h"
#include "core/listviewcolumn.h"
#include "imaging/codecsettings.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

CQuirvelApp theApp;
MainFrameHost *g_pMainFrame = nullptr;

ProgramServices &Services() {
  static ProgramServices services;
  return services;
}

namespace {
// Kinds of files that open through the application.
constexpr int kKindVBScript = 12;
constexpr int kKindJScript = 13;
constexpr int kKindAlbum = 30;
}  // namespace

// The settings start at their defaults; LoadSettings reads them from the profile.
CQuirvelApp::CQuirvelApp() = default;

CQuirvelApp::~CQuirvelApp() {
  // The exit has normally released everything. Without it (a failed start of a test), the
  // program's services may already be gone at this point: the stereo display is not touched.
  m_stereo.bStereoDisplay = false;
  ReleaseAll();
}

// What the application owns, released at its end (and by tests that start it more than once).
void CQuirvelApp::ReleaseAll() {
  RemoveLoopHooks();
  qDeleteAll(m_plugins);
  m_plugins.clear();
  m_pluginFailures.clear();
  m_customTools.clear();
  qDeleteAll(m_listColumns);
  m_listColumns.clear();
  m_input.pJoyCommands.clear();
  m_input.nJoyCommands = 0;
  m_recent.pRecentFileList.reset();
  m_recent.pLayoutMRU.reset();
  m_recent.pFavorites.reset();
  m_monitors.pMonitorRects.clear();
  m_monitors.nMonitors = 0;
  m_pTransitions.reset();
  if (m_stereo.bStereoDisplay && Services().stereoDisplay) Services().stereoDisplay->Close();
  m_stereo.bStereoDisplay = false;
  m_pAlbumTemplate = m_pListTemplate = m_pLayoutTemplate = nullptr;
}

QString CQuirvelApp::ProgramPath() const {
  const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  return path.isEmpty() ? QStringLiteral("Quirvel") : path;
}

QString CQuirvelApp::ProgramDirectory() const { return QFileInfo(ProgramPath()).absolutePath(); }

QString CQuirvelApp::LanguageFilePath() const {
  // The album viewer reads the main program's language file, beside itself.
  const QFileInfo program(ProgramPath());
  const QString name = m_bViewer ? QStringLiteral("Quirvel") : program.completeBaseName();
  return program.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".lang");
}

void CQuirvelApp::SetViewerProgram(bool viewer) { m_bViewer = viewer; }

bool CQuirvelApp::HasSwitch(const QString &name) const { return m_cmdInfo.HasSwitch(name); }

bool CQuirvelApp::TakesDocumentFile(const QString &path) const {
  if (Services().openDocumentFile) return true;  // the program's own opener says what it takes
  const int kind = DocumentKindOf(path);
  return kind == kKindAlbum || kind == kKindVBScript || kind == kKindJScript;
}

int CQuirvelApp::DocumentKindOf(const QString &path) const {
  if (Services().fileKindFromExtension) return Services().fileKindFromExtension(path);
  for (CDocTemplate *t : TheDocManager().GetTemplates())
    if (t->MatchesFile(path)) return kKindAlbum;
  return 0;
}

CDocument *CQuirvelApp::OpenDocumentFile(const QString &path) {
  if (Services().openDocumentFile) return Services().openDocumentFile(path);
  const int kind = DocumentKindOf(path);
  if (kind == kKindAlbum) return TheDocManager().OpenDocumentFile(path);
  if (kind == kKindVBScript || kind == kKindJScript) {
    // A script file opens in a visible script window for editing; an album must be open for it.
    if (Services().scriptHost) Services().scriptHost->RunScript(path, -1, true, true, true);
    auto firstAlbum = [] {
      const QList<CDocTemplate *> &templates = TheDocManager().GetTemplates();
      if (templates.isEmpty() || templates.first()->GetDocuments().isEmpty()) return static_cast<CDocument *>(nullptr);
      return templates.first()->GetDocuments().first();
    };
    if (CDocument *doc = firstAlbum()) return doc;
    OnCommand(ids::ID_FILE_NEW);
    return firstAlbum();
  }
  return nullptr;
}

void CQuirvelApp::OnFileNew() {
  if (!m_pAlbumTemplate) return;
  if (!m_pAlbumTemplate->OpenDocumentFile(QString())) return;
  if (m_opening.bFromAutomation) return;
  // Until the user says otherwise for this version, a new album is completed in the wizard. The
  // wizard itself stores that choice, so it is read afresh.
  SettingsTable::LoadOne(m_settings, SettingsTable::Row(SettingId::NoWizNewFile), m_monitors.nMonitors);
  if (m_settings.strNoWizNewFile != m_strVersion) {
    m_opening.bWizardMode = true;
    if (g_pMainFrame) PostCommandMessage(g_pMainFrame->GetMessageTarget(), ids::ID_ALBUM_INFORMATION);
  }
}

void CQuirvelApp::OnFileNewWizard() {
  if (!m_pAlbumTemplate) return;
  if (!m_pAlbumTemplate->OpenDocumentFile(QString())) return;
  m_opening.bWizardMode = true;
  if (g_pMainFrame) PostCommandMessage(g_pMainFrame->GetMessageTarget(), ids::ID_ALBUM_INFORMATION);
}

void CQuirvelApp::OnFileOpen() {
  if (!Services().chooseFileToOpen) return;
  QStringList filters;
  for (CDocTemplate *t : TheDocManager().GetTemplates()) {
    if (t->GetExtensions().isEmpty()) continue;
    QString filter = t->GetDocString(CDocTemplate::filterName);
    if (filter.isEmpty()) {
      QStringList globs;
      for (const QString &ext : t->GetExtensions()) globs << QStringLiteral("*.") + ext;
      filter = t->GetName() + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (!filters.contains(filter)) filters << filter;
  }
  filters << LoadString(ids::IDS_ALL_FILES_FILTER);
  const QString file = Services().chooseFileToOpen(g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr,
                                                   LoadString(ids::IDS_APP_NAME), filters);
  if (!file.isEmpty()) OpenDocumentFile(file);
}

void CQuirvelApp::OnFilePrintSetup() {
  if (!Services().setUpPrinter) return;
  // Colour management prepares printed pictures for the printer chosen here.
  if (const std::optional<QString> printer =
          Services().setUpPrinter(g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr, m_icm.m_strPrinterName))
    m_icm.m_strPrinterName = *printer;
}

void CQuirvelApp::OnAppExit() {
  if (m_slideshow.pFullScreenWnd) return;  // File Exit does nothing while a slideshow runs
  if (g_pMainFrame) g_pMainFrame->Close();
  else QCoreApplication::quit();
}

void CQuirvelApp::OnCloseRequest() {
  // The full-screen window is the slideshow's: closed through its own slot.
  if (m_slideshow.pFullScreenWnd) QMetaObject::invokeMethod(m_slideshow.pFullScreenWnd, "close");
  m_slideshow.pFullScreenWnd = nullptr;
  OnAppExit();
}

void CQuirvelApp::OnAppAbout() {
  QWidget *parent = g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr;
  if (Services().settingsDialogs && Services().settingsDialogs->HasAbout()) {
    Services().settingsDialogs->RunAbout(parent);
    return;
  }
  MessageService::show(QStringLiteral("%1 %2").arg(LoadString(ids::IDS_APP_NAME), m_strVersion),
                       LoadString(ids::IDS_APP_NAME), mb::MB_OK | mb::MB_ICONINFORMATION, parent);
}

bool CQuirvelApp::OnCommand(int id) {
  switch (id) {
    case ids::ID_APP_ABOUT:
    case ids::ID_HELP_ABOUT: OnAppAbout(); return true;
    case ids::ID_FILE_NEW: OnFileNew(); return true;
    case ids::ID_FILE_NEW_WIZARD: OnFileNewWizard(); return true;
    case ids::ID_FILE_PRINT_SETUP: OnFilePrintSetup(); return true;
    case ids::ID_APP_EXIT: OnAppExit(); return true;
    case ids::ID_FILE_OPEN: OnFileOpen(); return true;
  }
  return false;
}

bool CQuirvelApp::IsCommandEnabled(int id) const {
  if (id == ids::ID_FAVORITE_ALBUMS) return m_recent.pFavorites != nullptr;
  if (id == ids::ID_FILE_MRU_FILE1) return m_recent.pRecentFileList != nullptr;
  return true;
}

void CQuirvelApp::UpdateAllDocuments(std::intptr_t hint, void *hintObject) {
  for (CDocument *doc : TheDocManager().GetAllDocuments()) doc->UpdateAllViews(nullptr, hint, hintObject);
}

void CQuirvelApp::SetJPEGNoChromaSubsampling(bool value) {
  m_settings.nJPEGNoChromaSubsampling = value ? 1 : 0;
  codecSettings().jpegNoChromaSubsampling = value;
}

std::uint32_t CQuirvelApp::GetMonitors() const {
  return m_settings.nUseMonitorType == 1 ? std::uint32_t(m_settings.nUseTheseMonitors) : 0u;
}

void CQuirvelApp::SetMonitors(std::uint32_t mask) {
  if (mask != 0) {
    m_settings.nUseMonitorType = 1;
    m_settings.nUseTheseMonitors = int(mask);
  } else {
    m_settings.nUseMonitorType = 0;
  }
  ApplyMonitorSelection(true);
}
