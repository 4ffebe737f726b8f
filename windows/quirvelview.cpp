// The thumbnail view: its life cycle, the album's updates, the keyword tab bar, the status text,
// the visibility rules, and the table of its commands.
#include "windows/quirvelview.h"

#include <QtCore/QTimer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/services.h"
#include "platform/logfont.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/controls/inlineedit.h"
#include "windows/findsimilardlg.h"
#include "windows/keywordtabbar.h"
#include "windows/listpicview.h"

CQuirvelView::CQuirvelView(CDocument &document, QWidget *parent)
    : QAbstractScrollArea(parent), m_visible([this](FieldDef &keyword) { keyword.EvaluateDynamicKeyword(this, false); }) {
  setObjectName(QStringLiteral("QuirvelView"));
  m_pAlbum = document.AsAlbum();
  m_visible.SetAlbum(m_pAlbum);
  document.AddView(this);
  if (m_pAlbum) connect(m_pAlbum, &CQuirvelDoc::picturesRemoved, this, [this] { OnPicturesRemoved(); });
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // The album viewer adds nothing to its albums: nothing is dropped on them.
  setAcceptDrops(!theApp.IsViewer());
  viewport()->setAcceptDrops(!theApp.IsViewer());
  // Moves without a button pressed choose the picture of the tool tip.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  if (s_bNextIsFindResult) {
    m_bFindResult = true;
    m_visible.SetFindResult(true);
  }
  MapCommands();
  if (theApp.IsViewer()) m_commands.Restrict(ViewerKeepsCommand);
  // A window that is never shown still gets its first update, from the event loop.
  QTimer::singleShot(0, this, [this] { OnInitialUpdate(); });
}

// The Find similar window works on a view: it goes with it.
CQuirvelView::~CQuirvelView() { CFindSimilarDlg::CloseFor(this); }

CQuirvelDoc *CQuirvelView::GetAlbum() const { return m_pAlbum; }

bool CQuirvelView::NoShowRunning() const { return (theApp.slideshow().nSlideshowMode & 0xFF) == 0; }

QList<CQuirvelView *> CQuirvelView::AlbumViews() const {
  QList<CQuirvelView *> views;
  if (!m_pAlbum) return views;
  for (CView *v : m_pAlbum->GetViews())
    if (auto *view = dynamic_cast<CQuirvelView *>(v)) views << view;
  if (!views.contains(const_cast<CQuirvelView *>(this))) views.prepend(const_cast<CQuirvelView *>(this));
  return views;
}

// The selection, the flags and the thumbnails belong to the album: every window of the album shows
// what one of them changed, at once.
void CQuirvelView::Invalidate() {
  for (CQuirvelView *view : AlbumViews()) view->RepaintArea(QRect());
}

void CQuirvelView::RepaintArea(const QRect &area) {
  if (area.isNull())
    viewport()->update();
  else
    viewport()->update(area);
}

void CQuirvelView::UpdateAllViews(std::intptr_t hint, void *object) {
  if (m_pAlbum) m_pAlbum->UpdateAllViews(nullptr, hint, object);
}

void CQuirvelView::RepaintPicture(MyPicture *picture) {
  for (CQuirvelView *view : AlbumViews()) {
    const int position = view->GetPictureIndex(picture);
    if (position >= 0 && view->RepaintAllowed()) view->RepaintArea(view->GetThumbnailRect(nullptr, position));
  }
}

void CQuirvelView::ClampCurrent() {
  const int count = GetPictureCount();
  if (count == 0)
    m_nCurrent = 0;
  else
    m_nCurrent = std::clamp(m_nCurrent, 0, count - 1);
}

// --- life cycle ---

void CQuirvelView::showEvent(QShowEvent *event) {
  QAbstractScrollArea::showEvent(event);
  OnInitialUpdate();
}

void CQuirvelView::focusInEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusInEvent(event);
  OnActivateView(true);
}

void CQuirvelView::OnInitialUpdate() {
  if (m_bInitialUpdateDone || !m_pAlbum) return;
  m_bInitialUpdateDone = true;
  OnUpdate(nullptr, UpdateHint::General, nullptr);
  m_nActiveTab = 0;
  m_visible.SetActiveTab(0);
  m_nCurrent = 0;
  // The first picture is current. It is selected only when nothing of the album is: a window opened
  // beside another of the album keeps the selection that one shows, since a picture added to it
  // unseen would go with the next Delete. The list window selects nothing as it opens.
  if (MyPicture *first = m_walk.GetFirstPicture();
      first && SelectsFirstWhenOpening() && !m_pAlbum->GetFirstSelectedPicture())
    first->nViewFlags |= 1;
  RecalcLayout(true);
  if (!m_bFindResult) RebuildTabBar(false);
  else if (CChildFrame *frame = CChildFrame::FrameOf(this)) frame->SetTitleFormat(ids::IDS_FIND_RESULT_TITLE);
  ShowPictureStatus(GetPictureAt(m_nCurrent));
}

void CQuirvelView::OnActivateView(bool activate) {
  ShowPictureStatus(activate ? GetPictureAt(m_nCurrent) : nullptr);
}

