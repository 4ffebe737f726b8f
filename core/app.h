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

#include "core/services.h"
#include "platform/dibtypes.h"
#include "platform/langfile.h"
#include "platform/logfont.h"

class CDocTemplate;
class CDocument;
class QWidget;
struct ListViewColumn;

// A recent-file list kept in one profile section ("File1".. or "SheetLayout%d"...).
class RecentFileList {
 public:
  RecentFileList(QString section, QString entryFormat, int size, int displayLength);
  void ReadList();
  void WriteList() const;
  void Add(const QString &path);
  void Remove(int index);
  int GetSize() const { return m_nSize; }
  const QStringList &Files() const { return m_files; }
  QString DisplayName(int index) const;
  const QString &Section() const { return m_section; }

 private:
  QString m_section;
  QString m_entryFormat;  // "File%d", "SheetLayout%d", "FA_%02d"
  int m_nSize;
  int m_nDisplayLength;
  QStringList m_files;
};

// One record of the joystick command map: the command index and its button mask.
struct JoyCommand {
  std::int32_t nCommand = 0;
  std::uint32_t dwButtons = 0;
};

class CQuirvelApp : public QObject {
  Q_OBJECT
 public:
  CQuirvelApp();
  ~CQuirvelApp() override;

  // Start-up; argv as the program received it. False ends the program.
  bool InitInstance(const QStringList &arguments);
  int ExitInstance();
  CDocument *OpenDocumentFile(const QString &path);
  // Message-loop hooks: the plug-ins' message filters and idle entries.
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

  void UpdateAllDocuments(std::intptr_t hint, void *hintObject = nullptr);

  // Settings profile.
  void LoadSettings();
  void WriteProfileColor(const QString &key, COLORREF color);
  void GetFullScreenRect(RECT *rect) const;
  void ApplyMonitorSelection(bool force);
  int LoadJoystickCommandMap(int joystick);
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
  // Forgets the language library (the built-in texts are used from then on).
  void UnloadLanguageLibrary();

  // Log.
  void WriteLog(const QString &message, const QString &module = QString(), std::uint32_t errorCode = 0,
                int errorKind = 0) const;
  void LoadOptionalEntryPoints();
  void LoadVersionString();
  QString GetOSVersionText();

  // Custom tools, favourites and script engines are loaded by their own parts.
  void LoadCustomTools();
  void LoadScriptEngines();

  // The program file's folder (plug-ins, the language file and the screen saver lie there).
  QString ProgramDirectory() const;
  QString ProgramPath() const;
  // The language file's path: the program's path with the extension .lang.
  QString LanguageFilePath() const;

  // Whether a switch is on the command line (see FindCommandLineSwitch).
  bool HasSwitch(const QString &name) const;

  // --- state (see the members' comments) ---
  QStringList m_arguments;
  QString m_strFullScreenClass = QStringLiteral("QuirvelPro Full-screen Window Class");
  QString m_strPopupClass;
  QString m_strVersion;
  QString m_strOSVersion;
  std::unique_ptr<LanguageTable> m_hLangDll;  // the language file's texts, or none
  LanguageTable m_builtinStrings;             // the program's own texts
  CDocTemplate *m_pAlbumTemplate = nullptr;
  CDocTemplate *m_pListTemplate = nullptr;
  CDocTemplate *m_pLayoutTemplate = nullptr;
  bool m_bICMAvailable = false;
  QString m_strColorDirectory;
  bool m_bWizardMode = false;
  bool m_bFromAutomation = false;
  bool m_bOpeningFavorite = false;
  int m_nSlideshowMode = 0;
  QPointer<QWidget> m_pFullScreenWnd;
  QString m_strCaptionWait = QStringLiteral("Wait...");
  QString m_strCaptionError = QStringLiteral("Error !");
  QString m_strCaptionCaution = QStringLiteral("Caution !!!");
  QString m_strLastWarning;
  QString m_strLastError;
  QList<QuirvelXtension *> m_plugins;
  QList<ListViewColumn *> m_listColumns;
  int m_nMonitors = 0;
  std::vector<RECT> m_pMonitorRects;  // m_nMonitors entries plus one spare zeroed entry
  std::vector<JoyCommand> m_pJoyCommands;
  int m_nJoyCommands = 0;
  std::unique_ptr<RecentFileList> m_pRecentFileList;
  std::unique_ptr<RecentFileList> m_pLayoutMRU;
  std::unique_ptr<RecentFileList> m_pFavorites;
  QString m_cfPicture = QStringLiteral("application/x-quirvel-clipboard");  // "QuirvelClipBoardFormat"
  bool m_bStereoDisplay = false;
  std::uint32_t m_nStereoDisplayValue = 0;
  bool m_bAlbumBusy = false;
  bool m_bSkipThumbnails = false;
  bool m_bReadingSummary = false;
  bool m_bAbort = false;
  bool m_bPrintAlbum = true;
  bool m_bPosterMirror = false;
  bool m_bPosterFlip = false;
  void *m_pPrintInfo = nullptr;
  void *m_pInfoPopup = nullptr;
  QString m_strInfo;
  int m_nRenameCounter = 0;
  int m_nCounterDigits = 0;
  bool m_bStartedByAutomation = false;
  bool m_bInitDone = false;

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
};

extern CQuirvelApp theApp;

// Points the codec report sinks at the application: the last warning and error are kept for the
// user interface and both are logged (tags "W" and "E").
void InstallCodecReportSinks();
// The program's own texts, skipping the language file.
QString LoadBuiltinString(int id);
const LanguageTable &BuiltinStringTable();

// Index of the first argument (from the second on) equal to the switch without case, after one
// leading "-" or "/"; 0 when there is none.
int FindCommandLineSwitch(const QStringList &arguments, const QString &name);
