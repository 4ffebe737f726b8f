// The main window: its bars, the status bar with the progress bar and key indicators, the album
// windows, the posted messages, closing and dropped files.
#include "windows/mainframe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commands/appcommandtarget.h"
#include "windows/commands/commandrouter.h"
#include "windows/contexthelp.h"
#include "windows/controls/mydialogbar.h"
#include "windows/ctrlid.h"
#include "windows/dlgtext.h"
#include "windows/keyindicators.h"
#include "windows/commands/longloop.h"
#include "windows/plainchildview.h"
#include "windows/rebar.h"
#include "windows/toolbaricons.h"

namespace {

constexpr int kDialogBarTemplate = 128;

// The kind of window a template opens.
int WindowKindOf(const CDocTemplate *docTemplate) {
  if (docTemplate && docTemplate == theApp.m_pListTemplate) return kListWindow;
  if (docTemplate && docTemplate == theApp.m_pLayoutTemplate) return kSheetLayoutWindow;
  return kThumbnailWindow;
}

}  // namespace

CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("QuirvelMainFrame"));
  setWindowIcon(ApplicationIcon());
  m_actions = new CommandActions(CommandRouter::Instance(), this);

  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("MdiArea"));
  setCentralWidget(m_mdi);
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { OnActiveChildChanged(); });

  // The menus and keys first, the bars after them: the bars' images and texts are being prepared
  // on workers meanwhile (PrepareStartInBackground).
  BuildMenus();
  CreateAccelerators();
  CreateBars();
  CreateStatusBar();
  MapCommands();
  m_contextHelp = new ContextHelpMode([this](QWidget *w) { return HelpTopicOf(w); },
                                      [this](int topic) { WinHelp(quint32(topic), kHelpContext); }, this);
  OnActiveChildChanged();
  resize(900, 650);
  m_rebar->RestoreBarState();
  m_previousSink = InstallStatusProgressSink(this);
  qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
  m_rebar->SaveBarState();
  // The album windows go with the area; what they announce on the way out is no longer news.
  disconnect(m_mdi, nullptr, this, nullptr);
  for (CChildFrame *child : m_mdi->findChildren<CChildFrame *>()) disconnect(child, nullptr, this, nullptr);
  if (CurrentStatusProgressSink() == this) InstallStatusProgressSink(m_previousSink);
}

void CMainFrame::CreateBars() {
  m_rebar = new CTearOffReBar(this);

  // The toolbar: album buttons until a sheet layout is active.
  m_toolBar = new QToolBar(theApp.LoadString(ids::IDS_TOOLBAR), this);
  m_toolBar->setObjectName(QStringLiteral("ToolBar"));
  SetCtrlId(m_toolBar, ids::IDW_TOOLBAR);
  m_toolBar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_rebar->AddBand(m_toolBar);
  m_actions->WatchToolBar(m_toolBar);
  SetToolbarButtons(kAlbumButtons);

  // The dialog bar: the "Info" button and the status text of the current picture (1063), which
  // stretches with the bar.
  m_dialogBar = new CmyDialogBar(this);
  auto *info = new QPushButton(theApp.LoadString(ids::IDS_QUICK_INFO_BUTTON), m_dialogBar);
  SetCtrlId(info, ids::IDC_QUICK_INFO_BUTTON);
  info->setFocusPolicy(Qt::NoFocus);
  info->adjustSize();
  info->move(2, 2);
  m_statusInfo = new QLabel(m_dialogBar);
  m_statusInfo->setObjectName(QStringLiteral("StatusInfo"));
  SetCtrlId(m_statusInfo, ids::IDC_QUICK_INFO);
  m_statusInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_statusInfo->setTextFormat(Qt::PlainText);
  m_statusInfo->setGeometry(info->geometry().right() + 6, 2, 300, info->height());
  m_dialogBar->SetStretchControl(ids::IDC_QUICK_INFO);
  m_dialogBar->Create(this, kDialogBarTemplate, ids::IDW_DIALOGBAR, true);
  m_dialogBar->setWindowTitle(theApp.LoadString(ids::IDS_QUICK_INFO));
  InitDlgBoxText(m_dialogBar, kDialogBarTemplate);
  // The button runs the picture-information command of the active album window; it is usable
  // when that command is.
  QAction *infoAction = m_actions->Action(ids::IDC_QUICK_INFO_BUTTON, info->text());
  m_dialogBar->addAction(infoAction);
  connect(info, &QPushButton::clicked, infoAction, &QAction::trigger);
  connect(infoAction, &QAction::changed, info, [info, infoAction] { info->setEnabled(infoAction->isEnabled()); });
  m_actions->WatchToolBar(m_dialogBar);
  m_dialogBarHost = m_rebar->AddDialogBarBand(m_dialogBar, m_dialogBar->windowTitle());
}

