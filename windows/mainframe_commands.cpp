// The main frame's commands: new windows on the active album, help, the custom tools and their
// hot keys, the recent and favourite albums, the screen saver, the hidden Play commands, and the
// message of the album-folder watcher. Commands whose windows belong to parts of the program that
// are not there yet (the setup sheet without its service, the script window, the Customize
// dialog, picture sharing) stay disabled through their update handlers.
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commands/appcommandkeys.h"
#include "windows/commands/commandrouter.h"
#include "windows/contexthelp.h"
#include "windows/folderchange.h"
#include "windows/folderwatcher.h"
#include "windows/helpservice.h"
#include "windows/mainframe.h"
#include "windows/virtualkeys.h"

namespace {

bool NoShowRunning() { return (theApp.slideshow().nSlideshowMode & 0xFF) == 0; }

// The entry of a recent list, empty when there is none.
QString RecentEntry(const RecentFileList *list, int index) {
  return list && index >= 0 && index < list->Files().size() ? list->Files()[index] : QString();
}

void EnableIf(CmdUI &ui, bool on) { ui.Enable(on); }

}  // namespace

ScriptCommandHooks &ScriptCommands() {
  static ScriptCommandHooks hooks;
  return hooks;
}

void CMainFrame::MapCommands() {
  using namespace ids;
  m_commands.On(
      ID_SETUP, [this] { Services().settingsDialogs->RunSetupSheet(this, 0); },
      [](CmdUI &ui) { EnableIf(ui, Services().settingsDialogs && Services().settingsDialogs->HasSetupSheet()); });
  m_commands.On(ID_PLAY, [this] { OnPlay(ID_SLIDESHOW); });
  m_commands.On(ID_PLAY_RND, [this] { OnPlay(ID_RANDOM_SLIDESHOW); });
  m_commands.On(ID_WINDOW_NEW, [this] { OnWindowNew(); });
  m_commands.On(ID_NEW_LIST_WINDOW, [this] {
    m_nNewWindowKind = kListWindow;
    OnWindowNew();
    m_nNewWindowKind = 0;
  });
  // A sheet-layout window needs the sheet-layout view.
  m_commands.On(
      ID_PRINT_SELECTED,
      [this] {
        m_nNewWindowKind = kSheetLayoutWindow;
        OnWindowNew();
        m_nNewWindowKind = 0;
      },
      [](CmdUI &ui) { EnableIf(ui, HasChildViewFactory(kSheetLayoutWindow)); });
  // The script window, the Customize dialog and picture sharing come with the automation host.
  m_commands.On(
      ID_RUN_SCRIPT, [this] { ScriptCommands().openRunScript(this); },
      [](CmdUI &ui) { EnableIf(ui, bool(ScriptCommands().openRunScript)); });
  m_commands.On(
      ID_CUSTOMIZE_TOOLS,
      [this] {
        if (ScriptCommands().customizeTools(this)) UpdateToolsMenus();
      },
      [](CmdUI &ui) { EnableIf(ui, bool(ScriptCommands().customizeTools)); });
  // Picture sharing is for users whose Debug setting has bit value 2.
  m_commands.On(
      ID_SHARE_PICTURES, [this] { ScriptCommands().sharePictures(this); },
      [](CmdUI &ui) { EnableIf(ui, ScriptCommands().sharePictures && (theApp.settings().nDebug & 2)); });
  m_commands.On(
      ID_INSTALL_SCREENSAVER, [this] { OnScreenSaver(false); },
      [this](CmdUI &ui) { EnableIf(ui, ScreenSaverAvailable()); });
  m_commands.On(
      ID_SETUP_SCREENSAVER, [this] { OnScreenSaver(true); }, [this](CmdUI &ui) { EnableIf(ui, ScreenSaverAvailable()); });

  // Help.
  m_commands.On(ID_HELP_INDEX, [this] { WinHelp(0, kHelpContents); }, [](CmdUI &ui) { ui.Enable(true); });
  m_commands.On(ID_HELP_FINDER, [this] { WinHelp(0, kHelpFinder); });
  m_commands.On(ID_DEFAULT_HELP, [this] { WinHelp(0, kHelpFinder); });
  m_commands.On(ID_HELP, [this] {
    if (CChildFrame *child = GetActiveChild()) child->OnCommandHelp();
    else WinHelp(IDR_MAINFRAME, kHelpContext);
  });
  m_commands.On(ID_CONTEXT_HELP, [this] { EnterContextHelp(); });

  // Custom tools, favourite albums, recent albums.
  m_commands.OnRange(
      ID_CUSTOM_TOOL_FIRST, ID_CUSTOM_TOOL_LAST, [this](int id) { RunCustomTool(id - ID_CUSTOM_TOOL_FIRST); },
      [](CmdUI &ui) {
        const int index = ui.id - ID_CUSTOM_TOOL_FIRST;
        EnableIf(ui, Services().scriptHost && index < theApp.m_customTools.size());
      });
  m_commands.OnRange(
      ID_FAVORITE_ALBUMS, ID_FAVORITE_ALBUMS_LAST, [this](int id) { OnFavoriteAlbum(id - ID_FAVORITE_ALBUMS); },
      [](CmdUI &ui) {
        EnableIf(ui, !RecentEntry(theApp.recent().pFavorites.get(), ui.id - ID_FAVORITE_ALBUMS).isEmpty());
      });
  m_commands.OnRange(
      ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); },
      [](CmdUI &ui) {
        EnableIf(ui, !RecentEntry(theApp.recent().pRecentFileList.get(), ui.id - ID_FILE_MRU_FILE1).isEmpty());
      });

  // The framework's document and window commands.
  m_commands.On(
      ID_FILE_CLOSE,
      [this] {
        CChildFrame *child = GetActiveChild();
        CDocument *doc = child ? child->GetActiveDocument() : nullptr;
        if (doc && doc->SaveModified()) doc->OnCloseDocument();
      },
      [this](CmdUI &ui) { EnableIf(ui, GetActiveChild() && GetActiveChild()->GetActiveDocument() && NoShowRunning()); });
  m_commands.On(
      ID_WINDOW_CASCADE, [this] { m_mdi->cascadeSubWindows(); },
      [this](CmdUI &ui) { EnableIf(ui, !m_mdi->subWindowList().isEmpty()); });
  m_commands.On(
      ID_WINDOW_TILE_HORZ, [this] { m_mdi->tileSubWindows(); },
      [this](CmdUI &ui) { EnableIf(ui, !m_mdi->subWindowList().isEmpty()); });

  // The tool bar and the status bar, shown or hidden.
  MapBarToggleCommand(m_commands, ID_VIEW_TOOLBAR, m_toolBar);
  MapBarToggleCommand(m_commands, ID_VIEW_STATUS_BAR, statusBar());
}

