// The application object: the one CQuirvelApp, theApp, that holds the program-wide state every
// part of the program reads: the settings, the language texts, the monitor table, the plug-in
// list, the custom tools, the default list columns, the recent lists and the open full-screen
// window. InitInstance runs the start-up sequence; ExitInstance the orderly exit.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "core/commandline.h"
#include "core/customtool.h"
#include "core/services.h"
#include "imaging/icminfo.h"
#include "platform/dibtypes.h"
#include "platform/langfile.h"
#include "platform/logfont.h"

class CDocTemplate;
class CDocument;
class QEvent;
class QWidget;
struct ListViewColumn;
struct PrintPageInfo;

// A recent-file list kept in one profile section: entry names from a format ("File%d" numbered
// from 1, "SheetLayout%d", "FA_%02d"), newest first, no duplicates, at most its size.
class RecentFileList {
 public:
  RecentFileList(QString section, QString entryFormat, int size, int displayLength);
  void ReadList();
  // Replaces the section with the list's entries (empty entries are not written).
  bool WriteList() const;
  void Add(const QString &path);
  void Remove(int index);
  int GetSize() const { return m_nSize; }
  const QStringList &Files() const { return m_files; }
  QString operator[](int index) const { return m_files.value(index); }
  // The entry shortened for a menu: the whole path when it fits the display length, otherwise
  // its first folder, "..." and the file name, or the file name alone.
  QString DisplayName(int index) const;
  const QString &Section() const { return m_section; }
  QString EntryName(int index) const;

 private:
  QString m_section;
  QString m_entryFormat;
  int m_nSize;
  int m_nDisplayLength;
  QStringList m_files;
};

