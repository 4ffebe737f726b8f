// The album viewer's start-up, exit and opening of packages and files.
#include "viewer/viewerapp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <memory>

#include "automation/pluginhost/pluginhost.h"
#include "automation/pluginhost/qpxlibrary.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "platform/timingmarks.h"
#include "publishing/package.h"
#include "resources/ids.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerpackage.h"
#include "windows/folderchange.h"

namespace viewer {

namespace {

bool g_startHidden = false;
CDocTemplate *g_albums = nullptr;    // template 101: albums
CDocTemplate *g_packages = nullptr;  // template 102: self-running albums
// The recent albums as start-up read them: an unchanged list is not written back at exit.
QStringList g_recentAtStart;

CMainFrame *Frame() { return dynamic_cast<CMainFrame *>(g_pMainFrame); }

CQuirvelDoc *ActiveAlbum() {
  CView *view = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr;
  return view && view->GetDocument() ? view->GetDocument()->AsAlbum() : nullptr;
}

// The part of a name from its last "." on, compared as a whole.
bool HasExtension(const QString &name, const char *extension) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 && name.mid(dot).compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

// Whether a file is a self-running album: named so, or a file of another name whose end holds a
// package (programs here have no extension).
bool IsPackage(const QString &path) {
  if (HasExtension(path, ".exe")) return true;
  if (HasExtension(path, ".alb")) return false;
  CAlbumPackage probe;
  const int result = probe.Open(path);
  return result == PackageResult::Success || result == PackageResult::NoEntries;
}

CDocTemplate *MakeTemplate(int resource) {
  auto *t = new CDocTemplate(resource, []() -> CDocument * {
    return Services().createAlbumDocument ? Services().createAlbumDocument() : new CDocument;
  });
  t->SetDocString(theApp.LoadString(resource));
  t->SetFrameFactory([](CDocTemplate &docTemplate, CDocument &document) {
    CMainFrame *frame = Frame();
    return frame && frame->ShowDocument(docTemplate, document);
  });
  TheDocManager().AddDocTemplate(t);
  return t;
}

// The packed plug-ins loaded from the private folder they were extracted to; one whose name is
// loaded already is released, as is one that fails its checks.
void LoadPackedPlugins(const QStringList &paths, const QString &folder) {
  for (const QString &path : paths) {
    std::unique_ptr<QpxLibrary> library = LoadXtension(path, folder);
    QuirvelXtension *plugin = library.get();
    if (!library || !plugin->IsLoaded()) {
      theApp.WriteLog(QStringLiteral("Packed plug-in %1 not loaded: %2").arg(QFileInfo(path).fileName(), plugin ? plugin->m_strLoadError : QString()),
                      QStringLiteral("QPX"));
      continue;
    }
    if (theApp.FindXtension(plugin->m_strName)) continue;
    theApp.m_plugins.append(plugin);
    library.release();
  }
}

// Asks whether the programs a package the user opened carries may run: its plug-ins and its
// autorun script, already extracted (what runs is exactly what the user was asked about).
bool MayRunPackedCode(const CAlbumPackage &package, const QStringList &names) {
  if (names.isEmpty()) return true;
  const QString text = theApp.LoadString(ids::IDS_VIEWER_RUN_PACKED_CODE)
                           .arg(QDir::toNativeSeparators(package.PackagePath()), names.join(QLatin1Char('\n')));
  return MessageService::show(text, theApp.messages().strCaptionCaution,
                              mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2,
                              g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr) == mb::IDYES;
}

}  // namespace

bool StartHidden() { return g_startHidden; }

void OpenPackage(bool hide, bool noStart, const QString &path) {
  CAlbumPackage &package = OpenPackageReader();
  const bool own = path.isEmpty();
  const int result = package.Open(path);
  if (result != PackageResult::Success) {
    // The viewer's own executable without a package is the plain viewer; a package the user named
    // that cannot be read is said so.
    if (!own && result != PackageResult::NoEntries) {
      const QString why = result == PackageResult::CannotOpen ? theApp.LoadString(ids::IDS_CANNOT_OPEN_FILE).arg(path)
                                                              : theApp.LoadString(ids::IDS_ALBUM_NOT_VALID);
      MessageService::show(theApp.LoadString(ids::IDS_VIEWER_PACKAGE_UNREADABLE).arg(QDir::toNativeSeparators(path), why),
                           theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING,
                           g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
    }
    package.Clear();
  }

  int albumEntry = -1;
  int autorunEntry = -1;
  QList<int> plugins;
  for (int i = 0; i < package.Count(); ++i) {
    const QString &name = package.Entry(i).name;
    if (GetPictureTypeFromExtension(name, true) == PictureKind::Album) albumEntry = i;
    const bool autorun = name.startsWith(QLatin1String("autorun"), Qt::CaseInsensitive) &&
                         (HasExtension(name, ".vbs") || HasExtension(name, ".js"));
    const bool plugin = HasExtension(name, ".so");
    // Flagged files, plug-ins and scripts go to the private folder now; nothing runs yet.
    if (autorun || plugin || (package.Entry(i).flags & PackageFormat::kExtractOnOpen)) package.ExtractToTemp(i);
    if (package.Entry(i).extractedPath.isEmpty()) continue;
    if (autorun) autorunEntry = i;
    if (plugin) plugins << i;
  }
  // What runs: the packed plug-ins, and the autorun script when there is an album to run it on.
  QStringList names, pluginPaths;
  for (int i : std::as_const(plugins)) {
    names << package.Entry(i).name;
    pluginPaths << package.Entry(i).extractedPath;
  }
  if (autorunEntry >= 0 && albumEntry >= 0) names << package.Entry(autorunEntry).name;
  // The program's own package runs as the program does; one the user opened asks first.
  const bool mayRun = own || MayRunPackedCode(package, names);
  if (mayRun) LoadPackedPlugins(pluginPaths, package.TemporaryFolder());

  CMainFrame *frame = Frame();
  CQuirvelDoc *current = ActiveAlbum();
  if (package.Count() == 0 || !frame || !current) return;
  if (albumEntry < 0) {
    // No album: the open album's pictures are looked for in the package.
    current->sNoRecentTag = package.PackagePath();
    return;
  }
  const PackageEntry &entry = package.Entry(albumEntry);
  if (hide) frame->hide();
  auto *album = dynamic_cast<CQuirvelDoc *>(g_packages->CreateNewDocument());
  if (!album) return;
  album->nPackageOffset = std::int64_t(entry.dataOffset);
  // The package path marks the album as read from it: its files are found there, and it joins no
  // recent list.
  album->sNoRecentTag = package.PackagePath();
  if (!album->OnOpenDocument(package.PackagePath())) {
    // The album cannot be read: the empty album stays.
    g_packages->RemoveDocument(album);
    delete album;
    return;
  }
  album->SetPathName(QFileInfo(package.PackagePath()).absolutePath() + QLatin1Char('/') + entry.name, false);
  if (!g_packages->CreateNewFrame(*album)) {
    g_packages->RemoveDocument(album);
    delete album;
    return;
  }
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  theApp.WriteLog(QStringLiteral("Album %1 opened from %2: %3 pictures")
                      .arg(entry.name, QDir::toNativeSeparators(package.PackagePath()))
                      .arg(album->nbPicture),
                  QStringLiteral("APP"));
  const bool autoStart = album->llAlbumFlags & AlbumFlag::ViewerAutoStart;
  // The album's slideshow shows the window when it starts by itself.
  if (!noStart && autoStart) g_startHidden = true;
  if (mayRun && autorunEntry >= 0 && Services().scriptHost)
    Services().scriptHost->RunScript(package.Entry(autorunEntry).extractedPath, -1, false, true, false);
  if (!noStart && autoStart) frame->OnSlideshow();
}

CDocument *OpenDocumentFile(const QString &path) {
  if (path.isEmpty()) return nullptr;
  CDocument *result = nullptr;
  if (IsPackage(path)) {
    OpenPackage(false, true, QFileInfo(path).absoluteFilePath());
    result = ActiveAlbum();
  } else if (CDocument *open = TheDocManager().FindOpenDocument(path)) {
    result = open;
  } else if (g_albums) {
    // Every other file is read as an album: one that is none is refused by the album reader.
    result = g_albums->OpenDocumentFile(QFileInfo(path).absoluteFilePath());
  }
  return result;
}

bool InitInstance(const QStringList &arguments) {
  theApp.SetViewerProgram(true);
  theApp.m_arguments = arguments;
  theApp.m_startupNotes.clear();
  g_startHidden = false;
  // The main program's profile: the same settings, read by both.
  QCoreApplication::setOrganizationName(QStringLiteral("Corvantis"));
  QCoreApplication::setApplicationName(QStringLiteral("Quirvel"));

  // The stereo display, the command line, the main program's language file.
  if (Services().stereoDisplay && Services().stereoDisplay->Open() == 0) {
    theApp.stereo().bStereoDisplay = true;
    theApp.stereo().nStereoDisplayValue = Services().stereoDisplay->Query();
  }
  theApp.m_cmdInfo.Parse(arguments, true);
  theApp.m_hLangDll.reset();
  if (!theApp.HasSwitch(QStringLiteral("nolang"))) theApp.LoadLanguageLibrary();
  for (const QString &s : theApp.m_cmdInfo.m_unknownSwitches) theApp.TellUser(theApp.LoadString(ids::IDS_UNKNOWN_SWITCH).arg(s));
  for (const QString &s : theApp.m_cmdInfo.m_extraArguments) theApp.TellUser(theApp.LoadString(ids::IDS_EXTRA_ARGUMENT).arg(s));

  // The optional features, the transition engine, the captions.
  theApp.LoadOptionalEntryPoints();
  if (theApp.m_bICMAvailable) theApp.m_strColorDirectory = CQuirvelApp::ColorProfileFolder();
  if (Services().createTransitionEngine) theApp.m_pTransitions.reset(Services().createTransitionEngine());
  theApp.LoadCaptions();

  // The recent albums (10), the monitors, the settings, the version.
  RecentLists &recent = theApp.recent();
  recent.pRecentFileList = std::make_unique<RecentFileList>(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 10, 30);
  recent.pRecentFileList->ReadList();
  g_recentAtStart = recent.pRecentFileList->Files();
  TheDocManager().addToRecentFiles = [](const QString &path) {
    if (theApp.recent().pRecentFileList && !theApp.opening().bFromAutomation) theApp.recent().pRecentFileList->Add(path);
  };
  theApp.BuildMonitorTable();
  theApp.LoadSettings();
  theApp.LoadVersionString();
  MarkTiming("settings");
  theApp.WriteLog(QStringLiteral("QuirvelViewer %1 starting; texts from %2")
                      .arg(theApp.m_strVersion, theApp.HasLanguageLibrary() ? theApp.LanguageFilePath() : QStringLiteral("the program")),
                  QStringLiteral("APP"));
  if (ProfileStore::instance().hadDamagedLines())
    theApp.m_startupNotes << theApp.LoadString(ids::IDS_PROFILE_DAMAGED).arg(ProfileStore::instance().filePath());
  theApp.ReportStartupNotes();

  // The two templates on the album: albums and self-running albums.
  g_albums = MakeTemplate(ids::IDR_VIEWER_ALBUMS);
  g_packages = MakeTemplate(ids::IDR_VIEWER_PACKAGES);
  theApp.m_pAlbumTemplate = g_albums;

  // The window with an empty album, its menu in the user's language (made while the worker that
  // main started connects to the session bus), the automation server, the plug-ins.
  if (!Services().createMainFrame) return false;
  MainFrameHost *frame = Services().createMainFrame();
  if (!frame) return false;
  g_pMainFrame = frame;
  if (theApp.HasLanguageLibrary()) frame->LocalizeMenus();
  theApp.LoadCaptions();
  if (!g_albums->OpenDocumentFile(QString())) return false;
  MarkTiming("main-frame");
  if (Services().automationServer && !Services().automationServer->Connect())
    theApp.WriteLog(QStringLiteral("The automation server could not be registered"), QStringLiteral("APP"));
  MarkTiming("automation-server");
  if (Services().loadXtensions) Services().loadXtensions(theApp.m_plugins);
  MarkTiming("plug-ins");
  theApp.InstallLoopHooks();
  theApp.m_bInitDone = true;

  // Started by an automation client: no window, no switches.
  if (theApp.m_cmdInfo.StartedByAutomation()) {
    theApp.m_bStartedByAutomation = true;
    return true;
  }

  // "loadlastalbum", then the file given.
  CommandLineInfo &cmd = theApp.m_cmdInfo;
  if (theApp.HasSwitch(QStringLiteral("loadlastalbum"))) {
    const QString last = theApp.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"));
    if (!last.isEmpty() && QFileInfo::exists(last)) {
      cmd.m_nShellCommand = CommandLineInfo::FileOpen;
      cmd.m_strFileName = last;
    }
  }
  if (cmd.m_nShellCommand == CommandLineInfo::FileOpen && !OpenDocumentFile(cmd.m_strFileName)) {
    theApp.TellUser(theApp.LoadString(ids::IDS_CANNOT_OPEN_FILE).arg(cmd.m_strFileName));
    theApp.WriteLog(QStringLiteral("Cannot open ") + cmd.m_strFileName, QStringLiteral("APP"));
    return false;
  }

  // The program's own package, unless the command line opened one.
  if (OpenPackageReader().Count() == 0) OpenPackage(true, false, QString());
  if (!g_startHidden) frame->Show(false);
  MarkTiming("shown");

  // The switches, then the folders to add.
  theApp.ProcessOwnSwitches();
  const QString folder = cmd.SwitchValue(QStringLiteral("addfolder"));
  const QString bare = cmd.SwitchValue(QStringLiteral("addfoldernoth"));
  if (auto *view = dynamic_cast<FolderRefreshTarget *>(frame->GetActiveView())) {
    if (!folder.isEmpty()) view->AddFolder(folder, false, 0);
    else if (!bare.isEmpty()) view->AddFolder(bare, false, 1);
  }
  return true;
}

int ExitInstance() {
  // An unchanged list of recent albums stays in the profile as it is.
  if (theApp.recent().pRecentFileList && theApp.recent().pRecentFileList->Files() == g_recentAtStart)
    theApp.recent().pRecentFileList.reset();
  const int code = theApp.ExitInstance();
  g_albums = g_packages = nullptr;
  // The plug-ins are gone: the files extracted from the package go now.
  ReleasePackage();
  return code;
}

}  // namespace viewer
