// The application object: the one CQuirvelApp, theApp, that holds the program-wide state every
// part of the program reads: the settings (one member per row of the settings table), the language
// texts, the plug-in list, the custom tools, the default list columns, and the working state in
// small objects (monitors, recent lists, busy flags, the running show...). InitInstance runs the
// start-up sequence; ExitInstance the orderly exit.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/appstate.h"
#include "core/commandline.h"
#include "core/customtool.h"
#include "core/services.h"
#include "core/settingstable.h"
#include "imaging/icminfo.h"
#include "platform/dibtypes.h"
#include "platform/langfile.h"
#include "platform/logfont.h"

class CDocTemplate;
class CDocument;
class QEvent;
struct ListViewColumn;

// What the optional system features of this machine allow; decided once at start-up by
// LoadOptionalEntryPoints. A feature that is off falls back or is not offered.
struct OptionalFeatures {
  bool monitorEnumeration = false;  // the monitor table lists every screen
  bool translucentWindows = false;  // windows can be drawn translucent
  bool fullScreenSurfaces = false;  // the full-screen window draws through back buffers
  bool mediaErrorTexts = false;     // media errors have texts for the log
  bool specialFolders = false;      // the user's special folders are known
  bool colorManagement = false;     // colour profiles and transforms
};

class CQuirvelApp : public QObject {
  Q_OBJECT
 public:
  CQuirvelApp();
  ~CQuirvelApp() override;

  // Start-up; arguments as the program received them (the program's path first). False ends the
  // program.
  bool InitInstance(const QStringList &arguments);
  // The orderly exit after the message loop; returns the program's exit code.
  int ExitInstance();
  CDocument *OpenDocumentFile(const QString &path);
  // Whether OpenDocumentFile takes the file at all (an album or a script file, by its name).
  bool TakesDocumentFile(const QString &path) const;
  // Message-loop hooks: the plug-ins' message filters and idle entries. PreTranslateMessage is
  // true when the event was consumed; OnIdle is true when it wants another idle call.
  bool PreTranslateMessage(QObject *receiver, QEvent *event);
  bool OnIdle(long count);
  // The first loaded plug-in of that name (exact, case-sensitive), or null.
  QuirvelXtension *FindXtension(const QString &name) const;

  // Application commands.
  void OnFileNew();
  void OnFileNewWizard();
  void OnFileOpen();
  void OnFilePrintSetup();
  void OnAppExit();
  void OnAppAbout();
  // Routes an application-level command id; false when the application has no handler for it.
  bool OnCommand(int id);
  // Whether a command of the application is enabled.
  bool IsCommandEnabled(int id) const;
  // A request to end the program from outside (SIGTERM at a desktop logout): any full-screen
  // window is closed, then the main window, through the same path as File Exit.
  void OnCloseRequest();

  void UpdateAllDocuments(std::intptr_t hint, void *hintObject = nullptr);

  // Automation properties whose behaviour lies here.
  bool GetJPEGNoChromaSubsampling() const { return m_settings.nJPEGNoChromaSubsampling != 0; }
  void SetJPEGNoChromaSubsampling(bool value);
  std::uint32_t GetMonitors() const;
  void SetMonitors(std::uint32_t mask);

  // The settings (section "Settings"), one member per row of the settings table.
  AppSettings &settings() { return m_settings; }
  const AppSettings &settings() const { return m_settings; }
  // The settings as the setup sheet and the automation properties reach them: by key, without
  // case, as text in the value form of each. A text that is not in the form changes nothing and
  // gives false, as does an unknown key. Changes stay in memory until they are saved.
  QList<SettingEntry> EnumerateSettings() const;
  std::optional<QString> GetSettingText(const QString &key) const;
  bool SetSettingText(const QString &key, const QString &text);
  void ResetSettings();
  // Writes the settings to the profile (those written apart only by SaveSetting); false when the
  // profile could not be written.
  bool SaveSettings();
  bool SaveSetting(const QString &key);
  // The picture readers and writers and the thumbnail cache follow the settings.
  void ApplyPictureSettings() const;

  // Settings profile.
  void LoadSettings();
  void WriteProfileColor(const QString &key, COLORREF color);
  void GetFullScreenRect(RECT *rect) const;
  void ApplyMonitorSelection(bool force);
  int LoadJoystickCommandMap(int joystick);
  // The command map of a joystick as the profile holds it, without making it the application's.
  std::vector<JoyCommand> ReadJoystickCommandMap(int joystick) const;
  // The monitor table from the screens the system reports (or from the given rectangles).
  void BuildMonitorTable();
  void BuildMonitorTable(const QList<QRect> &screens);
  void LoadListViewCols();
  bool ParseListViewColumn(const QString &text);
  void SaveListViewCols() const;
  QString GetProfileString(const QString &section, const QString &key, const QString &def = QString()) const;
  int GetProfileInt(const QString &section, const QString &key, int def) const;
  bool WriteProfileString(const QString &section, const QString &key, const QString &value);
  bool WriteProfileInt(const QString &section, const QString &key, int value);

  // Language texts.
  QString LoadString(int id) const;
  bool HasLanguageLibrary() const { return m_hLangDll != nullptr; }
  // Reads the language file beside the program; false (and the built-in texts) when it is
  // missing or not a language file. The reason goes to the start-up report.
  bool LoadLanguageLibrary();
  // Forgets the language file: the captions and the menus come from the program's own texts
  // from then on.
  void UnloadLanguageLibrary();
  void LoadCaptions();

  // Log.
  void WriteLog(const QString &message, const QString &module = QString(), std::uint32_t errorCode = 0,
                int errorKind = 0) const;
  int LoadOptionalEntryPoints();
  void LoadVersionString();
  QString GetOSVersionText();

