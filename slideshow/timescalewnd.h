// CTimeScaleWnd: a horizontal time axis with graduations, labelled points at given times and a
// play cursor that runs along in real time. The user selects points and drags them along the axis
// (to whole tenths of a second; with Shift every later point moves along), clicks under the axis
// to place the cursor, zooms and scrolls. The owner hears of a selected, moved or reached point
// through the signals, each carrying the point's time; a message target, when set, also gets the
// posted WM_COMMAND (codes 1 and 10) and WM_TIMESCALEPOINT messages.
//
// The slideshow synchronisation dialog shows each picture as a point at the moment the show
// reaches it, and moves those moments.
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QFrame>
#include <cstdint>
#include <memory>
#include <vector>

#include "slideshow/timescaleclock.h"
#include "slideshow/timescalegeometry.h"

class CTimeScaleWnd;
class QScrollBar;

// One point of the scale.
struct TimeScalePoint {
  static constexpr int kLocked = 0x1;  // flag: the point cannot be moved

  CTimeScaleWnd *pOwner = nullptr;
  int nTime = 0;          // ms
  int nValue = 0;         // kept for the caller
  QString sLabel;         // drawn under the axis
  QString sInfo;          // second line of the tooltip; none when empty
  void *pData = nullptr;  // the caller's object (not owned)
  int nFlags = 0;
  int bSelected = 0;
  QRect rcLabel;          // where the label lies; used for hit testing

  bool IsLocked() const { return (nFlags & kLocked) != 0; }
};

// What a posted notification carries besides its ids: the control (guarded) and the point's index
// and time. WM_COMMAND has the control id in the low word of wParam and the code in the high word;
// WM_TIMESCALEPOINT has the control id, plus 0x10000 when the later points moved with the point,
// and the point's index as lParam.
struct TimeScaleNotify {
  QPointer<CTimeScaleWnd> control;
  int nIndex = -1;
  int nTime = 0;
};
Q_DECLARE_METATYPE(TimeScaleNotify)

class CTimeScaleWnd : public QFrame {
  Q_OBJECT
 public:
  enum HitCode { kHitNothing = 0, kHitCursor = 1, kHitBand = 2, kHitPoint = 100 };
  enum NotifyCode { kNotifySelected = 1, kNotifyReached = 10 };
  static constexpr int kMovedWithLaterPoints = 0x10000;
  static constexpr const char *kProfileSection = "TimeScaleWnd";

  explicit CTimeScaleWnd(QWidget *parent = nullptr);
  ~CTimeScaleWnd() override;

  // Puts the control into parent at rect (parent coordinates) with a control id, and shows it.
  bool Create(const QRect &rect, QWidget *parent, int id);
  int GetCtrlId() const { return m_nCtrlId; }

  // Points, kept in the order they were added (the caller adds them in time order).
  TimeScalePoint *AddPoint(const QString &label, const QString &info, int time, int value, void *data);
  void RemoveAllPoints();
  int GetPointCount() const { return int(m_points.size()); }
  TimeScalePoint *GetPoint(int index) const;
  int IndexOf(const TimeScalePoint *point) const;
  // Mode 0: the point at exactly that time; 1: the first at or after it; -1: the last at or before
  // it (searched from the end). Null when there is none.
  TimeScalePoint *FindPoint(int time, int mode) const;
  // The first selected point, its data, or null.
  TimeScalePoint *GetSelectedPoint() const;
  void *GetSelectedData() const;

  void SetRange(int startTime, int endTime);
  int GetStartTime() const { return m_nStartTime; }
  int GetEndTime() const { return m_nEndTime; }
  void SetCursorTime(int time);
  int GetCursorTime() const { return m_nCursorTime; }
  // On (the default): a point cannot be dragged past its neighbours.
  void SetKeepOrder(bool keep) { m_bKeepOrder = keep; }
  bool GetKeepOrder() const { return m_bKeepOrder; }

  // zoom = zoom x factor (multiply) or factor; 1.0 fits the whole range into the width and scrolls
  // back to the start. Returns the new zoom.
  double SetZoom(double factor, bool multiply);
  double GetZoom() const { return m_dZoom; }
  int GetScrollPos() const;
  int GetScrollMaximum() const;
  void SetScrollPos(int position);

