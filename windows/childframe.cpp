// The child frame of the album windows.
#include "windows/childframe.h"

#include <QtCore/QEvent>
#include <QtGui/QCloseEvent>
#include <QtGui/QAction>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <array>

#include "core/albumservices.h"
#include "core/app.h"
#include "core/docview.h"
#include "resources/ids.h"
#include "windows/helpservice.h"
#include "windows/keywordtabbar.h"
#include "windows/mainframe.h"
#include "windows/toolbaricons.h"

namespace {

std::array<ChildViewFactory, 3> &viewFactories() {
  static std::array<ChildViewFactory, 3> factories;
  return factories;
}

// Every open frame, oldest first: the windows of an album are numbered in this order.
QList<CChildFrame *> &openFrames() {
  static QList<CChildFrame *> frames;
  return frames;
}

quint64 g_nextOrder = 1;

constexpr int kMaxTitleLength = 511;

// The widget that holds the view and the tab bar. It places them itself (RecalcLayout), and tells
// the multiple-document area the size the view would like: a new window opens, cascades and comes
// back from maximised at that size rather than as a bare title bar.
class ChildFrameClient : public QWidget {
 public:
  explicit ChildFrameClient(QMdiSubWindow *frame) : m_frame(frame) {}
  void SetView(QWidget *view) { m_view = view; }

  QSize sizeHint() const override {
    // A view without a size of its own takes two thirds of the area, or 400 x 300 without one; no
    // window is smaller than 320 x 200.
    QSize hint = m_view ? m_view->sizeHint() : QSize();
    const QMdiArea *area = m_frame->mdiArea();
    const QSize room = area ? area->viewport()->size() : QSize();
    if (!hint.isValid()) hint = room.isValid() && !room.isEmpty() ? room * 2 / 3 : QSize(400, 300);
    hint = hint.expandedTo(QSize(320, 200));
    for (const CKeywordTabBar *bar : findChildren<CKeywordTabBar *>(QString(), Qt::FindDirectChildrenOnly))
      if (bar->isVisibleTo(this)) hint.rheight() += CKeywordTabBar::BarHeight();
    // Never more than three quarters of the area, so that cascaded windows stay inside it.
    if (room.isValid() && !room.isEmpty()) {
      const QStyle *style = m_frame->style();
      const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_frame);
      const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_frame);
      hint = hint.boundedTo((room * 3 / 4 - QSize(2 * border, title + border)).expandedTo(QSize(1, 1)));
    }
    return hint;
  }
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 private:
  QMdiSubWindow *m_frame;
  QPointer<QWidget> m_view;
};

// The suffix format filled in: "%d" takes the window number, "%s" the extra text, "%%" a percent.
QString FillTitleFormat(const QString &format, int number, const QString &extra) {
  QString out;
  bool numberUsed = false, extraUsed = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const QChar code = format[++i];
    if (code == QLatin1Char('d') && !numberUsed) {
      out += QString::number(number);
      numberUsed = true;
    } else if (code == QLatin1Char('s') && !extraUsed) {
      out += extra;
      extraUsed = true;
    } else if (code == QLatin1Char('%')) {
      out += QLatin1Char('%');
    } else {
      out += QLatin1Char('%');
      out += code;
    }
  }
  return out;
}

}  // namespace

void SetChildViewFactory(int kind, ChildViewFactory factory) {
  if (kind >= 0 && kind < int(viewFactories().size())) viewFactories()[std::size_t(kind)] = std::move(factory);
}

bool HasChildViewFactory(int kind) {
  return kind >= 0 && kind < int(viewFactories().size()) && bool(viewFactories()[std::size_t(kind)]);
}

CView *CreateChildView(int kind, CDocument &document) {
  return HasChildViewFactory(kind) ? viewFactories()[std::size_t(kind)](document) : nullptr;
}

