// The main window.
#include "windows/mainframe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include "core/app.h"
#include "core/docview.h"
#include "core/localize.h"
#include "platform/appevents.h"
#include "resources/ids.h"
#include "windows/plainchildview.h"

CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("QuirvelMainFrame"));
  m_mdi = new QMdiArea(this);
  setCentralWidget(m_mdi);
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { updateTitle(); });

  // The dialog bar holds the status text of the current picture.
  auto *dialogBar = new QToolBar(this);
  dialogBar->setObjectName(QStringLiteral("DialogBar"));
  dialogBar->setMovable(false);
  m_statusInfo = new QLabel(dialogBar);
  m_statusInfo->setObjectName(QStringLiteral("StatusInfo"));
  dialogBar->addWidget(m_statusInfo);
  addToolBar(Qt::TopToolBarArea, dialogBar);

  m_progress = new QProgressBar(statusBar());
  m_progress->setMaximumWidth(200);
  m_progress->setTextVisible(false);
  m_progress->hide();
  statusBar()->addPermanentWidget(m_progress);

  buildMenus();
  updateTitle();
  resize(900, 650);
  m_previousSink = InstallStatusProgressSink(this);
}

CMainFrame::~CMainFrame() {
  // The album windows go with the area; what they announce on the way out is no longer news.
  disconnect(m_mdi, nullptr, this, nullptr);
  if (CurrentStatusProgressSink() == this) InstallStatusProgressSink(m_previousSink);
}

void CMainFrame::buildMenus() {
  menuBar()->clear();
  auto add = [this](QMenu *menu, const QString &text, int id, QKeySequence key = {}) {
    QAction *action = menu->addAction(text);
    SetCommandId(action, id);
    if (!key.isEmpty()) action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  add(file, QStringLiteral("&New"), ids::ID_FILE_NEW, QKeySequence::New);
  add(file, QStringLiteral("&Open..."), ids::ID_FILE_OPEN, QKeySequence::Open);
  file->addSeparator();
  add(file, QStringLiteral("E&xit"), ids::ID_APP_EXIT, QKeySequence::Quit);
  QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
  add(help, QStringLiteral("&About Quirvel..."), ids::ID_APP_ABOUT);
}

void CMainFrame::LocalizeMenus() {
  if (theApp.m_hLangDll) LocalizeMenu(theApp.m_hLangDll.get(), menuBar(), ids::MENU_BASE_MAIN);
}

void CMainFrame::ReloadMenus() { buildMenus(); }

void CMainFrame::updateTitle() {
  QString title = theApp.LoadString(ids::IDS_APP_NAME);
  if (CView *view = GetActiveView())
    if (CDocument *doc = view->GetDocument()) title += QStringLiteral(" - ") + doc->GetTitle();
  setWindowTitle(title);
}

void CMainFrame::SetMessageText(const QString &text) { statusBar()->showMessage(text); }

void CMainFrame::SetStatusInfoText(const QString &text) { m_statusInfo->setText(text); }

void CMainFrame::BeginProgress(int range) {
  m_progress->setRange(0, std::max(1, range));
  m_progress->setValue(0);
  m_progress->show();
}

void CMainFrame::StepProgress(int delta) {
  m_progress->setValue(std::clamp(m_progress->value() + delta, m_progress->minimum(), m_progress->maximum()));
}

void CMainFrame::EndProgress() {
  m_progress->hide();
  m_progress->reset();
}

CView *CMainFrame::GetActiveView() {
  // The current window even while the main window itself is not the active one.
  QMdiSubWindow *sub = m_mdi->currentSubWindow();
  if (!sub) sub = m_mdi->activeSubWindow();
  return sub ? dynamic_cast<CView *>(sub->widget()) : nullptr;
}

void CMainFrame::Show(bool maximised) {
  if (maximised) showMaximized();
  else show();
}

void CMainFrame::Close() { close(); }

void CMainFrame::AcceptDroppedFiles(bool accept) { setAcceptDrops(accept); }

bool CMainFrame::OnCommand(int id) {
  if (CView *view = GetActiveView())
    if (view->OnCommand(id)) return true;
  return theApp.OnCommand(id);
}

bool CMainFrame::OpenChildWindow(CDocTemplate &docTemplate, CDocument &document) {
  QString kind = tr("Album");
  if (&docTemplate == theApp.m_pListTemplate) kind = tr("Album list");
  else if (&docTemplate == theApp.m_pLayoutTemplate) kind = tr("Sheet layout");
  auto *frame = new PlainChildFrame(new PlainChildView(kind, document));
  m_mdi->addSubWindow(frame);
  frame->show();
  m_mdi->setActiveSubWindow(frame);
  connect(&document, &CDocument::titleChanged, this, [this] { updateTitle(); });
  updateTitle();
  return true;
}

bool CMainFrame::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto *message = static_cast<AppMessageEvent *>(event);
    switch (message->message()) {
      case msg::WM_COMMAND: OnCommand(int(message->wParam())); return true;
      case msg::WM_POSTCOMMAND:
        // Other threads and scripts have a command run later, on this thread.
        if (message->wParam() == 0) PostCommandMessage(this, int(message->lParam()));
        return true;
      default: return true;
    }
  }
  return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent *event) {
  // Every modified album and sheet layout is offered for saving first; a cancel keeps the
  // program running.
  if (!TheDocManager().SaveAllModified() ||
      (Services().exportDialogs && !Services().exportDialogs->SaveModifiedLayouts())) {
    event->ignore();
    return;
  }
  event->accept();
  QCoreApplication::quit();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event) {
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) theApp.OpenDocumentFile(url.toLocalFile());
  event->acceptProposedAction();
}

void InstallMainFrameServices() {
  Services().createMainFrame = []() -> MainFrameHost * { return new CMainFrame; };
  Services().setupDocTemplates = [](const QList<CDocTemplate *> &templates) {
    for (CDocTemplate *t : templates) {
      t->SetFrameFactory([](CDocTemplate &docTemplate, CDocument &document) {
        auto *frame = dynamic_cast<CMainFrame *>(g_pMainFrame);
        return frame && frame->OpenChildWindow(docTemplate, document);
      });
    }
  };
}