void CQuirvelView::OnDocumentClosing() {
  m_pTabBar = nullptr;
  m_visible.SetAlbum(nullptr);
  m_pAlbum = nullptr;
  EndLostRename();  // no album: a rename still open ends
  m_pPressed = m_pDropMarker = m_pToolTipPicture = m_pToolTipTextPicture = PictureHandle();
}

void CQuirvelView::OnPicturesRemoved() {
  m_visible.Invalidate();
  EndLostRename();
  viewport()->update();
}

void CQuirvelView::OnUpdate(CView *, std::intptr_t hint, void *hintObject) {
  EndLostRename();
  m_visible.Invalidate();
  m_pToolTipPicture = m_pToolTipTextPicture = PictureHandle();
  Invalidate();
  if (!m_pAlbum) return;
  switch (hint) {
    case UpdateHint::General:
      RecalcLayout(true);
      ClampCurrent();
      break;
    case UpdateHint::ListChanged:
      m_pAlbum->ResetDynamicKeywords();
      RecalcLayout(true);
      ClampCurrent();
      break;
    case UpdateHint::TabsChanged:
      m_pAlbum->ResetDynamicKeywords();
      m_nActiveTab = 0;
      m_visible.SetActiveTab(0);
      RebuildTabBar(false);
      RecalcLayout(true);
      GoToFirstPicture(false);
      break;
    case UpdateHint::ShowCurrent:
      EnsureVisible(nullptr, m_nCurrent);
      break;
    case UpdateHint::PictureInfo:
      if (hintObject) RepaintPicture(static_cast<MyPicture *>(hintObject));
      break;
    default:
      break;
  }
}

// --- keyword tabs ---

CKeywordTabBar *CQuirvelView::TabBar() const { return m_pTabBar; }

int CQuirvelView::RebuildTabBar(bool keepSelection) {
  int kept = 0;
  if (m_pTabBar) {
    kept = m_pTabBar->SelectedKeywordId();
    delete m_pTabBar.data();
    m_pTabBar = nullptr;
  }
  CChildFrame *frame = CChildFrame::FrameOf(this);
  bool anyTab = false;
  if (m_pAlbum)
    for (const FieldDef &k : m_pAlbum->listKeywords) anyTab = anyTab || k.IsTab();
  if (anyTab && frame && !m_bFindResult) {
    m_pTabBar = new CKeywordTabBar(frame);
    if (!m_pAlbum->fontTabs.isNull()) m_pTabBar->setFont(LogFontToQFont(m_pAlbum->fontTabs));
    m_pTabBar->AddKeywordTab(theApp.LoadString(ids::IDS_TAB_ALL), 0);
    for (const FieldDef &k : m_pAlbum->listKeywords)
      if (k.IsTab()) m_pTabBar->AddKeywordTab(k.sName, k.nKeyID, k.IsDynamic());
    m_pTabBar->SelectKeyword(keepSelection ? kept : m_nActiveTab);
  }
  if (frame) frame->RecalcLayout();
  return 1;
}

void CQuirvelView::SetActiveTab(int keywordId) {
  const auto id = std::int16_t(keywordId);
  // A computed keyword's script looks at all pictures while it runs: only the rule changes.
  if (!m_bInitialUpdateDone || !m_pAlbum || m_visible.Evaluating()) {
    m_nActiveTab = id;
    m_visible.SetActiveTab(id);
    return;
  }
  MyPicture *current = GetPictureAt(m_nCurrent);
  if (FieldDef *keyword = m_pAlbum->FindKeyword(id)) keyword->ResetMembers();
  m_nActiveTab = id;
  m_visible.SetActiveTab(id);
  m_visible.Invalidate();
  if (m_pTabBar) m_pTabBar->SelectKeyword(id);
  Invalidate();
  RecalcLayout(true);
  if (const int position = GetPictureIndex(current); position >= 0) {
    m_nCurrent = position;
  } else {
    if (current) current->nViewFlags &= ~1u;
    if (MyPicture *now = GetPictureAt(m_nCurrent))
      now->nViewFlags |= 1;
    else
      GoToLastPicture(false);
  }
  ClampCurrent();
  ShowPictureStatus(GetPictureAt(m_nCurrent));
}

void CQuirvelView::SetFindResult(bool on) {
  m_bFindResult = on;
  m_visible.SetFindResult(on);
  if (on && m_pTabBar) RebuildTabBar(false);
  RecalcLayout(true);
  Invalidate();
}

// --- status text ---

void CQuirvelView::ShowPictureStatus(MyPicture *picture, bool counting) {
  QString text;
  if (!picture || !m_pAlbum) {
    text = QStringLiteral("-");
  } else if (counting) {
    ++m_nStatusTotal;
    text = theApp.LoadString(ids::IDS_PICTURE_COUNTER).arg(m_nCurrent + 1).arg(m_nStatusTotal);
  } else {
    ExpandDisplayString(this, m_pAlbum, picture, m_pAlbum->sDSPictureInfo, text);
    m_nStatusTotal = GetPictureCount();
  }
  if (g_pMainFrame) g_pMainFrame->SetStatusInfoText(text);
}