CChildFrame::CChildFrame(CDocTemplate *docTemplate, CView *view, QWidget *parent)
    : QMdiSubWindow(parent), m_pTemplate(docTemplate), m_pView(view), m_pClient(new ChildFrameClient(this)),
      m_nOrder(g_nextOrder++) {
  setObjectName(QStringLiteral("CChildFrame"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(ApplicationIcon());
  m_pClient->setObjectName(QStringLiteral("ChildFrameClient"));
  m_pClient->installEventFilter(this);
  m_pViewWidget = view ? view->GetWidget() : nullptr;
  if (m_pViewWidget) m_pViewWidget->setParent(m_pClient);
  static_cast<ChildFrameClient *>(m_pClient)->SetView(m_pViewWidget);
  setWidget(m_pClient);
  openFrames().append(this);

  m_commands.On(ids::ID_HELP, [this] { OnCommandHelp(); });

  // Ctrl+F4 and Ctrl+W belong to the main window, for whichever album window is active: the close
  // item of this window's own menu keeps its place but not the keys, which would otherwise be
  // claimed twice while the focus is inside the window, and then do nothing.
  if (QMenu *menu = systemMenu()) {
    const QList<QKeySequence> mainWindowKeys{QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (QAction *item : menu->actions()) {
      QList<QKeySequence> keys = item->shortcuts();
      if (keys.removeIf([&](const QKeySequence &k) { return mainWindowKeys.contains(k); }) > 0) item->setShortcuts(keys);
    }
  }

  if (CDocument *doc = GetActiveDocument()) {
    connect(doc, &CDocument::titleChanged, this, [doc] { UpdateFrameCounts(doc); });
    // The album closes: its windows go with it, without asking again.
    connect(doc, &CDocument::closing, this, [this] {
      openFrames().removeAll(this);
      hide();
      deleteLater();
    });
    UpdateFrameCounts(doc);
  } else {
    OnUpdateFrameTitle();
  }
}

CChildFrame::~CChildFrame() {
  m_pClient->removeEventFilter(this);
  openFrames().removeAll(this);
  if (const CDocument *doc = GetActiveDocument()) UpdateFrameCounts(doc);
}

CChildFrame *CChildFrame::FrameOf(const CView *view) {
  for (CChildFrame *f : openFrames())
    if (view && f->GetActiveView() == view) return f;
  return nullptr;
}

bool CChildFrame::IsOpen() const { return openFrames().contains(const_cast<CChildFrame *>(this)); }

QList<CChildFrame *> CChildFrame::FramesOf(const CDocument *document) {
  QList<CChildFrame *> frames;
  if (!document) return frames;
  for (CChildFrame *f : openFrames())
    if (f->GetActiveDocument() == document) frames.append(f);
  return frames;
}

CDocument *CChildFrame::GetActiveDocument() const {
  const CView *view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

CKeywordTabBar *CChildFrame::TabBar() const {
  return m_pClient->findChild<CKeywordTabBar *>(QString(), Qt::FindDirectChildrenOnly);
}

void CChildFrame::ActivateFrame(int showCommand) {
  switch (showCommand) {
    case kShowMinimized: showMinimized(); break;
    case kShowNormal: showNormal(); break;
    default: showMaximized(); break;  // -1, the default, opens maximised
  }
  if (QMdiArea *area = mdiArea()) area->setActiveSubWindow(this);
}

void CChildFrame::SetTitleFormat(int stringId, const QString &extra) {
  m_nTitleFormatId = stringId;
  m_strTitleExtra = extra;
  OnUpdateFrameTitle();
}

void CChildFrame::OnUpdateFrameTitle(bool addToTitle) {
  if (!addToTitle) return;
  const CDocument *doc = GetActiveDocument();
  QString title = doc ? doc->GetTitle() : windowTitle();
  if (m_nWindow > 0) {
    title += m_nTitleFormatId ? FillTitleFormat(theApp.LoadString(m_nTitleFormatId), m_nWindow, m_strTitleExtra)
                              : QStringLiteral(":%1").arg(m_nWindow);
  }
  // Titles are kept to the length the title buffer allows; the tail of the suffix goes first.
  setWindowTitle(title.left(kMaxTitleLength));
  emit titleUpdated();
}

void CChildFrame::UpdateFrameCounts(const CDocument *document) {
  const QList<CChildFrame *> frames = FramesOf(document);
  int number = frames.size() > 1 ? 1 : 0;
  for (CChildFrame *f : frames) {
    f->m_nWindow = number;
    if (number > 0) ++number;
    f->OnUpdateFrameTitle();
  }
}

void CChildFrame::RecalcLayout() {
  QRect rect = m_pClient->rect();
  for (CKeywordTabBar *bar : m_pClient->findChildren<CKeywordTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
    connect(bar, &CKeywordTabBar::keywordSelected, this, &CChildFrame::OnTabSelected, Qt::UniqueConnection);
    if (!bar->isVisibleTo(m_pClient)) continue;
    const int height = CKeywordTabBar::BarHeight();
    rect.setBottom(rect.bottom() - height);
    bar->setGeometry(0, rect.bottom() + 1, m_pClient->width(), height);
  }
  if (m_pViewWidget) m_pViewWidget->setGeometry(rect);
}

void CChildFrame::OnTabSelected(int keywordId) {
  if (auto *access = dynamic_cast<AlbumViewAccess *>(GetActiveView())) access->SetActiveTab(keywordId);
}

void CChildFrame::OnCommandHelp() {
  if (auto *main = dynamic_cast<CMainFrame *>(g_pMainFrame); main && main->IsInContextHelp()) {
    main->WinHelp(m_pTemplate ? m_pTemplate->GetResourceId() : ids::IDR_ALBUMTYPE, CMainFrame::kHelpContext);
  } else if (theApp.slideshow().pFullScreenWnd) {
    help::ShowTopic(this, ids::ID_VIEW_PICTURE);
  } else {
    help::ShowContents(this);
  }
}

void CChildFrame::closeEvent(QCloseEvent *event) {
  // While a show runs the window stays: the show must end first.
  if (theApp.slideshow().nSlideshowMode & 0xFF) {
    event->ignore();
    return;
  }
  // A window's own work (a modified sheet layout) is offered for saving even when the album
  // stays open in its other windows.
  if (CView *view = GetActiveView(); view && !view->SaveModifiedView()) {
    event->ignore();
    return;
  }
  CDocument *doc = GetActiveDocument();
  if (doc && FramesOf(doc).size() == 1) {
    if (!doc->CanCloseFrame()) {
      event->ignore();
      return;
    }
    doc->OnCloseDocument();
  }
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  // Closed is gone: the album's other windows are renumbered now, not when this one is deleted.
  openFrames().removeAll(this);
  if (doc) UpdateFrameCounts(doc);
}

bool CChildFrame::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_pClient && (event->type() == QEvent::Resize || event->type() == QEvent::ChildRemoved))
    RecalcLayout();
  return QMdiSubWindow::eventFilter(watched, event);
}