// One record of the joystick command map: the command index and its button mask.
struct JoyCommand {
  std::int32_t nCommand = 0;
  std::uint32_t dwButtons = 0;
  friend bool operator==(const JoyCommand &, const JoyCommand &) = default;
};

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
  bool GetJPEGNoChromaSubsampling() const { return m_nJPEGNoChromaSubsampling != 0; }
  void SetJPEGNoChromaSubsampling(bool value);
  std::uint32_t GetMonitors() const;
  void SetMonitors(std::uint32_t mask);

  // Settings profile.
  void LoadSettings();
  void WriteProfileColor(const QString &key, COLORREF color);
  void GetFullScreenRect(RECT *rect) const;
  void ApplyMonitorSelection(bool force);
  int LoadJoystickCommandMap(int joystick);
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

  // --- state ---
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
  bool m_bWizardMode = false;
  bool m_bFromAutomation = false;
  bool m_bOpeningFavorite = false;
  int m_nSlideshowMode = 0;
  QPointer<QObject> m_pFullScreenWnd;  // the slideshow's full-screen window (a widget)
  QString m_strCaptionWait = QStringLiteral("Wait...");
  QString m_strCaptionError = QStringLiteral("Error !");
  QString m_strCaptionCaution = QStringLiteral("Caution !!!");
  QString m_strLastWarning;
  QString m_strLastError;
  QList<QuirvelXtension *> m_plugins;   // owned
  QList<CustomTool> m_customTools;      // the Tools menu's custom tools, in menu order
  QList<ListViewColumn *> m_listColumns;  // owned
  int m_nMonitors = 0;
  std::vector<RECT> m_pMonitorRects;  // m_nMonitors entries plus one spare zeroed entry
  std::vector<JoyCommand> m_pJoyCommands;
  int m_nJoyCommands = 0;
  std::unique_ptr<RecentFileList> m_pRecentFileList;
  std::unique_ptr<RecentFileList> m_pLayoutMRU;
  std::unique_ptr<RecentFileList> m_pFavorites;
  // The picture clipboard format "QuirvelClipBoardFormat", as a MIME type of the clipboard.
  QString m_cfPicture = QStringLiteral("application/x-quirvel-clipboard");
  bool m_bStereoDisplay = false;
  std::uint32_t m_nStereoDisplayValue = 0;
  bool m_bAlbumBusy = false;
  bool m_bSkipThumbnails = false;
  bool m_bReadingSummary = false;
  bool m_bAbort = false;
  // The last key pressed in an album window: Alt in bit 18, Ctrl in bit 17, Shift in bit 16, the
  // virtual-key code in the low 16 bits.
  int m_nLastKey = 0;
  bool m_bPrintAlbum = true;
  bool m_bPosterMirror = false;
  bool m_bPosterFlip = false;
  PrintPageInfo *m_pPrintInfo = nullptr;  // the page being printed, or null (core/displaysources.h)
  void *m_hStereoAttach = nullptr;
  void *m_pStereoObject = nullptr;
  void *m_pInfoPopup = nullptr;
  QString m_strInfo;
  int m_nRenameCounter = 0;
  int m_nCounterDigits = 0;
  // Started by an automation client (switch "automation" or "embedding"): no window is shown.
  bool m_bStartedByAutomation = false;
  bool m_bInitDone = false;
  // What start-up found worth telling (a refused language file, a damaged profile); written to
  // the log once the settings say whether the log is on, and to the error output.
  QStringList m_startupNotes;

  // Settings (section "Settings"), with their defaults.
  int m_nFirstStarted = 1;
  int m_nThumbSize = 80;
  int m_nSlideSize = 96;
  int m_nSlideSizePrt = 20;
  QString m_strEditorApp;
  int m_nLineScroll = 1;
  int m_nPageScroll = 10;
  int m_nWheelScroll = 50;
  int m_nJoystickScroll = 50;
  int m_nJPEGQuality = 75;
  int m_nJPEGProgressive = 0;
  int m_nJPEGNoChromaSubsampling = 0;
  int m_nGIFInterlaced = 0;
  int m_nPNGInterlaced = 0;
  QString m_strDateTimeFormat = QStringLiteral("%Y/%m/%d - %H:%M:%S");
  int m_nStretchMode = 4;
  int m_nAlphaPictInfo = 255;
  int m_nMaxMemoryLevel = 96;
  // Megabytes of thumbnail pixels made from album files that are kept for painting again.
  int m_nThumbCacheSize = 64;
  LOGFONT m_lfFontPrtTh;
  LOGFONT m_lfFontPrtCmt;
  LOGFONT m_lfFontPrtFooter;
  RECT m_rcMargins{10, 10, 10, 10};
  QString m_strPrintTitleDS = QStringLiteral("%AN - %AC");
  QString m_strPrintPageNumDS = QStringLiteral("Page %PC/%PN");
  QString m_strPrintThDS = QStringLiteral("%FN");
  int m_nPrintUseTh = 1;
  int m_nUseTranspBackgroundPrt = 0;
  std::array<int, 6> m_nPosterMargins{0, 0, 0, 0, 0, 0};
  int m_nZoomFactor = 2;
  int m_nMultiX = 4;
  int m_nMultiY = 3;
  int m_nMultiPercentage = 98;
  int m_nMultiSubMode = 1;
  int m_nAutoOptimizeTh = 1;
  std::uint32_t m_nFileTypes = 2147484158u;
  int m_nUseNavigation = 3;
  int m_nFuzzySizePic = 20;
  int m_nFuzzyThreshold = 35;
  int m_nFuzzyMaxDiff = 80;
  COLORREF m_clrColorThBk = RGB(192, 192, 192);
  COLORREF m_clrColorThSelBk = RGB(0, 0, 255);
  COLORREF m_clrColorThText = RGB(0, 0, 0);
  COLORREF m_clrColorThCurTxt = RGB(255, 0, 0);
  int m_nDefaultCFTemplate = 0;
  int m_nDebug = 0;
  int m_nAutoHideMouse = 3;
  int m_nJoystick = 0;
  LOGFONT m_lfScriptFont;
  COLORREF m_clrColorScriptNormal = RGB(0, 0, 0);
  COLORREF m_clrColorScriptBk = RGB(255, 255, 255);
  COLORREF m_clrColorScriptComment = RGB(0, 128, 0);
  COLORREF m_clrColorScriptKeyword = RGB(0, 0, 255);
  COLORREF m_clrColorScriptString = RGB(255, 0, 255);
  COLORREF m_clrColorScriptNumber = RGB(128, 0, 0);
  QString m_strHTMLExtension = QStringLiteral(".html");
  RECT m_rcFullScreen;
  int m_nUseMonitorType = 0;
  int m_nUseTheseMonitors = -1;
  int m_nTrackRectInfoType = 0;
  int m_nTrackRectInfoSize = -75;
  int m_nSmartFactor = 3;

 signals:
  // The idle step of the message loop: menus and tool bars bring their commands' states up to
  // date.
  void idleUpdateCommandUi();

 private:
  bool ProcessShellCommand();
  int DocumentKindOf(const QString &path) const;
  void ProcessOwnSwitches();
  void InstallLoopHooks();
  void RemoveLoopHooks();
  void ReportStartupNotes();
  void ReleaseAll();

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
