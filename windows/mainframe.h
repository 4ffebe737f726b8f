// The main window: a multiple-document area for the album windows, the menu bar (File: New,
// Open, Exit; Help: About), the dialog bar with the picture status text, and the status bar with
// its message pane and progress bar. Commands go to the active album window's view first, then
// to the application; posted application messages arrive as events.
#pragma once

#include <QtWidgets/QMainWindow>

#include "core/services.h"
#include "platform/progress.h"

class CDocTemplate;
class CDocument;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;

class CMainFrame : public QMainWindow, public MainFrameHost, public StatusProgressSink {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  // MainFrameHost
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
  void ReloadMenus() override;
  void AcceptDroppedFiles(bool accept) override;

  // StatusProgressSink: the status-bar calls of every layer come here.
  void beginProgress(int range) override { BeginProgress(range); }
  void stepProgress(int delta) override { StepProgress(delta); }
  void endProgress() override { EndProgress(); }
  void setMessageText(const QString &text) override { SetMessageText(text); }

  // Runs a command: the active view's handler, else the application's. False when none has one.
  bool OnCommand(int id);

  QMdiArea *MdiArea() const { return m_mdi; }
  // Opens a window on the document for the template (its kind of view) and makes it active.
  bool OpenChildWindow(CDocTemplate &docTemplate, CDocument &document);

  // The widgets that show status, for tests.
  QLabel *StatusInfoLabel() const { return m_statusInfo; }
  QProgressBar *ProgressBar() const { return m_progress; }

 protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void buildMenus();
  void updateTitle();

  QMdiArea *m_mdi = nullptr;
  QLabel *m_statusInfo = nullptr;
  QProgressBar *m_progress = nullptr;
  StatusProgressSink *m_previousSink = nullptr;
};

// Installs the main window and the album windows as the program's services.
void InstallMainFrameServices();
