// CMyHTMLView: an album's HTML page in the full-screen window, shown by the program's HTML view
// (windows/htmlview/htmlview.h) on the browser engine: the page's script runs and its style
// sheets apply. Links of the program's own scheme "quirvel://" steer the show (another picture by
// number, by step or by file name, or the end of the show); every other link navigates in the
// view as in a browser, within what the view lets a page read (the album's folder and the page's
// own, other files only once the user allows them).
//
// The window makes one of these for every page it shows and drops it when the page goes. The
// HTML view under it stays with the window, hidden and empty between pages, so that the engine
// is warm for the next page of the show; it goes with the window.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "slideshow/fullscreenwnd.h"
#include "windows/htmlview/htmlview.h"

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

class CMyHTMLView : public QObject, public FullScreenHtmlView {
  Q_OBJECT
 public:
  explicit CMyHTMLView(CFullScreenWnd *owner);
  ~CMyHTMLView() override;

  // --- FullScreenHtmlView ---
  bool Navigate(const QString &path, const QRect &rect) override;
  void SetRect(const QRect &rect) override;
  void Refresh() override;

  // The view that shows the page.
  CHtmlView *View() const { return m_view; }
  // Follows a link of the show's scheme as a click on it does (href as the page wrote it).
  void FollowLink(const QString &href);

 private:
  QPointer<CFullScreenWnd> pOwner;
  QPointer<CHtmlView> m_view;
};