void CMainFrame::CreateStatusBar() {
  QStatusBar *bar = statusBar();
  SetCtrlId(bar, ids::IDW_STATUS_BAR);
  // The message pane: transient texts and prompts over the idle text.
  m_idleMessage = AddIdleMessagePane(bar);
  m_indicators = AddKeyIndicatorPanes(bar);

  // The progress bar covers the right half of the status bar while long work runs.
  m_progress = new QProgressBar(bar);
  m_progress->setObjectName(QStringLiteral("StatusProgress"));
  SetCtrlId(m_progress, 1);
  m_progress->setTextVisible(false);
  m_progress->hide();
  bar->installEventFilter(this);
}

QLabel *CMainFrame::IndicatorPane(int index) const {
  return index >= 0 && index < int(m_indicators.size()) ? m_indicators[std::size_t(index)] : nullptr;
}

void CMainFrame::UpdateIndicators() { UpdateKeyIndicatorPanes(m_indicators); }

void CMainFrame::PlaceProgressBar() {
  const QRect client = statusBar()->rect();
  const int left = client.right() / 2;
  m_progress->setGeometry(left, 0, client.width() - left, client.height());
}

void CMainFrame::SetMessageText(const QString &text) { statusBar()->showMessage(text); }

void CMainFrame::SetStatusInfoText(const QString &text) { m_statusInfo->setText(text); }

void CMainFrame::BeginProgress(int range) {
  // A call inside another operation's progress shows its own range until its End; the outer
  // operation's progress comes back after it.
  m_progressLevels.append({std::max(1, range), 0});
  m_progress->setRange(0, std::max(1, range));
  m_progress->setValue(0);
  m_nShownPermille = 0;
  PlaceProgressBar();
  m_progress->show();
  m_progress->raise();
}

void CMainFrame::StepProgress(int delta) {
  if (m_progressLevels.isEmpty()) return;  // a step outside Begin and End changes nothing
  ProgressLevel &level = m_progressLevels.last();
  level.position = std::clamp<qint64>(level.position + delta, 0, level.range);
  // Loops step once per row or item: the bar is redrawn only when the shown position moves by a
  // thousandth, so that a step costs next to nothing.
  const int permille = int(level.position * 1000 / level.range);
  if (permille == m_nShownPermille) return;
  m_nShownPermille = permille;
  m_progress->setValue(int(level.position));
}

void CMainFrame::EndProgress() {
  if (m_progressLevels.isEmpty()) return;
  m_progressLevels.removeLast();
  if (m_progressLevels.isEmpty()) {
    m_progress->hide();
    m_progress->reset();
    m_nShownPermille = -1;
    return;
  }
  const ProgressLevel &outer = m_progressLevels.last();
  m_progress->setRange(0, int(outer.range));
  m_progress->setValue(int(outer.position));
  m_nShownPermille = int(outer.position * 1000 / outer.range);
}

CChildFrame *CMainFrame::GetActiveChild() const {
  // The current window even while the main window itself is not the active one.
  QMdiSubWindow *sub = m_mdi->currentSubWindow();
  if (!sub) sub = m_mdi->activeSubWindow();
  auto *child = qobject_cast<CChildFrame *>(sub);
  return child && child->IsOpen() ? child : nullptr;
}

CView *CMainFrame::GetActiveView() {
  CChildFrame *child = GetActiveChild();
  return child ? child->GetActiveView() : nullptr;
}

bool CMainFrame::OpenChildWindow(CDocTemplate &docTemplate, CDocument &document) {
  const int kind = WindowKindOf(&docTemplate);
  CView *view = CreateChildView(kind, document);
  if (!view && kind != kSheetLayoutWindow) view = new PlainChildView(kind == kListWindow, document);
  if (!view || !view->GetWidget()) {
    delete view;
    return false;
  }
  auto *frame = new CChildFrame(&docTemplate, view);
  connect(frame, &CChildFrame::titleUpdated, this, [this] { UpdateTitle(); });
  connect(frame, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateTitle(); });
  m_mdi->addSubWindow(frame);
  frame->ActivateFrame();
  OnActiveChildChanged();
  return true;
}

