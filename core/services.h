// What the album core needs of the layers above it: the main window, the plug-in host, the script
// host, the settings and export dialogs, the automation server and the stereo display. The core
// declares these small interfaces; the program installs the implementations at start-up, and tests
// install fakes. Until something is installed each service behaves as "not available".
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/globalmem.h"

class CDocTemplate;
class CDocument;
class CQuirvelDoc;
class CView;
class MyPicture;
class QDialog;
class QEvent;
class QObject;
class QWidget;
using HDIB = HGLOBAL;

// The main window as the rest of the program uses it: parent for dialogs, status texts, progress,
// posted commands and the active album window.
class MainFrameHost {
 public:
  virtual ~MainFrameHost() = default;
  virtual QWidget *GetWindow() = 0;
  // The object that posted application messages for the main window go to.
  virtual QObject *GetMessageTarget() = 0;
  // The message pane of the status bar.
  virtual void SetMessageText(const QString &text) = 0;
  // The picture status text (control 1063 of the dialog bar).
  virtual void SetStatusInfoText(const QString &text) = 0;
  virtual void BeginProgress(int range) = 0;
  virtual void StepProgress(int delta) = 0;
  virtual void EndProgress() = 0;
  // The active album window's view, or null.
  virtual CView *GetActiveView() = 0;
  virtual void Show(bool maximised) = 0;
  virtual void Close() = 0;
  // Rebuilds the custom-tool entries of the menus.
  virtual void UpdateToolsMenus() {}
  // Localises the frame's menus from the language file: the main menu with popup titles from
  // 5000, the album menus from 5100, the sheet-layout menus from 5130.
  virtual void LocalizeMenus() {}
  // Rebuilds the menus from the program's own texts (after the language file was dropped).
  virtual void ReloadMenus() {}
  // Lets the user drop files on the window to open them.
  virtual void AcceptDroppedFiles(bool) {}
};

extern MainFrameHost *g_pMainFrame;

// One loaded plug-in, as the core calls it. The plug-in host (automation/pluginhost) implements it
// over a library; tests implement it directly.
class QuirvelXtension {
 public:
  // The flag word: which calls the plug-in asks for (kRequired marks a library of this protocol).
  enum : std::uint32_t {
    kPostLoad = 0x1,
    kPackage = 0x8,
    kProcessPicture = 0x10,
    kBeforeShow = 0x20,
    kRequired = 0x1000,
  };
  virtual ~QuirvelXtension() = default;
  QString m_strName;          // the plug-in's name
  QString m_strPath;          // the library it was loaded from
  QString m_strLoadError;     // why it did not load (empty once loaded)
  std::uint32_t m_nFlags = 0; // which calls it asks for
  virtual bool IsLoaded() const = 0;
  // One of the plug-in's texts (4 name, 5 title, 6 description); empty when it has none.
  virtual QString LoadText(int id) const { return id == 4 || id == 5 ? m_strName : QString(); }
  // -1 when the plug-in is not loaded or has no post-load entry.
  virtual int PostLoadFile(CQuirvelDoc *album, MyPicture *picture, const QString &path) { return -1; }
  // A new bitmap that replaces the picture's bits, or null; the block passed in stays the caller's.
  virtual HDIB ProcessPicture(CQuirvelDoc *album, MyPicture *picture, const QString &storedPath, HDIB bits) { return nullptr; }
  virtual int BeforeShow(CQuirvelDoc *album, MyPicture *picture, const QString &path, std::uint32_t flags) { return 0; }
  virtual int Execute(const QString &command) { return 0; }
  virtual std::optional<QString> GetResultText() { return std::nullopt; }
  // Non-zero when the plug-in consumed the event.
  virtual int FilterMessage(QObject *receiver, QEvent *event) { return 0; }
  virtual void ProcessIdle() {}
};

// A plug-in library that did not load, and why (shown in the setup sheet's QPX page).
struct XtensionFailure {
  QString path;
  QString reason;
};

// The script host: runs script text and calls one function of a script.
class ScriptHost {
 public:
  struct CallResult {
    bool ok = false;
    QString text;   // the function's result as text, or the error text
  };
  virtual ~ScriptHost() = default;
  // Whether a script engine of that language id exists (2 VBScript, 3 JScript, 100 + n extra).
  virtual bool IsEngineInstalled(int language) const = 0;
  // Calls a function of a script with (album, picture, number) and returns its result as text.
  virtual CallResult CallScriptFunction(const QString &script, const QString &function, CQuirvelDoc *album,
                                        MyPicture *picture, long number, int language) = 0;
  // Opens or runs a script file or text in the script window.
  virtual bool RunScript(const QString &scriptOrPath, int language, bool show, bool post, bool editOnly) = 0;
};

