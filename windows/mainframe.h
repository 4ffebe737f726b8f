// CMainFrame: the program's one top-level window. A multiple-document area holds the album windows
// (child frames); above it sit the toolbar and the "Quick Info" dialog bar as two bars that the
// user can move, tear off and dock again (their placement is kept in the profile); below it the
// status bar with its message pane, the key indicators and, while long work runs, a progress bar.
// The menu bar shows the main frame's own menu while no album window is open and the menu of the
// active window's kind otherwise, as a multiple-document program does; the toolbar shows the album
// or the sheet-layout button set.
//
// The frame runs the commands that need no album window (setup, tools, help, new windows of the
// active album, the screen saver) and is the target of the posted application messages. The
// layout is here, the menus and toolbar buttons in mainframe_menus.cpp, the commands in
// mainframe_commands.cpp.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>
#include <array>
#include <functional>

#include "core/services.h"
#include "platform/progress.h"
#include "windows/commands/cmdui.h"
#include "windows/menudefs.h"

class CChildFrame;
class CDocTemplate;
class CDocument;
class CKeywordTabBar;
class CTearOffReBar;
class CmyDialogBar;
class CommandActions;
class ContextHelpMode;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;

class CMainFrame : public QMainWindow, public MainFrameHost, public StatusProgressSink, public CommandMapTarget {
  Q_OBJECT
 public:
  // Button sets of the toolbar.
  enum ButtonSet { kNoButtons = -1, kAlbumButtons = 0, kLayoutButtons = 1 };
  // Help commands of WinHelp.
  enum HelpCommand : unsigned { kHelpContext = 0x1, kHelpContents = 0x3, kHelpContextMenu = 0xA, kHelpFinder = 0xB };

  CMainFrame();
  ~CMainFrame() override;

  // --- MainFrameHost ---
  QWidget *GetWindow() override { return this; }
  QObject *GetMessageTarget() override { return this; }
  void SetMessageText(const QString &text) override;
  void SetStatusInfoText(const QString &text) override;
  void BeginProgress(int range) override;
  void StepProgress(int delta) override;
  void EndProgress() override;
  CView *GetActiveView() override;
  void Show(bool maximised) override;
  void Close() override;
  void UpdateToolsMenus() override;
  void LocalizeMenus() override;
  void ReloadMenus() override;
  void AcceptDroppedFiles(bool accept) override;

  // --- StatusProgressSink: the status-bar calls of every layer come here ---
  void beginProgress(int range) override { BeginProgress(range); }
  void stepProgress(int delta) override { StepProgress(delta); }
  void endProgress() override { EndProgress(); }
  void setMessageText(const QString &text) override { SetMessageText(text); }

  // --- the album windows ---
  QMdiArea *MdiArea() const { return m_mdi; }
  CChildFrame *GetActiveChild() const;
  // Opens a window on the document for the template (its kind of view) and makes it active; false
  // when no view of that kind exists.
  bool OpenChildWindow(CDocTemplate &docTemplate, CDocument &document);
  // Which kind of window New Window opens: 0 the active album's own kind, 1 a list window, 2 a
  // sheet-layout window. Callers set it, call OnWindowNew and set it back to 0.
  int m_nNewWindowKind = 0;
  void OnWindowNew();
  // Brings a window of the document forward (the active one when it shows the document, else its
  // first), out of its minimised state, and the main window with it.
  void ShowDocumentWindow(CDocument &document);

  // --- menus and toolbar ---
  // Shows button set 0 (album) or 1 (sheet layout); other values keep the buttons.
  void SetToolbarButtons(int set);
  int ButtonSet() const { return m_nButtonSet; }
  // The popups of a menu resource (128 the frame's own, 129 the album windows', 162 the sheet
  // layouts') as the submenus of one menu; the menu bar shows the active one's.
  QMenu *MenuResource(int resourceId) const { return m_menus.value(resourceId); }
  int ActiveMenuResource() const { return m_nActiveMenu; }
  CommandActions &Actions() const { return *m_actions; }
  // Rebuilds the custom-tool entries of one menu: the popup holding Customize keeps its items up to
  // its last separator, then one item per visible tool (with its hot key's name when asked) or
  // "No tools defined".
  void UpdateToolsMenu(QMenu *menu, bool withKeyNames);