void CMainFrame::ShowDocumentWindow(CDocument &document) {
  const QList<CChildFrame *> frames = CChildFrame::FramesOf(&document);
  if (frames.isEmpty()) return;
  CChildFrame *child = GetActiveChild();
  if (!child || child->GetActiveDocument() != &document) child = frames.first();
  if (child->isMinimized()) child->showNormal();
  m_mdi->setActiveSubWindow(child);
  // The keys go to the window brought forward; with the focus left in another window, the area
  // would make that one active again.
  if (CView *view = child->GetActiveView(); view && view->GetWidget())
    view->GetWidget()->setFocus(Qt::OtherFocusReason);
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void CMainFrame::OnActiveChildChanged() {
  CChildFrame *child = GetActiveChild();
  const int kind = child ? WindowKindOf(child->GetDocTemplate()) : -1;
  // The title's mark follows the active album's modified flag.
  disconnect(m_modifiedConnection);
  if (CDocument *document = child ? child->GetActiveDocument() : nullptr)
    m_modifiedConnection = connect(document, &CDocument::modifiedChanged, this, [this] { UpdateTitle(); });
  ShowMenu(kind < 0 ? ids::IDR_MAINFRAME : kind == kSheetLayoutWindow ? ids::IDR_LAYOUTTYPE : ids::IDR_ALBUMTYPE);
  // With no window left, nothing speaks of the album that closed last.
  if (kind < 0) SetStatusInfoText(QString());
  if (kind >= 0) SetToolbarButtons(kind == kSheetLayoutWindow ? kLayoutButtons : kAlbumButtons);
  UpdateTitle();
  m_actions->RequestIdleUpdate();
}

void CMainFrame::UpdateTitle() {
  // "Quirvel - Album1", or "Quirvel - [Album1]" while the album window is maximised (the form the
  // area itself would give the title, so that it leaves it alone), marked while the album is
  // modified.
  QString title = theApp.LoadString(ids::IDS_APP_NAME);
  CChildFrame *child = GetActiveChild();
  const CDocument *document = child ? child->GetActiveDocument() : nullptr;
  if (child) {
    // A "[*]" in the album's own name is text, not the mark.
    const QString name = QString(child->windowTitle()).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    title += child->isMaximized() ? QStringLiteral(" - [%1]").arg(name) : QStringLiteral(" - ") + name;
  }
  setWindowTitle(title + QStringLiteral("[*]"));
  setWindowModified(document && document->IsModified());
}

void CMainFrame::Show(bool maximised) {
  RestorePlacement();
  if (maximised) showMaximized();
  else show();
}

// The window's place, size and maximised state, as the window system keeps them for a window
// shown normally, go into the profile when the program ends and come back at its next start.
void CMainFrame::SavePlacement() const {
  theApp.WriteProfileString(QStringLiteral("WindowPlacement"), QStringLiteral("MainFrame"),
                            QString::fromLatin1(saveGeometry().toBase64()));
}

void CMainFrame::RestorePlacement() {
  const QString stored = theApp.GetProfileString(QStringLiteral("WindowPlacement"), QStringLiteral("MainFrame"));
  // A stored place that lies on no screen any more is moved onto one by restoreGeometry.
  if (!stored.isEmpty()) restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
}

void CMainFrame::Close() { close(); }

void CMainFrame::AcceptDroppedFiles(bool accept) { setAcceptDrops(accept); }

int CMainFrame::HelpTopicOf(QWidget *widget) const {
  for (QWidget *w = widget; w; w = w->parentWidget()) {
    if (auto *button = qobject_cast<QToolButton *>(w)) {
      const int id = CommandActions::CommandIdOf(button->defaultAction());
      if (id > 0) return id;
    }
    if (auto *child = qobject_cast<CChildFrame *>(w))
      return child->GetDocTemplate() ? child->GetDocTemplate()->GetResourceId() : ids::IDR_ALBUMTYPE;
    if (w == this) return ids::IDR_MAINFRAME;
    if (std::optional<int> id = GetCtrlId(w); id && *id > 0) return *id;
  }
  return ids::IDR_MAINFRAME;
}

bool CMainFrame::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto *message = static_cast<AppMessageEvent *>(event);
    switch (message->message()) {
      case msg::WM_COMMAND: CommandRouter::Instance().HandleMessage(event); return true;
      case msg::WM_POSTCOMMAND:
        // Other threads and scripts have a command run later, on this thread; a message with a
        // non-zero wParam is not a request.
        if (message->wParam() == 0) CommandRouter::Instance().HandleMessage(event);
        return true;
      case msg::WM_FOLDERCHANGED: OnFolderChanged(message->payload()); return true;
      default: return true;
    }
  }
  if (event->type() == QEvent::WindowActivate) UpdateIndicators();
  return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event) {
  if (watched == statusBar() && event->type() == QEvent::Resize && m_progress->isVisible()) PlaceProgressBar();
  if (event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock) UpdateIndicators();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent *event) {
  // The window stays while a picture is shown full screen: the show ends first.
  if (theApp.slideshow().pFullScreenWnd) {
    event->ignore();
    return;
  }
  // Every modified album and sheet layout is offered for saving first; a cancel keeps the
  // program running.
  if (!TheDocManager().SaveAllModified() ||
      (Services().exportDialogs && !Services().exportDialogs->SaveModifiedLayouts())) {
    event->ignore();
    return;
  }
  event->accept();
  SavePlacement();
  QCoreApplication::quit();
}

