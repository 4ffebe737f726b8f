// The album viewer's main window: bars, menu, the album window, the posted messages and closing.
#include "viewer/viewerframe.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "platform/appevents.h"
#include "resources/ids.h"
#include "viewer/vieweraboutdlg.h"
#include "viewer/viewersetupdlg.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commands/appcommandkeys.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/keyindicators.h"
#include "windows/keywordtabbar.h"
#include "windows/mainframe.h"
#include "windows/menulocalize.h"
#include "windows/toolbaricons.h"

namespace viewer {

namespace {

// Builds the viewer's main window and ties its menu, keys, bars and posted messages to the one
// CommandRouter. The constructor makes m_actions first, as the menu and the bars take their
// actions from it, and maps the commands after the bars, because the toggle commands are handed
// the bars themselves. ShowDocument puts an album frame in the middle and keeps it in m_child,
// from which GetActiveView and UpdateTitle find the view and the document. m_child is null until
// then, so commands that need a view test for it. g_closing is static, and Closing() tells through
// it that a close was accepted.
bool g_closing = false;

constexpr int kButtonSize = 40;  // the toolbar's buttons are 40 x 40

struct Accelerator {
  QKeyCombination key;
  int id;
};
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_F, ids::ID_FIND},
    {Qt::CTRL | Qt::Key_O, ids::ID_FILE_OPEN},
    {Qt::CTRL | Qt::ALT | Qt::Key_P, ids::ID_SETUP},
    {Qt::CTRL | Qt::ALT | Qt::Key_S, ids::ID_SHUFFLE_SLIDESHOW},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_S, ids::ID_SLIDESHOW_SELECTED},
    {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S, ids::ID_RANDOM_SLIDESHOW},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F10, ids::ID_RUN_SCRIPT},
    {Qt::Key_F3, ids::ID_FIND_NEXT},
    {Qt::Key_F7, ids::ID_PICTURE_INFORMATION},
};

// Just the low byte of the mode counts here: 0x0100 still means no show, 0x0101 means one is
// running. Setup and the recent albums are disabled while this is false.
bool NoShowRunning() { return (theApp.slideshow().nSlideshowMode & 0xFF) == 0; }

}  // namespace

bool CMainFrame::Closing() { return g_closing; }

CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("QuirvelViewerFrame"));
  // The window takes the program's icon, which main sets once for every window.
  g_closing = false;
  m_actions = new CommandActions(CommandRouter::Instance(), this);
  // The menu and keys first, the bars after them: the bars' images and texts are being prepared on
  // workers meanwhile (PrepareStartInBackground).
  BuildMenu();
  for (const Accelerator &acc : kAccelerators) {
    auto *action = new QAction(this);
    action->setShortcut(QKeySequence(acc.key));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setObjectName(QStringLiteral("Accelerator%1").arg(acc.id));
    // The id is copied into the handler, because acc is gone once the loop ends. The idle update
    // afterwards lets the menu and bars show what the command changed.
    connect(action, &QAction::triggered, this, [this, id = acc.id] {
      CommandRouter::Instance().Execute(id);
      m_actions->RequestIdleUpdate();
    });
    addAction(action);
  }
  CreateBars();
  CreateStatusBar();
  MapCommands();
  // An empty window until the album's window comes.
  setCentralWidget(new QWidget(this));
  resize(800, 600);
  UpdateTitle();
  m_previousSink = InstallStatusProgressSink(this);
}

CMainFrame::~CMainFrame() {
  // Puts back the sink that the constructor displaced, but only while this window is still the
  // current one; a sink installed later must stay.
  if (CurrentStatusProgressSink() == this) InstallStatusProgressSink(m_previousSink);
  // The album frame is a child widget, destroyed by the base class after this body. Cut off here,
  // its titleUpdated can't call UpdateTitle on a window already half gone.
  if (m_child) disconnect(m_child, nullptr, this, nullptr);
}

