// The album viewer's main window (viewer::CMainFrame): one album at a time, shown in the thumbnail
// view that fills the window, with the keyword tabs below it; above it the toolbar (Open, Exit,
// Find, Start Slideshow, About) and the "Quick Info" bar; below it the status bar with its message
// pane, the key indicators and, while long work runs, a progress bar over its right half. Its menu
// has File (Open, Setup, the recent albums, Exit), View (the slideshows, the bars, Run script) and
// Help (About). It is the target of the posted application messages, and runs the commands that
// need no album window.
//
// The album window is the program's own album-window frame without its frame (the keyword tabs
// and the command chain come with it); opening another album replaces it.
#pragma once

#include <QtCore/QPointer>
#include <array>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>

#include "core/services.h"
#include "platform/progress.h"
#include "windows/childframe.h"
#include "windows/commands/cmdui.h"

class CDocTemplate;
class CDocument;
class CommandActions;
class QLabel;
class QMenu;
class QToolBar;

namespace viewer {

class CMainFrame : public QMainWindow, public MainFrameHost, public StatusProgressSink, public CommandMapTarget {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  // --- MainFrameHost ---
  QWidget *GetWindow() override { return this; }
  QObject *GetMessageTarget() override { return this; }
  void SetMessageText(const QString &text) override;
  void SetStatusInfoText(const QString &text) override;
  void BeginProgress(int range) override;
  void StepProgress(int delta) override;
  void EndProgress() override;
  CView *GetActiveView() override;
  void Show(bool maximised) override;
  void Close() override;
  void LocalizeMenus() override;

  // --- StatusProgressSink ---
  void beginProgress(int range) override { BeginProgress(range); }
  void stepProgress(int delta) override { StepProgress(delta); }
  void endProgress() override { EndProgress(); }
  void setMessageText(const QString &text) override { SetMessageText(text); }

  // Shows the document in the window's album window (a new one, which replaces the old, whose
  // album closes); false when no view could be made.
  bool ShowDocument(CDocTemplate &docTemplate, CDocument &document);
  CChildFrame *AlbumWindow() const { return m_child; }
  // Start Slideshow: the view's ordered show, then the window and the view shown.
  void OnSlideshow();
  // Whether the window received its close request (keyword tab changes are ignored from then on).
  static bool Closing();

  // The bars, for tests.
  QToolBar *ToolBar() const { return m_toolBar; }
  QToolBar *DialogBar() const { return m_dialogBar; }
  QLabel *StatusInfoLabel() const { return m_statusInfo; }
  QProgressBar *ProgressBar() const { return m_progress; }
  QLabel *IdleMessagePane() const { return m_idleMessage; }

 protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void CreateBars();
  void CreateStatusBar();
  void BuildMenu();
  void FillRecentFiles(QMenu *file, QAction *before);
  void MapCommands();
  void UpdateTitle();
  void UpdateIndicators();
  void OnPlay(int slideshowCommand);
  void OnSetup();
  void OnOpenRecentFile(int index);

  CommandActions *m_actions = nullptr;
  QPointer<CChildFrame> m_child;
  QToolBar *m_toolBar = nullptr;
  QToolBar *m_dialogBar = nullptr;
  QLabel *m_statusInfo = nullptr;
  QLabel *m_idleMessage = nullptr;
  std::array<QLabel *, 3> m_indicators{};
  QPointer<QProgressBar> m_progress;
  QList<QAction *> m_recentEntries;
  StatusProgressSink *m_previousSink = nullptr;
};

}  // namespace viewer
