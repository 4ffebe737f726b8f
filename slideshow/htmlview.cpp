// The full-screen window's page view: pages from disk in a text browser, with the show's own
// links handled here and every other site left to the desktop's browser.
#include "slideshow/htmlview.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/appevents.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/quirvelview.h"

namespace {

const QString kScheme = QStringLiteral("quirvel://");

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

bool IsRemote(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
         scheme == QLatin1String("mailto");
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

HtmlViewHooks &TheHtmlViewHooks() {
  static HtmlViewHooks hooks{[](const QUrl &url) { return QDesktopServices::openUrl(url); }};
  return hooks;
}

CMyHTMLView::CMyHTMLView(CFullScreenWnd *owner) : QTextBrowser(owner), pOwner(owner) {
  setObjectName(QStringLiteral("htmlView"));
  setFrameShape(QFrame::Box);
  // Every link passes through FollowLink: the view never leaves for a site on its own.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { FollowLink(url.toString()); });
}

CMyHTMLView::~CMyHTMLView() = default;

bool CMyHTMLView::Navigate(const QString &path, const QRect &rect) {
  SetRect(rect);
  const QFileInfo info(path);
  setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  show();
  return info.isFile();
}

void CMyHTMLView::SetRect(const QRect &rect) { setGeometry(rect); }

void CMyHTMLView::Refresh() { reload(); }

QVariant CMyHTMLView::loadResource(int type, const QUrl &name) {
  // Relative names resolve against the page; anything that is no file on disk stays unread.
  const QUrl url = source().resolved(name);
  if (!url.isLocalFile()) return {};
  return QTextBrowser::loadResource(type, url);
}

void CMyHTMLView::FollowLink(const QString &href) {
  const ShowLink link = ParseShowLink(href);
  if (link.kind != ShowLink::NotShowLink) {
    FollowShowLink(link);
    return;
  }
  const QUrl url = source().resolved(QUrl(href));
  if (url.isLocalFile() || url.scheme().isEmpty()) {
    // A place in the shown page, or another page on disk: shown here.
    setSource(url);
  } else if (IsRemote(url)) {
    if (TheHtmlViewHooks().openExternal) TheHtmlViewHooks().openExternal(url);
    emit openedExternally(url);
  }
  // Any other scheme (scripts among them) goes nowhere.
}

void CMyHTMLView::FollowShowLink(const ShowLink &link) {
  CFullScreenWnd *owner = pOwner;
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

void CMyHTMLView::mousePressEvent(QMouseEvent *event) {
  // The link as the page wrote it: a URL object would fold the case of the name and the file.
  m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
  QTextBrowser::mousePressEvent(event);
}

void CMyHTMLView::mouseReleaseEvent(QMouseEvent *event) {
  const QString anchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
  if (!anchor.isEmpty() && anchor == m_pressedAnchor) {
    m_pressedAnchor.clear();
    event->accept();
    FollowLink(anchor);
    return;
  }
  m_pressedAnchor.clear();
  QTextBrowser::mouseReleaseEvent(event);
}