void CMainFrame::CreateBars() {
  m_toolBar = addToolBar(theApp.LoadString(ids::IDS_TOOLBAR));
  m_toolBar->setObjectName(QStringLiteral("ToolBar"));
  SetCtrlId(m_toolBar, ids::IDW_TOOLBAR);
  m_toolBar->setIconSize(QSize(kButtonSize - 8, kButtonSize - 8));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct Button {
    int id;
    QIcon icon;
  };
  const Button buttons[] = {{ids::ID_FILE_OPEN, ToolbarIcon(1)},
                            {ids::ID_APP_EXIT, CloseIcon()},
                            {0, {}},
                            {ids::ID_FIND, ToolbarIcon(7)},
                            {0, {}},
                            {ids::ID_SLIDESHOW, ToolbarIcon(10)},
                            {0, {}},
                            {ids::ID_HELP_ABOUT, ToolbarIcon(12)}};
  for (const Button &b : buttons) {
    if (b.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction *action = m_actions->Action(b.id);
    SetCommandId(action, b.id);
    action->setIcon(b.icon);
    action->setIconVisibleInMenu(false);
    m_toolBar->addAction(action);
  }
  m_actions->WatchToolBar(m_toolBar);

  // The dialog bar: the "Info" button of the album window and the current picture's status text.
  m_dialogBar = addToolBar(theApp.LoadString(ids::IDS_QUICK_INFO));
  m_dialogBar->setObjectName(QStringLiteral("DialogBar"));
  SetCtrlId(m_dialogBar, ids::IDW_DIALOGBAR);
  auto *info = new QPushButton(theApp.LoadString(ids::IDS_QUICK_INFO_BUTTON), m_dialogBar);
  SetCtrlId(info, ids::IDC_QUICK_INFO_BUTTON);
  info->setFocusPolicy(Qt::NoFocus);
  QAction *infoAction = m_actions->Action(ids::IDC_QUICK_INFO_BUTTON, info->text());
  // A push button doesn't follow an action by itself as a tool button does, so two connections tie
  // it to the command: a click triggers the action, and a change of the action enables or disables
  // the button.
  connect(info, &QPushButton::clicked, infoAction, &QAction::trigger);
  connect(infoAction, &QAction::changed, info, [info, infoAction] { info->setEnabled(infoAction->isEnabled()); });
  m_dialogBar->addWidget(info);
  // The button follows its command's state as the tool bars do.
  auto *infoState = new QWidget(m_dialogBar);
  // addWidget gives the bar a wrapper action, not infoAction, so watching the dialog bar alone
  // would miss the command. This hidden widget is there to carry infoAction for WatchToolBar.
  infoState->hide();
  infoState->addAction(infoAction);
  m_actions->WatchToolBar(infoState);
  m_statusInfo = new QLabel(m_dialogBar);
  m_statusInfo->setObjectName(QStringLiteral("StatusInfo"));
  SetCtrlId(m_statusInfo, ids::IDC_QUICK_INFO);
  m_statusInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_statusInfo->setTextFormat(Qt::PlainText);
  m_statusInfo->setMinimumWidth(300);
  m_statusInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_dialogBar->addWidget(m_statusInfo);
  m_actions->WatchToolBar(m_dialogBar);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar *bar = statusBar();
  SetCtrlId(bar, ids::IDW_STATUS_BAR);
  m_idleMessage = AddIdleMessagePane(bar);
  m_indicators = AddKeyIndicatorPanes(bar);
}

void CMainFrame::UpdateIndicators() { UpdateKeyIndicatorPanes(m_indicators); }

void CMainFrame::BuildMenu() {
  auto command = [this](QMenu *menu, int id, const QString &text = QString()) {
    QAction *action = text.isEmpty() ? m_actions->Action(id) : m_actions->Action(id, text);
    SetCommandId(action, id);
    action->setIconVisibleInMenu(false);
    menu->addAction(action);
    return action;
  };
  QMenu *file = menuBar()->addMenu(theApp.LoadString(ids::IDS_VIEWER_MENU_FILE));
  command(file, ids::ID_FILE_OPEN);
  command(file, ids::ID_SETUP);
  file->addSeparator();
  // The second separator marks where the recent albums go in. While there are none the two lie
  // side by side, and Qt draws them as one.
  QAction *recentMarker = file->addSeparator();
  command(file, ids::ID_APP_EXIT);
  connect(file, &QMenu::aboutToShow, this, [this, file, recentMarker] { FillRecentFiles(file, recentMarker); });

  QMenu *view = menuBar()->addMenu(theApp.LoadString(ids::IDS_VIEWER_MENU_VIEW));
  command(view, ids::ID_SLIDESHOW, theApp.LoadString(ids::IDS_VIEWER_START_SLIDESHOW));
  for (int id : {ids::ID_SLIDESHOW_SELECTED, ids::ID_RANDOM_SLIDESHOW, ids::ID_SHUFFLE_SLIDESHOW,
                 ids::ID_AUTOMATIC_SLIDESHOW, ids::ID_MULTIPLE_SLIDESHOW})
    command(view, id);
  view->addSeparator();
  command(view, ids::ID_VIEW_TOOLBAR);
  command(view, ids::ID_VIEW_STATUS_BAR);
  view->addSeparator();
  command(view, ids::ID_RUN_SCRIPT, theApp.LoadString(ids::IDS_VIEWER_RUN_SCRIPT));

  QMenu *help = menuBar()->addMenu(theApp.LoadString(ids::IDS_VIEWER_MENU_HELP));
  command(help, ids::ID_HELP_ABOUT, theApp.LoadString(ids::IDS_VIEWER_ABOUT));
  for (QMenu *menu : {file, view, help}) m_actions->WatchMenu(menu);
}

// Takes out the entries of the last opening, then puts the present ones before the marker.
// removeAction takes an action out of the menu and deletes nothing.
void CMainFrame::FillRecentFiles(QMenu *file, QAction *before) {
  for (QAction *entry : std::as_const(m_recentEntries)) file->removeAction(entry);
  m_recentEntries.clear();
  const RecentFileList *list = theApp.recent().pRecentFileList.get();
  for (int i = 0; list && i < list->Files().size() && i < list->GetSize(); ++i) {
    // A blank place is skipped but still counts: with the second of three blank, the menu shows 1
    // and 3, and entry 3 has the id ID_FILE_MRU_FILE1 + 2. MapCommands gets the list index back
    // from that id.
    if (list->Files()[i].isEmpty()) continue;
    QString name = list->DisplayName(i);
    // A single & would mark a mnemonic: "Sea & Sky" must go in as "Sea && Sky" to be shown right.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction *entry = m_actions->Action(ids::ID_FILE_MRU_FILE1 + i, QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    SetCommandId(entry, ids::ID_FILE_MRU_FILE1 + i);
    file->insertAction(before, entry);
    m_recentEntries << entry;
  }
  // The menu is about to appear, so the new entries get their state now instead of at the next
  // idle update.
  if (!m_recentEntries.isEmpty()) m_actions->UpdateActions(m_recentEntries);
}

void CMainFrame::LocalizeMenus() {
  if (const LanguageTable *library = theApp.m_hLangDll.get()) LocalizeMenu(library, menuBar(), ids::MENU_BASE_VIEWER);
}

void CMainFrame::MapCommands() {
  using namespace ids;
  m_commands.On(ID_SLIDESHOW, [this] { OnSlideshow(); });
  m_commands.On(ID_PLAY, [this] { OnPlay(ID_SLIDESHOW); });
  m_commands.On(ID_PLAY_RND, [this] { OnPlay(ID_RANDOM_SLIDESHOW); });
  m_commands.On(
      ID_RUN_SCRIPT, [this] { ScriptCommands().openRunScript(this); },
      [](CmdUI &ui) { ui.Enable(bool(ScriptCommands().openRunScript)); });
  m_commands.On(ID_SETUP, [this] { OnSetup(); }, [](CmdUI &ui) { ui.Enable(NoShowRunning()); });
  for (int id : {ID_HELP_ABOUT, ID_APP_ABOUT}) m_commands.On(id, [this] { CViewerAboutDlg(this).DoModal(); });
  // Help shows nothing in the viewer; the keys and commands are taken and do nothing.
  for (int id : {ID_HELP, ID_HELP_INDEX, ID_HELP_FINDER, ID_DEFAULT_HELP, ID_CONTEXT_HELP})
    m_commands.On(id, [] {}, [](CmdUI &ui) { ui.Enable(false); });
  // The viewer makes no album and prints nothing: the application's New and Print setup are not
  // its commands.
  for (int id : {ID_FILE_NEW, ID_FILE_NEW_WIZARD, ID_FILE_PRINT_SETUP})
    m_commands.On(id, [] {}, [](CmdUI &ui) { ui.Enable(false); });
  // No custom tools are loaded in the viewer: their commands run nothing.
  m_commands.OnRange(ID_CUSTOM_TOOL_FIRST, ID_CUSTOM_TOOL_LAST, [](int) {}, [](CmdUI &ui) { ui.Enable(false); });
  // One pair of handlers serves the whole range: the offset from ID_FILE_MRU_FILE1 is the index in
  // the list. The list is read afresh at each update, so the state follows its changes.
  m_commands.OnRange(
      ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); },
      [](CmdUI &ui) {
        const RecentFileList *list = theApp.recent().pRecentFileList.get();
        const int index = ui.id - ID_FILE_MRU_FILE1;
        ui.Enable(list && index < list->Files().size() && !list->Files()[index].isEmpty() && NoShowRunning());
      });
  MapBarToggleCommand(m_commands, ID_VIEW_TOOLBAR, m_toolBar);
  MapBarToggleCommand(m_commands, ID_VIEW_STATUS_BAR, statusBar());
}

