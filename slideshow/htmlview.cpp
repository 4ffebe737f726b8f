// The full-screen window's pages: the show's own links read and followed here, the page itself
// in the program's HTML view, which the window keeps between its pages.
#include "slideshow/htmlview.h"

#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/appevents.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/htmlview/htmlview.h"
#include "windows/quirvelview.h"

namespace {

const QString kScheme = QStringLiteral("quirvel://");
// The page view the window keeps between its pages.
const QString kShowPageView = QStringLiteral("showPageView");

// The leading decimal number of a text, as C's atoi reads it after the sign: digits up to the
// first other character; none is 0. Kept within int.
int LeadingNumber(QStringView text) {
  qint64 n = 0;
  for (QChar c : text) {
    if (!c.isDigit() || c.unicode() > '9') break;
    n = std::min<qint64>(n * 10 + (c.unicode() - '0'), std::numeric_limits<int>::max());
  }
  return int(n);
}

// The folder of the album's file, whose files its pages read freely.
QStringList AlbumFolders(CQuirvelDoc *album) {
  if (!album || album->GetPathName().isEmpty()) return {};
  return {QFileInfo(album->GetPathName()).absolutePath()};
}

void FollowShowLink(CFullScreenWnd *owner, const ShowLink &link) {
  if (!owner) return;
  switch (link.kind) {
    case ShowLink::EndShow:
      QCoreApplication::postEvent(owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      return;
    case ShowLink::Absolute:
    case ShowLink::Relative: {
      CQuirvelView *view = owner->View();
      if (!view) return;
      MyPicture *shown = owner->ShownPicture();
      const int index = ShowLinkTarget(link, shown ? view->GetPictureIndex(shown) : -1, view->GetPictureCount());
      MyPicture *target = index >= 0 ? view->GetPictureAt(index) : nullptr;
      if (!target) return;
      PostAppMessage(owner, msg::WM_SHOWPICTURE, 0, std::intptr_t(target->Id()));
      owner->setFocus();
      return;
    }
    case ShowLink::FileName: {
      CQuirvelDoc *album = owner->Album();
      if (!album) return;
      for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) {
        if (QStringView(p->sFileName).mid(p->nNameOffset).compare(link.fileName, Qt::CaseInsensitive) == 0) {
          PostAppMessage(owner, msg::WM_SHOWPICTURE, 0, std::intptr_t(p->Id()));
          owner->setFocus();
          return;
        }
      }
      return;
    }
    default: return;
  }
}

}  // namespace

ShowLink ParseShowLink(const QString &href) {
  ShowLink link;
  if (href.size() <= kScheme.size() || !href.startsWith(kScheme, Qt::CaseInsensitive)) return link;
  link.kind = ShowLink::Nothing;
  const QString rest = href.mid(kScheme.size());
  const qsizetype equals = rest.indexOf(QLatin1Char('='));
  const QString name = equals < 0 ? rest : rest.left(equals);
  const QString value = equals < 0 ? QString() : rest.mid(equals + 1);
  if (name.isEmpty() || value.isEmpty()) return link;
  if (name.compare(QLatin1String("picture"), Qt::CaseInsensitive) == 0) {
    const QChar sign = value.front();
    const bool relative = sign == QLatin1Char('+') || sign == QLatin1Char('-');
    const int n = LeadingNumber(QStringView(value).mid(relative ? 1 : 0));
    if (!relative && n == 0) {
      link.kind = ShowLink::EndShow;
    } else if (relative) {
      link.kind = ShowLink::Relative;
      link.number = sign == QLatin1Char('-') ? -n : n;
    } else {
      link.kind = ShowLink::Absolute;
      link.number = n;
    }
  } else if (name.compare(QLatin1String("gotopic"), Qt::CaseInsensitive) == 0) {
    // Browsers end a bare host with a slash; only that is dropped, never a character of the name.
    QString file = QUrl::fromPercentEncoding(value.toUtf8());
    if (file.endsWith(QLatin1Char('/'))) file.chop(1);
    if (file.isEmpty()) return link;
    link.kind = ShowLink::FileName;
    link.fileName = file;
  }
  return link;
}

int ShowLinkTarget(const ShowLink &link, int shownIndex, int count) {
  qint64 i = -1;
  if (link.kind == ShowLink::Absolute) {
    i = qint64(link.number) - 1;
  } else if (link.kind == ShowLink::Relative) {
    if (shownIndex < 0) return -1;
    i = qint64(shownIndex) + link.number;
  }
  return i >= 0 && i < count ? int(i) : -1;
}

CMyHTMLView::CMyHTMLView(CFullScreenWnd *owner) : pOwner(owner) {
  setObjectName(QStringLiteral("htmlPage"));
  CHtmlView *view = owner ? owner->findChild<CHtmlView *>(kShowPageView, Qt::FindDirectChildrenOnly) : nullptr;
  if (!view) {
    view = new CHtmlView(owner);
    view->setObjectName(kShowPageView);
    view->setFrameShape(QFrame::Box);
    // Escape ends the show also from inside a page the user clicked into.
    view->SetParentKeys({Qt::Key_Escape});
  }
  m_view = view;
  connect(view, &CHtmlView::programLink, this, &CMyHTMLView::FollowLink);
}

CMyHTMLView::~CMyHTMLView() {
  if (!m_view) return;
  disconnect(m_view, nullptr, this, nullptr);
  // The page goes with its picture; the view and its engine wait for the show's next page.
  m_view->Blank();
  m_view->hide();
}

bool CMyHTMLView::Navigate(const QString &path, const QRect &rect) {
  if (!m_view) return false;
  SetRect(rect);
  m_view->SetTrustedFolders(AlbumFolders(pOwner ? pOwner->Album() : nullptr));
  const bool shown = m_view->Navigate(path);
  m_view->show();
  m_view->raise();
  return shown;
}

void CMyHTMLView::SetRect(const QRect &rect) {
  if (m_view) m_view->setGeometry(rect);
}

void CMyHTMLView::Refresh() {
  if (m_view) m_view->Refresh();
}

void CMyHTMLView::FollowLink(const QString &href) {
  const ShowLink link = ParseShowLink(href);
  if (link.kind != ShowLink::NotShowLink) FollowShowLink(pOwner, link);
}