void CMainFrame::OnWindowNew() {
  CChildFrame *child = GetActiveChild();
  CDocument *doc = child ? child->GetActiveDocument() : nullptr;
  CDocTemplate *docTemplate = nullptr;
  if (doc) {
    docTemplate = m_nNewWindowKind == kListWindow           ? theApp.m_pListTemplate
                  : m_nNewWindowKind == kSheetLayoutWindow ? theApp.m_pLayoutTemplate
                                                            : doc->GetDocTemplate();
  }
  if (!docTemplate) {
    MessageService::show(theApp.LoadString(ids::IDS_COMMAND_FAILED), theApp.LoadString(ids::IDS_APP_NAME),
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // The template opens a new window on the album; when it cannot, nothing more happens.
  docTemplate->CreateNewFrame(*doc);
}

void CMainFrame::OnPlay(int slideshowCommand) {
  if (CView *view = GetActiveView()) CommandRouter::Instance().ExecuteFrom(view, slideshowCommand);
  unsetCursor();
}

void CMainFrame::OnScreenSaver(bool setup) {
  // Without an argument the screen saver opens its settings. Installing it makes it the user's
  // screen saver (it then starts with every session and follows the desktop's idle state) and
  // opens its settings too.
  RunProgram(GetScreenSaverPath(true) + (setup ? QString() : QStringLiteral(" --install")));
}

bool CMainFrame::RunCustomTool(int index) {
  if (index < 0 || index >= theApp.m_customTools.size() || !Services().scriptHost) return false;
  const CustomTool &tool = theApp.m_customTools[index];
  // Hidden, posted, not for editing: the script runs once the command has returned.
  return Services().scriptHost->RunScript(tool.sCommand, tool.nType, false, true, false);
}

bool CMainFrame::RunHotKey(QKeyEvent *event) {
  const int tool = CustomToolForKey(*event);
  if (tool < 0) return false;
  RunCustomTool(tool);
  return true;
}

void CMainFrame::OnCloseWindowKey(QKeyCombination key) {
  // A custom tool whose hot key it is runs instead, as it would for any key the window does not use.
  QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
  if (RunHotKey(&press)) return;
  // The window asks to save its album when it is the album's last one, and stays during a show.
  if (CChildFrame *child = GetActiveChild()) child->close();
}

void CMainFrame::keyPressEvent(QKeyEvent *event) {
  QMainWindow::keyPressEvent(event);
  if (RunHotKey(event)) {
    event->accept();
    return;
  }
  if (const int command = CommandForApplicationKey(event->key(), !theApp.slideshow().pFullScreenWnd.isNull())) {
    PostCommandMessage(this, command);
    event->accept();
  }
}

void CMainFrame::OnOpenRecentFile(int index) {
  const QString path = RecentEntry(theApp.recent().pRecentFileList.get(), index);
  if (path.isEmpty()) return;
  // An album that no longer opens leaves the list.
  if (!theApp.OpenDocumentFile(path) && theApp.recent().pRecentFileList) theApp.recent().pRecentFileList->Remove(index);
}

void CMainFrame::OnFavoriteAlbum(int index) {
  const QString path = RecentEntry(theApp.recent().pFavorites.get(), index);
  if (path.isEmpty()) return;
  theApp.opening().bOpeningFavorite = true;
  theApp.OpenDocumentFile(path);
  theApp.opening().bOpeningFavorite = false;
}

void CMainFrame::OnFolderChanged(const QVariant &payload) {
  const QPointer<QObject> watcher = payload.value<QPointer<QObject>>();
  auto *source = dynamic_cast<FolderChangeSource *>(watcher.data());
  if (!source) return;  // the watcher went with its album before the message arrived
  if (CQuirvelDoc *album = source->WatchedAlbum()) {
    CView *view = album->GetAlbumView();
    auto *target = dynamic_cast<FolderRefreshTarget *>(view);
    // The album-folder watcher names the folder it watches; without one, the album's own folder.
    const auto *folderWatcher = dynamic_cast<const CAlbumFolderWatcher *>(source);
    QString folder = folderWatcher ? folderWatcher->WatchedFolder() : QString();
    if (folder.isEmpty() && !album->GetPathName().isEmpty()) folder = QFileInfo(album->GetPathName()).absolutePath();
    if (target && CChildFrame::FrameOf(view) && !folder.isEmpty()) {
      target->AddFolder(folder, false, 0);
      target->UpdateThumbnails(false);
    }
  }
  source->ResetChangeCount();
}

bool PostFolderChanged(QObject *watcher) {
  if (!g_pMainFrame || !watcher) return false;
  return PostAppMessage(g_pMainFrame->GetMessageTarget(), msg::WM_FOLDERCHANGED, 0, 0,
                        QVariant::fromValue(QPointer<QObject>(watcher)));
}

bool CMainFrame::IsInContextHelp() const { return m_contextHelp && m_contextHelp->IsActive(); }

void CMainFrame::EnterContextHelp() { m_contextHelp->Enter(); }

void CMainFrame::WinHelp(quint32 data, unsigned command) {
  // Whatever was under way with the mouse or a menu ends before the help opens.
  m_contextHelp->Leave();
  while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
  if (QWidget *grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  switch (command) {
    case kHelpContext:
    case kHelpContextMenu: help::ShowTopic(this, int(data & 0xFFFF)); break;
    case kHelpContents:
    case kHelpFinder: help::ShowContents(this); break;
    default: break;
  }
}