void CMainFrame::OnSlideshow() {
  // The show starts from the message loop, in the album window; the window comes forward meanwhile.
  if (GetActiveView()) PostCommandMessage(this, ids::ID_SLIDESHOW);
  show();
  if (CView *view = GetActiveView(); view && view->GetWidget()) view->GetWidget()->show();
}

// Unlike OnSlideshow it runs the command at once, starting from the view; with no view it just
// resets the cursor.
void CMainFrame::OnPlay(int slideshowCommand) {
  if (CView *view = GetActiveView()) CommandRouter::Instance().ExecuteFrom(view, slideshowCommand);
  unsetCursor();
}

void CMainFrame::OnSetup() {
  CView *view = GetActiveView();
  CQuirvelDoc *album = view && view->GetDocument() ? view->GetDocument()->AsAlbum() : nullptr;
  CViewerSetupDlg dialog(album, this);
  dialog.DoModal();
}

void CMainFrame::OnOpenRecentFile(int index) {
  RecentFileList *list = theApp.recent().pRecentFileList.get();
  if (!list || index < 0 || index >= list->Files().size()) return;
  const QString path = list->Files()[index];
  // An album that no longer opens leaves the list.
  if (!path.isEmpty() && !theApp.OpenDocumentFile(path)) list->Remove(index);
}