// The settings and information dialogs.
class SettingsDialogs {
 public:
  virtual ~SettingsDialogs() = default;
  // Whether the setup sheet and the About dialog are there; without them the Setup command is
  // unavailable and About shows the program's name and version in a message box.
  virtual bool HasSetupSheet() const { return true; }
  virtual bool HasAbout() const { return true; }
  virtual void RunSetupSheet(QWidget *parent, int firstPage) = 0;
  // Returns the dialog result (QDialog::Accepted / Rejected); rebuildTabs tells the caller to
  // refresh with hint 2 instead of 1.
  virtual int RunAlbumInfoSheet(CQuirvelDoc &album, const QString &caption, CView *view, bool wizard,
                                bool *rebuildTabs) = 0;
  virtual int RunPictureInfo(CView *view, MyPicture *picture, bool allSelected) = 0;
  virtual void RunDebugDialog(QWidget *parent) = 0;
  virtual void RunAbout(QWidget *parent) = 0;
};

// The export and publishing dialogs.
class ExportDialogs {
 public:
  virtual ~ExportDialogs() = default;
  virtual void RunExportAlbum(CView *view, CQuirvelDoc &album) = 0;
  virtual void RunConvert(CView *view, CQuirvelDoc &album) = 0;
  virtual int RunWebPublishing(CView *view, const QString &text) = 0;
  virtual void RunPublish(CView *view) = 0;
  // Asks to save a modified sheet layout: true to go on closing, false to cancel.
  virtual bool SaveModifiedLayouts() { return true; }
};

// The automation server (other programs reach the application object through it).
class AutomationServer {
 public:
  virtual ~AutomationServer() = default;
  // Registers the server; false when that failed (the program goes on without it).
  virtual bool Connect() = 0;
  virtual void UpdateRegistration() {}
  virtual void Disconnect() {}
  // The application's automation object for plug-ins, with a reference added when asked; null
  // while there is none.
  virtual void *GetAppDispatch(bool addReference) { return nullptr; }
};

// The transition engine of the slideshows: created at start-up, deleted at exit.
class TransitionEngine {
 public:
  virtual ~TransitionEngine() = default;
};

// Long work of the album core on the user-interface thread (saving a large album): between its
// steps the windows keep painting through the pump, while the user cannot start another command.
class LongWorkPump {
 public:
  virtual ~LongWorkPump() = default;
  // Handles pending events when their time has come; cheap enough to call between any two steps.
  virtual void pump() = 0;
};

// The stereo display driver.
class StereoDisplayClient {
 public:
  virtual ~StereoDisplayClient() = default;
  // 0 when the driver answered.
  virtual int Open() = 0;
  virtual std::uint32_t Query() = 0;
  virtual void Close() = 0;
};

// The installed services; every pointer may be null.
struct ProgramServices {
  // Fills the plug-in list at start-up; returns the number loaded.
  std::function<int(QList<QuirvelXtension *> &)> loadXtensions;
  // Creates the document that the three templates share (the album). Without it the templates
  // create plain documents.
  std::function<CDocument *()> createAlbumDocument;
  // The kind of a file from its extension, all kinds admitted (30 album, 12 VBScript, 13 JScript,
  // ...). Without it a file is an album when a template claims its extension, and nothing else.
  std::function<int(const QString &path)> fileKindFromExtension;
  // Reads the custom tools, the extra script engines and the colour-management settings from the
  // profile into the application; each stays empty until its part installs it.
  std::function<void()> loadCustomTools;
  std::function<void()> loadScriptEngines;
  std::function<void()> loadColorSettings;
  std::function<TransitionEngine *()> createTransitionEngine;
  ScriptHost *scriptHost = nullptr;
  SettingsDialogs *settingsDialogs = nullptr;
  ExportDialogs *exportDialogs = nullptr;
  AutomationServer *automationServer = nullptr;
  StereoDisplayClient *stereoDisplay = nullptr;
  // Opens a pump for the length of one long job; without it nothing is pumped.
  std::function<std::unique_ptr<LongWorkPump>()> beginLongWork;
  // Opens a file as this program does when it is given one (File Open, the recent albums, the
  // command line): the album viewer installs its own, which also reads self-running albums. Without
  // it, albums open in their windows and scripts in the script window.
  std::function<CDocument *(const QString &path)> openDocumentFile;
  // Creates the main window (the application keeps it in g_pMainFrame).
  std::function<MainFrameHost *()> createMainFrame;
  // Gives each document template the function that opens a frame and view for it: called once the
  // templates exist, in their order (album thumbnails, album list, sheet layout).
  std::function<void(const QList<CDocTemplate *> &)> setupDocTemplates;
  // The desktop's standard dialogs: the file to open (empty when the user cancelled) from the
  // filters given, and the printer set-up (the name of the printer chosen, nothing when cancelled).
  std::function<QString(QWidget *parent, const QString &title, const QStringList &filters)> chooseFileToOpen;
  // The same, opening in the given folder.
  std::function<QString(QWidget *parent, const QString &title, const QStringList &filters, const QString &folder)>
      chooseFileToOpenIn;
  std::function<std::optional<QString>(QWidget *parent, const QString &printerName)> setUpPrinter;
};

ProgramServices &Services();
