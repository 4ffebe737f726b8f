// CSlideshowSyncDlg: times a slideshow against the album's music. Every visible picture of the
// album view is a point on a time scale at the moment the show reaches it (the sum of the delays
// of the pictures before it). Play runs the album's play command from the cursor's moment while
// the cursor runs along; each point the cursor reaches previews its picture and the transition
// into it. Dragging a point rewrites the delay of the picture before it (and, unless the later
// points moved with it, of its own picture, so that the later pictures keep their moments) and
// the picture's synchronisation time. Close and Esc both keep what was dragged.
#pragma once

#include <QtCore/QPointer>
#include <vector>

#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelDoc;
class CQuirvelView;
class CTimeScaleWnd;
class CTransitionPreview;
class MyPicture;
class QPushButton;

class CSlideshowSyncDlg : public CMyDialog {
  Q_OBJECT
 public:
  // The name under which the dialog's place and size are kept.
  static constexpr const char *kPlacementName = "SlideshowSync";

  CSlideshowSyncDlg(CQuirvelDoc *album, CQuirvelView *view, QWidget *parent = nullptr);
  ~CSlideshowSyncDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The buttons.
  void OnPlay();
  void OnPause();
  void OnStop();
  void OnZoom(int controlId);

  // What the time scale reports.
  void OnPointSelected(int index, int time);
  void OnPointReached(int index, int time);
  void OnPointMoved(int index, int time, bool laterPointsMoved);

  CTimeScaleWnd *TimeScale() const { return m_scale; }
  CTransitionPreview *Preview() const { return m_preview; }
  MyPicture *CurrentPicture() const { return m_current.get(); }
  MyPicture *PreviousPicture() const { return m_previous.get(); }
  // The picture of a point, or null (no such point, or the picture left the album).
  MyPicture *PictureOfPoint(int index) const;

 protected:
  bool event(QEvent *event) override;
  void done(int result) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void BuildControls();
  void AddPoints();
  void ShowCurrentPicture();
  bool PreviewTransition(MyPicture *previous, MyPicture *current);
  void StopAll();

  QPointer<CQuirvelDoc> m_album;
  QPointer<CQuirvelView> m_view;
  CTimeScaleWnd *m_scale = nullptr;
  CTransitionPreview *m_preview = nullptr;
  PictureHandle m_current, m_previous;
  // The picture of each point, by the point's index.
  std::vector<PictureHandle> m_pictures;
  bool m_stopped = false;
};

// Makes the album windows' synchronisation command open the dialog; the program calls it at
// start-up.
void InstallSlideshowSyncDialog();