bool CMainFrame::ShowDocument(CDocTemplate &docTemplate, CDocument &document) {
  // The new view comes first: if it can't be made, the album shown so far stays untouched and the
  // caller gets false.
  CView *view = CreateChildView(kThumbnailWindow, document);
  if (!view || !view->GetWidget()) {
    delete view;
    return false;
  }
  // The album window without a frame of its own: it fills the main window.
  // One album at a time: the album shown so far closes, and its window with it.
  CDocument *previous = m_child ? m_child->GetActiveDocument() : nullptr;
  // Cut off before its document closes, or a last title change of the old frame could still reach
  // UpdateTitle.
  if (m_child) disconnect(m_child, nullptr, this, nullptr);
  // Showing the same document again must not close it, as the new view already stands on it.
  if (previous && previous != &document) previous->OnCloseDocument();
  auto *child = new CChildFrame(&docTemplate, view);
  child->setWindowFlag(Qt::FramelessWindowHint);
  m_child = child;
  connect(child, &CChildFrame::titleUpdated, this, [this] { UpdateTitle(); });
  setCentralWidget(child);
  child->show();
  child->OnUpdateFrameTitle();
  view->GetWidget()->setFocus();
  UpdateTitle();
  m_actions->RequestIdleUpdate();
  return true;
}