  // The cursor runs from its time in steps of 100 ms until Pause, Stop or the end of the range.
  int Play();
  int Pause();
  // Stops and puts the cursor back to the start.
  int Stop();
  bool IsPlaying() const { return m_bPlaying; }

  // kHitCursor on the cursor, kHitBand elsewhere in the band under the axis, kHitPoint + index on
  // a point's label, kHitNothing elsewhere (widget coordinates).
  int HitTest(int x, int y);
  // The tooltip at a position: the cursor's time, or a point's time and its info line; empty
  // where no tooltip shows.
  QString TooltipText(const QPoint &pos);

  // The layout as of now (margins, zoom, scroll, text heights).
  const TimeScaleGeometry &Geometry();
  // The cursor's triangle, widget coordinates.
  QRect CursorRect(int time);

  // The clock the cursor runs on; the system clock unless another is set.
  void SetClock(std::unique_ptr<TimeScaleClock> clock);
  TimeScaleClock &Clock() const { return *m_pClock; }
  // Where the posted notifications go; none (the default) posts nothing.
  void SetMessageTarget(QObject *target) { m_pMessageTarget = target; }

  // Colours and fonts from the profile section "TimeScaleWnd".
  void LoadSettings();

 signals:
  // The user selected a point that was not selected.
  void pointSelected(int index, int time);
  // The running cursor reached a point's time (once per time, with the first point at it).
  void pointReached(int index, int time);
  // The user dragged a point to a new time; laterPointsMoved when Shift moved every later point.
  void pointMoved(int index, int time, bool laterPointsMoved);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool event(QEvent *event) override;

 private:
  enum { kColorScale0, kColorScale1, kColorScale2, kColorIndex, kColorPtLabel, kColorPtLabelSel, kColorPtLabelBk,
         kColorPtLabelBkSel, kColorCount };

  void Relayout();
  void MarkDirty();
  QRect ClientRect() const;
  QRect LabelRectAt(const TimeScalePoint &point, int x) const;
  void UpdateScrollBar();
  void OnScroll(int position);
  void OnCursorTick();
  void ScheduleNextStep();
  // One 100 ms step of the running cursor; false when the control went away meanwhile.
  bool StepCursor();
  void MoveCursorDrawing();
  // The time a drag to column x gives the selected point, before the checks.
  int DragTime(int x) const;
  bool DragTimeAllowed(int index, int time) const;
  void CancelPress();
  void PostNotify(std::uintptr_t wParam, std::uint32_t message, int index, int time);

  int m_nCtrlId = 0;
  int m_nStartTime = 0;
  int m_nEndTime = 1000;
  int m_nCursorTime = 0;
  double m_dZoom = 1.0;
  bool m_bKeepOrder = true;
  int m_nScrollOffset = 0;
  int m_nTextHeight = 12;
  int m_nScaleHeight = 20;
  int m_nCursorX = 0;             // column of the cursor as last drawn
  bool m_bCursorDrawn = false;

  QFont m_fontScale[2];
  QFont m_fontLabel;
  QColor m_colors[kColorCount];

  TimeScaleGeometry m_geometry;
  bool m_bDirty = true;

  // The running cursor: steps are due every 100 ms after the clock's time at Play.
  std::unique_ptr<TimeScaleClock> m_pClock;
  bool m_bPlaying = false;
  qint64 m_nPlayBase = 0;
  qint64 m_nStepsDone = 0;

  // Mouse state.
  QPoint m_ptPress;
  bool m_bButtonDown = false;
  bool m_bDragging = false;
  int m_nDragOffset = 0;
  int m_nSelectedIndex = -1;
  int m_nGhostTime = 0;           // where the dragged label's outline is drawn
  bool m_bGhost = false;

  std::vector<std::unique_ptr<TimeScalePoint>> m_points;
  QScrollBar *m_pScrollBar = nullptr;
  QPointer<QObject> m_pMessageTarget;
};