void CQuirvelView::SetCurrentPicture(MyPicture *picture, bool showStatus) {
  if (picture) {
    const int position = GetPictureIndex(picture);
    if (position >= 0) m_nCurrent = position;
  }
  if (showStatus) ShowPictureStatus(picture);
}

MyPicture *CQuirvelView::SelectOnly(MyPicture *picture) {
  if (m_pAlbum) {
    bool repaint = false;
    for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
      if (p->IsSelected() && p != picture) repaint = true;
      p->nViewFlags &= ~1u;
    }
    if (repaint && RepaintAllowed()) Invalidate();
  }
  if (picture) {
    picture->nViewFlags |= 1;
    RepaintPicture(picture);
  }
  return picture;
}

void CQuirvelView::Redraw() { Invalidate(); }

// --- commands ---

void CQuirvelView::MapCommands() {
  MapPublishCommands();
  MapAddCommands();
  MapEditCommands();
  MapNavigationCommands();
  MapShowCommands();
  MapPrintCommands();
  MapFindCommands();
  MapExportCommands();
}

bool CQuirvelView::ViewerKeepsCommand(int id) {
  using namespace ids;
  // What looks at an album, walks it and shows it; never what changes the album or its files.
  static const int kKept[] = {
      ID_NEXT_PICTURE,        ID_PREVIOUS_PICTURE,     ID_FIRST_PICTURE,       ID_LAST_PICTURE,
      ID_ROW_UP,              ID_ROW_DOWN,             ID_VIEW_PICTURE,        ID_SLIDESHOW,
      ID_SLIDESHOW_SELECTED,  ID_RANDOM_SLIDESHOW,     ID_SHUFFLE_SLIDESHOW,   ID_AUTOMATIC_SLIDESHOW,
      ID_AUTOMATIC_SLIDESHOW2, ID_MULTIPLE_SLIDESHOW,  ID_MULTIPLE_SLIDESHOW2, ID_MULTI_SUBMODE1,
      ID_MULTI_SUBMODE2,      ID_MULTI_SUBMODE3,       ID_QUIT_SLIDESHOW,      ID_ALBUM_INFORMATION,
      ID_DISPLAY_ALL,         ID_HIDE_SELECTED,        ID_SHOW_SELECTED,       ID_HIDE_TOGGLE,
      ID_TOGGLE_VISIBILITY,   ID_INVERT_SELECTION,     ID_SELECT_ALL,          ID_TOGGLE_FLAG,
      ID_SELECT_FLAGGED,      ID_SELECTED_PICTURES_INFO, ID_PICTURE_INFORMATION, ID_FIND,
      ID_FIND_NEXT,           ID_OPEN_CONTAINING_FOLDER, ID_NEXT_KEYWORD_TAB,  ID_PREVIOUS_KEYWORD_TAB,
      IDC_QUICK_INFO_BUTTON,
  };
  return std::find(std::begin(kKept), std::end(kKept), id) != std::end(kKept);
}

// --- installation ---

void CQuirvelView::Install() {
  SetChildViewFactory(kThumbnailWindow, [](CDocument &document) -> CView * {
    return document.AsAlbum() ? new CQuirvelView(document) : nullptr;
  });
}

namespace {

// Whether the picture is an entry of an open album; its pointer is compared, never followed.
bool IsPictureOfOpenAlbum(const MyPicture *picture) {
  for (CDocTemplate *t : TheDocManager().GetTemplates())
    for (CDocument *document : t->GetDocuments())
      if (CQuirvelDoc *album = document->AsAlbum(); album && album->GetPictureIndex(picture) >= 0) return true;
  return false;
}

}  // namespace

void InstallAlbumWindows() {
  Services().createAlbumDocument = []() -> CDocument * { return new CQuirvelDoc; };
  Services().fileKindFromExtension = [](const QString &path) { return GetPictureTypeFromExtension(path, true); };
  CQuirvelView::Install();
  CListPicView::Install();
  // The in-place editor renames the picture's file in its folder, never over another file.
  CInlineEdit::SetRenameFunction([](MyPicture *picture, const QString &newName) {
    if (!IsPictureOfOpenAlbum(picture)) return false;
    theApp.messages().strLastError.clear();
    if (!picture->renameFile(newName, true)) {
      if (!theApp.messages().strLastError.isEmpty())
        MessageService::show(theApp.messages().strLastError, theApp.messages().strCaptionError,
                             mb::MB_OK | mb::MB_ICONWARNING, g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
      return false;
    }
    if (CQuirvelDoc *album = picture->pAlbum) album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
    return true;
  });
}

bool CQuirvelView::OnCommand(int id) {
  // A command works on the whole album, except a show in order, which begins with the album's
  // first pictures while the others are still read.
  CQuirvelDoc *album = GetAlbum();
  if (album && album->ReadingRest() && m_commands.Handles(id) && id != ids::ID_SLIDESHOW && id != ids::ID_VIEW_PICTURE)
    album->FinishReadingRest();
  return m_commands.Dispatch(id);
}