  // The program file's folder (plug-ins, the language file and the screen saver lie there).
  QString ProgramDirectory() const;
  QString ProgramPath() const;
  // The language file's path: the program's path with the extension .lang.
  QString LanguageFilePath() const;

  // Whether a switch is on the command line (see FindCommandLineSwitch).
  bool HasSwitch(const QString &name) const;

  // --- which program this is ---
  // The album viewer, which shows albums and never changes them, is built from the same code: its
  // start-up sets this before anything else runs, and the shared parts ask it where the viewer
  // behaves otherwise (no album is written, the album windows keep only the commands that change
  // nothing, its settings, its log, its automation members...).
  bool IsViewer() const { return m_bViewer; }
  void SetViewerProgram(bool viewer);
  // The program's name in its lines on the error output, its log and the name of the log file.
  QString ProgramName() const { return m_bViewer ? QStringLiteral("QuirvelViewer") : QStringLiteral("Quirvel"); }
  QString LogFileName() const { return ProgramName() + QStringLiteral(".log"); }
  // A line for the person who started the program from a terminal or a desktop launcher's log.
  void TellUser(const QString &text) const;

  // --- steps of the start-up that the viewer's own start-up shares ---
  // The command line's own switches, once the window is there: "auto", "multi", "tab", "play" or
  // "playrnd", "script".
  void ProcessOwnSwitches();
  // Writes what start-up found worth telling to the error output and the log.
  void ReportStartupNotes();
  // The message loop's hooks for the plug-ins (their message filters and idle entries).
  void InstallLoopHooks();
  // The system's colour-profile folder.
  static QString ColorProfileFolder();

  // The working state apart from the settings (core/appstate.h).
  MonitorTable &monitors() { return m_monitors; }
  const MonitorTable &monitors() const { return m_monitors; }
  InputState &input() { return m_input; }
  const InputState &input() const { return m_input; }
  RecentLists &recent() { return m_recent; }
  const RecentLists &recent() const { return m_recent; }
  BusyFlags &busy() { return m_busy; }
  const BusyFlags &busy() const { return m_busy; }
  PrintState &printing() { return m_printing; }
  const PrintState &printing() const { return m_printing; }
  StereoState &stereo() { return m_stereo; }
  const StereoState &stereo() const { return m_stereo; }
  SlideshowState &slideshow() { return m_slideshow; }
  const SlideshowState &slideshow() const { return m_slideshow; }
  AlbumOpening &opening() { return m_opening; }
  const AlbumOpening &opening() const { return m_opening; }
  DisplayStringState &displayString() { return m_displayString; }
  const DisplayStringState &displayString() const { return m_displayString; }
  AppMessages &messages() { return m_messages; }
  const AppMessages &messages() const { return m_messages; }

  // --- the program-wide objects and the start-up state ---
  QStringList m_arguments;
  CommandLineInfo m_cmdInfo;
  QString m_strFullScreenClass = QStringLiteral("QuirvelPro Full-screen Window Class");
  QString m_strPopupClass;
  QString m_strVersion;
  QString m_strOSVersion;
  std::unique_ptr<LanguageTable> m_hLangDll;  // the language file's texts, or none
  CDocTemplate *m_pAlbumTemplate = nullptr;
  CDocTemplate *m_pListTemplate = nullptr;
  CDocTemplate *m_pLayoutTemplate = nullptr;
  OptionalFeatures m_features;
  bool m_bICMAvailable = false;
  QString m_strColorDirectory;
  // The colour-management settings (read with the settings when colour management is usable); its
  // printer is the one chosen in Print setup.
  MyICMInfo m_icm;
  std::unique_ptr<TransitionEngine> m_pTransitions;
  QList<QuirvelXtension *> m_plugins;   // owned
  // The plug-in libraries that start-up found but could not load, in the order met.
  QList<XtensionFailure> m_pluginFailures;
  QList<CustomTool> m_customTools;      // the Tools menu's custom tools, in menu order
  QList<ListViewColumn *> m_listColumns;  // owned
  // The picture clipboard format "QuirvelClipBoardFormat", as a MIME type of the clipboard.
  QString m_cfPicture = QStringLiteral("application/x-quirvel-clipboard");
  // Started by an automation client (switch "automation" or "embedding"): no window is shown.
  bool m_bStartedByAutomation = false;
  bool m_bInitDone = false;
  // What start-up found worth telling (a refused language file, a damaged profile); written to
  // the log once the settings say whether the log is on, and to the error output.
  QStringList m_startupNotes;

 signals:
  // The idle step of the message loop: menus and tool bars bring their commands' states up to
  // date.
  void idleUpdateCommandUi();

 private:
  bool ProcessShellCommand();
  int DocumentKindOf(const QString &path) const;
  void RemoveLoopHooks();
  void ReleaseAll();

  bool m_bViewer = false;

  AppSettings m_settings;
  MonitorTable m_monitors;
  InputState m_input;
  RecentLists m_recent;
  BusyFlags m_busy;
  PrintState m_printing;
  StereoState m_stereo;
  SlideshowState m_slideshow;
  AlbumOpening m_opening;
  DisplayStringState m_displayString;
  AppMessages m_messages;
  QObject *m_pLoopFilter = nullptr;
  QMetaObject::Connection m_idleConnection;
  bool m_bInIdle = false;
};

extern CQuirvelApp theApp;

// Points the codec report sinks at the application: the last warning and error are kept for the
// user interface and both are logged (tags "W" and "E").
void InstallCodecReportSinks();
// The program's own texts, skipping the language file.
QString LoadBuiltinString(int id);
const LanguageTable &BuiltinStringTable();
