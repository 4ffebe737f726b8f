// CMyHTMLView: the view in which the full-screen window shows an album's HTML page. It is a text
// browser: no script in a page runs and nothing is fetched from the network; the page, its
// pictures and the pages it links to are read from disk. Links of the program's own scheme
// "quirvel://" steer the show (another picture by number, by step or by file name, or the end of
// the show); links to other sites open only in the desktop's browser.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QTextBrowser>
#include <functional>

#include "slideshow/fullscreenwnd.h"

class CFullScreenWnd;

// What a link of the show's scheme asks for.
struct ShowLink {
  enum Kind {
    NotShowLink,  // not the scheme: the link is followed as any other
    Nothing,      // the scheme, but nothing to do (no name, an unknown name, "album")
    EndShow,      // "picture=0": end the show as Esc does
    Absolute,     // "picture=n": the n-th visible picture (1-based)
    Relative,     // "picture=+n" or "picture=-n": n pictures after (before) the shown one
    FileName,     // "gotopic=name/": the album's picture of that file name
  };
  Kind kind = NotShowLink;
  int number = 0;
  QString fileName;
};

// Reads a link as the show's scheme sees it: the scheme in any case, then name=value.
ShowLink ParseShowLink(const QString &href);

// The visible picture a link of kind Absolute or Relative leads to, as an index among count
// visible pictures with the shown one at shownIndex (-1: none); -1 when it lies outside.
int ShowLinkTarget(const ShowLink &link, int shownIndex, int count);

// How a page link leaves the program: the desktop's browser. Tests install their own.
struct HtmlViewHooks {
  std::function<bool(const QUrl &url)> openExternal;
};
HtmlViewHooks &TheHtmlViewHooks();

class CMyHTMLView : public QTextBrowser, public FullScreenHtmlView {
  Q_OBJECT
 public:
  explicit CMyHTMLView(CFullScreenWnd *owner);
  ~CMyHTMLView() override;

  // --- FullScreenHtmlView ---
  bool Navigate(const QString &path, const QRect &rect) override;
  void SetRect(const QRect &rect) override;
  void Refresh() override;

  // Follows a link of the shown page as a click on it would (href as the page wrote it).
  void FollowLink(const QString &href);

  // Only files on disk are read; anything else loads as nothing.
  QVariant loadResource(int type, const QUrl &name) override;

 signals:
  // A link left the program for the desktop's browser.
  void openedExternally(const QUrl &url);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void FollowShowLink(const ShowLink &link);
  QPointer<CFullScreenWnd> pOwner;
  QString m_pressedAnchor;
};