void CMainFrame::contextMenuEvent(QContextMenuEvent *event) {
  // Left button held and right button clicked during a show: the show ends.
  if (theApp.slideshow().pFullScreenWnd && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    PostCommandMessage(theApp.slideshow().pFullScreenWnd, ids::ID_QUIT_SLIDESHOW);
    event->accept();
    return;
  }
  QMainWindow::contextMenuEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
  for (const QUrl &url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent *event) {
  // The file manager's items: albums and scripts open as the File menu opens them; every other
  // file is added to the album of the active window, as a dropped picture of a file manager is,
  // whatever its type. Folders, links and plain text add nothing.
  activateWindow();
  const QList<QUrl> urls = event->mimeData()->urls();
  for (const QUrl &url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (theApp.TakesDocumentFile(path)) {
      theApp.OpenDocumentFile(path);
      continue;
    }
    CView *view = GetActiveView();
    CQuirvelDoc *album = view && view->GetDocument() ? view->GetDocument()->AsAlbum() : nullptr;
    if (album && QFileInfo(path).isFile()) album->AddPictureFile(path, true);
  }
  event->acceptProposedAction();
}

void InstallMainFrameServices() {
  static ApplicationCommandTarget applicationTarget;
  CommandRouter::Instance().SetApplicationTarget(&applicationTarget);
  Services().createMainFrame = []() -> MainFrameHost * { return new CMainFrame; };
  Services().setupDocTemplates = [](const QList<CDocTemplate *> &templates) {
    for (CDocTemplate *t : templates) {
      t->SetFrameFactory([](CDocTemplate &docTemplate, CDocument &document) {
        auto *frame = dynamic_cast<CMainFrame *>(g_pMainFrame);
        return frame && frame->OpenChildWindow(docTemplate, document);
      });
    }
  };
  if (!Services().loadCustomTools) Services().loadCustomTools = [] { theApp.m_customTools = ReadCustomTools(); };
  // Long work of the album core (saving a large album) keeps the windows painting as every long
  // loop of the windows does, commands held off meanwhile.
  Services().beginLongWork = []() -> std::unique_ptr<LongWorkPump> {
    class LoopPump : public LongWorkPump {
     public:
      void pump() override { m_loop.step(0); }

     private:
      LongLoop m_loop;
    };
    return std::make_unique<LoopPump>();
  };
  // An album opened again (File Open, the recent list, a drop, the command line) shows its window.
  TheDocManager().showOpenDocument = [](CDocument &document) {
    if (auto *frame = dynamic_cast<CMainFrame *>(g_pMainFrame)) frame->ShowDocumentWindow(document);
  };
  // A document without a path is saved under the name the user picks.
  TheDocManager().askSavePath = [](CDocument &document) {
    QFileDialog dialog(g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    CDocTemplate *t = document.GetDocTemplate();
    const QString extension = t && !t->GetExtensions().isEmpty() ? t->GetExtensions().first() : QString();
    if (t && !t->GetDocString(CDocTemplate::filterName).isEmpty())
      dialog.setNameFilters({t->GetDocString(CDocTemplate::filterName), theApp.LoadString(ids::IDS_ALL_FILES_FILTER)});
    if (!extension.isEmpty()) dialog.setDefaultSuffix(extension);
    QString name = document.GetPathName().isEmpty() ? document.GetTitle() : document.GetPathName();
    if (!extension.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + extension;
    dialog.selectFile(name);
    if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
}