  // --- help ---
  // Shows help: a topic (kHelpContext, kHelpContextMenu: the low 16 bits of data), the index
  // (kHelpContents) or the contents (kHelpFinder).
  void WinHelp(quint32 data, unsigned command);
  bool IsInContextHelp() const;
  void EnterContextHelp();

  // --- the bars, for the windows that use them and for tests ---
  QToolBar *ToolBar() const { return m_toolBar; }
  QToolBar *DialogBarHost() const { return m_dialogBarHost; }
  CmyDialogBar *DialogBar() const { return m_dialogBar; }
  QLabel *StatusInfoLabel() const { return m_statusInfo; }
  QProgressBar *ProgressBar() const { return m_progress; }
  QLabel *IndicatorPane(int index) const;  // 0 CAP, 1 NUM, 2 SCRL
  QLabel *IdleMessagePane() const { return m_idleMessage; }
  CTearOffReBar *ReBar() const { return m_rebar; }
  // The status bar's indicators show the lock keys' current state.
  void UpdateIndicators();

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  // Layout (mainframe.cpp).
  void CreateBars();
  void CreateStatusBar();
  void PlaceProgressBar();
  void OnActiveChildChanged();
  void UpdateTitle();
  void SavePlacement() const;
  void RestorePlacement();
  int HelpTopicOf(QWidget *widget) const;

  // Menus and buttons (mainframe_menus.cpp).
  void BuildMenus();
  QMenu *BuildMenu(int resourceId);
  void FillPopup(QMenu *popup, std::initializer_list<MenuEntry> entries);
  void ShowMenu(int resourceId);
  void FillDynamicEntries(QMenu *popup);
  void FillToolbar(int set);
  void CreateAccelerators();

  // Commands (mainframe_commands.cpp).
  void MapCommands();
  bool RunCustomTool(int index);
  bool RunHotKey(QKeyEvent *event);
  // Ctrl+F4 and Ctrl+W: the active album window closes.
  void OnCloseWindowKey(QKeyCombination key);
  void OnFolderChanged(const QVariant &payload);
  void OnOpenRecentFile(int index);
  void OnFavoriteAlbum(int index);
  void OnPlay(int slideshowCommand);
  void OnScreenSaver(bool setup);

  QMdiArea *m_mdi = nullptr;
  CommandActions *m_actions = nullptr;
  QHash<int, QMenu *> m_menus;
  int m_nActiveMenu = 0;
  QToolBar *m_toolBar = nullptr;
  QToolBar *m_dialogBarHost = nullptr;
  CmyDialogBar *m_dialogBar = nullptr;
  QLabel *m_statusInfo = nullptr;
  CTearOffReBar *m_rebar = nullptr;
  QLabel *m_idleMessage = nullptr;
  std::array<QLabel *, 3> m_indicators{};
  QProgressBar *m_progress = nullptr;
  // The progress of nested operations: each Begin pushes its range and position, each End pops.
  struct ProgressLevel {
    qint64 range = 1;
    qint64 position = 0;
  };
  QList<ProgressLevel> m_progressLevels;
  int m_nShownPermille = -1;
  int m_nButtonSet = kNoButtons;
  QMenu *m_slideshowDropDown = nullptr;
  ContextHelpMode *m_contextHelp = nullptr;
  QList<QAction *> m_accelerators;
  StatusProgressSink *m_previousSink = nullptr;
  QMetaObject::Connection m_modifiedConnection;
};

// Installs the main window and the album windows as the program's services, and the application
// as the last target of the command router.
void InstallMainFrameServices();

// The Run script window and the Customize dialog of the Tools menu come with the script host,
// and the Sharing pictures window with the automation layer, which install them; without them
// their commands are unavailable.
struct ScriptCommandHooks {
  std::function<void(QWidget *parent)> openRunScript;
  // True after OK (the tools changed).
  std::function<bool(QWidget *parent)> customizeTools;
  // Opens the Sharing pictures window.
  std::function<void(QWidget *parent)> sharePictures;
};
ScriptCommandHooks &ScriptCommands();