CView *CMainFrame::GetActiveView() { return m_child ? m_child->GetActiveView() : nullptr; }

void CMainFrame::UpdateTitle() {
  QString title = theApp.LoadString(ids::IDS_VIEWER_NAME);
  if (CDocument *doc = m_child ? m_child->GetActiveDocument() : nullptr) title = doc->GetTitle() + QStringLiteral(" - ") + title;
  setWindowTitle(title);
}

void CMainFrame::SetMessageText(const QString &text) { statusBar()->showMessage(text); }

void CMainFrame::SetStatusInfoText(const QString &text) { m_statusInfo->setText(text); }

void CMainFrame::BeginProgress(int range) {
  // Over the right half of the status bar, while the work runs.
  if (!m_progress) {
    m_progress = new QProgressBar(statusBar());
    m_progress->setObjectName(QStringLiteral("StatusProgress"));
    m_progress->setTextVisible(false);
  }
  const QRect client = statusBar()->rect();
  // The bar lies over the status bar outside its layout, so it is placed by hand. Subtracting the
  // half instead of using it as the width keeps odd widths covered: 801 gives 400 on the left and
  // 401 for the bar.
  m_progress->setGeometry(client.width() / 2, 0, client.width() - client.width() / 2, client.height());
  // At least 1, because Qt shows a busy bar without an end when both limits are 0.
  m_progress->setRange(0, std::max(1, range));
  m_progress->setValue(0);
  m_progress->show();
  m_progress->raise();
}

// Does nothing before BeginProgress. Sums past the ends are held: 95 of 100 with a step of 10
// gives 100.
void CMainFrame::StepProgress(int delta) {
  if (m_progress) m_progress->setValue(std::clamp(m_progress->value() + delta, 0, m_progress->maximum()));
}

// Deleting the bar clears m_progress by itself, as it is a QPointer; BeginProgress and
// StepProgress test it. Without a bar this does nothing.
void CMainFrame::EndProgress() { delete m_progress.data(); }

void CMainFrame::Show(bool maximised) {
  if (maximised) showMaximized();
  else show();
}

void CMainFrame::Close() { close(); }

bool CMainFrame::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto *message = static_cast<AppMessageEvent *>(event);
    // An application message ends here whether or not it was run: WM_COMMAND goes to the router,
    // WM_POSTCOMMAND only with a wParam of 0, and the rest are dropped.
    if (message->message() == msg::WM_COMMAND ||
        (message->message() == msg::WM_POSTCOMMAND && message->wParam() == 0))
      CommandRouter::Instance().HandleMessage(event);
    return true;
  }
  // Lock keys may have changed while another window had the focus.
  if (event->type() == QEvent::WindowActivate) UpdateIndicators();
  return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent *event) {
  // The window stays while a picture is shown full screen: the show ends first.
  if (theApp.slideshow().pFullScreenWnd) {
    event->ignore();
    return;
  }
  // Set only past the refusal above, so a close turned down during a show leaves Closing() false.
  g_closing = true;
  // The keyword tabs tell nothing more once the window closes.
  if (m_child)
    if (CKeywordTabBar *tabs = m_child->TabBar()) tabs->blockSignals(true);
  event->accept();
  QCoreApplication::quit();
}

void CMainFrame::keyPressEvent(QKeyEvent *event) {
  QMainWindow::keyPressEvent(event);
  // 0 means the key has no command. A command is posted, so it runs after this handler has
  // returned, and the key is then marked as taken.
  if (const int command = CommandForApplicationKey(event->key(), !theApp.slideshow().pFullScreenWnd.isNull())) {
    PostCommandMessage(this, command);
    event->accept();
  }
}

}  // namespace viewer
