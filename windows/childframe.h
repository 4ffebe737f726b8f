// CChildFrame: the frame of every album window (thumbnail view, list window, sheet layout) inside
// the main window's multiple-document area. Beyond an ordinary child window it opens maximised,
// numbers its title when its album has several windows (and adds a find-result suffix when its
// view asks for one), docks the keyword tab bar along its bottom edge and hands the user's choice
// of tab to its view, and refuses to close while a slideshow runs. Closing the last window of an
// album asks to save it and closes the album; an album that closes takes its windows with it.
//
// The views come from factories that the window kinds register (thumbnails, list, sheet layout);
// the main window asks for one when a template opens a window on a document.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QMdiSubWindow>
#include <functional>

#include "windows/commands/cmdui.h"

class CDocTemplate;
class CDocument;
class CKeywordTabBar;
class CView;

// The kinds of album window, numbered as the main window's New Window command counts them.
enum ChildWindowKind : int { kThumbnailWindow = 0, kListWindow = 1, kSheetLayoutWindow = 2 };

// Makes the view of a window of that kind on the document: a view whose widget the frame will
// hold, attached to the document. Null when it cannot be made.
using ChildViewFactory = std::function<CView *(CDocument &)>;
void SetChildViewFactory(int kind, ChildViewFactory factory);
bool HasChildViewFactory(int kind);
CView *CreateChildView(int kind, CDocument &document);

class CChildFrame : public QMdiSubWindow, public CommandMapTarget {
  Q_OBJECT
 public:
  // A frame around the view (which must have a widget) for a window of the template.
  CChildFrame(CDocTemplate *docTemplate, CView *view, QWidget *parent = nullptr);
  ~CChildFrame() override;

  // The frame around a view, or null.
  static CChildFrame *FrameOf(const CView *view);
  // False once the frame was closed (it is deleted a moment later).
  bool IsOpen() const;
  // The open frames of a document, oldest first.
  static QList<CChildFrame *> FramesOf(const CDocument *document);

  // The view, null once its window is gone.
  CView *GetActiveView() const { return m_pViewWidget ? m_pView : nullptr; }
  CDocument *GetActiveDocument() const;
  CDocTemplate *GetDocTemplate() const { return m_pTemplate; }
  // The widget that holds the view and the tab bar.
  QWidget *Client() const { return m_pClient; }
  CKeywordTabBar *TabBar() const;

  // Shows the frame; -1 (the default) shows it maximised.
  void ActivateFrame(int showCommand = -1);
  // The title: the document's title, ":n" when the album has several windows, or with a title
  // format the format filled with the window number and the extra text.
  void OnUpdateFrameTitle(bool addToTitle = true);
  // String id of the title suffix format (40175 for a find-result window), 0 for none, and the
  // format's second argument.
  void SetTitleFormat(int stringId, const QString &extra = QString());
  int TitleFormatId() const { return m_nTitleFormatId; }
  int WindowNumber() const { return m_nWindow; }
  // Renumbers the windows of a document (0 when it has one) and refreshes their titles.
  static void UpdateFrameCounts(const CDocument *document);

  // Places the view and, when there is one, the tab bar along the bottom edge.
  void RecalcLayout();
  // F1 inside the window: help on the window, or on the picture shown full screen.
  void OnCommandHelp();

  // Show commands of ActivateFrame.
  enum { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

 signals:
  void titleUpdated();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void OnTabSelected(int keywordId);

  CDocTemplate *m_pTemplate;
  CView *m_pView;
  QPointer<QWidget> m_pViewWidget;
  QWidget *m_pClient;
  int m_nTitleFormatId = 0;
  QString m_strTitleExtra;
  int m_nWindow = 0;
  quint64 m_nOrder;
};
