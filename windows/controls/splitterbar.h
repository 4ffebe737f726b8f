// CSplitterBar: a thin bar in a dialog that the user drags to change the split between two panes.
// A bar higher than wide moves left and right, any other up and down. While the button is held a
// tracker follows the mouse inside the parent; when it is released the bar moves there and tells
// its owner: WM_NOTIFY with code 0x401 (SPN_SPLITTERMOVED), the new position in the owner's
// coordinates (x of a vertical bar, y of a horizontal one) and the distance moved (new - old).
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// What the notification carries (the payload of the WM_NOTIFY event the owner gets).
struct SplitterNotify {
  QObject *from = nullptr;  // the bar
  int idFrom = 0;           // its control id
  unsigned code = 0;        // 0x401
  int newPosition = 0;      // owner coordinates
  int delta = 0;            // pixels, new minus old position
};
Q_DECLARE_METATYPE(SplitterNotify)

class CSplitterBar : public QWidget {
  Q_OBJECT
 public:
  enum Orientation { kVertical = 1, kHorizontal = 2 };
  static constexpr int kThickness = 5;

  explicit CSplitterBar(QWidget *parent = nullptr);

  // Makes the bar over the placeholder rectangle (parent coordinates): vertical when the rectangle
  // is higher than wide, 5 pixels thick.
  bool Create(const QRect &placeholder, QWidget *parent, int controlId);
  // Keeps the drag within roomBefore and roomAfter pixels around centre (screen coordinates;
  // -1 = the bar's centre now), besides keeping it inside the parent.
  void SetDragRange(int roomBefore, int roomAfter, int centre = -1);
  // The window told of a move; the parent when none is set.
  void SetOwner(QWidget *owner) { m_pOwner = owner; }

  int Orientation() const { return m_nOrientation; }
  bool IsTracking() const { return m_bTracking; }
  bool IsTrackerShown() const { return m_bTrackerShown; }
  QPoint TrackedPoint() const { return m_ptTracked; }

 signals:
  // The drag ended: the same values as the notification.
  void splitterMoved(int controlId, unsigned code, int newPosition, int delta);

 protected:
  // Shows the tracker at (x, y) in screen coordinates, or takes it away when it is shown there:
  // drawing it twice at the same place erases it.
  virtual void DrawTracker(int x, int y);

  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QPoint Centre() const;  // screen coordinates
  void Track(const QPoint &globalPos);

  bool m_bTracking = false;
  int m_nOrientation = kHorizontal;
  QPoint m_ptTracked;
  int m_nLower = -1;      // drag limits: screen coordinates after SetDragRange, parent ones while dragging
  int m_nUpper = -1;
  bool m_bCallerRange = false;
  int m_nRangeLower = 0;  // the caller's range (screen coordinates)
  int m_nRangeUpper = 0;
  int m_nStart = 0;
  QPointer<QWidget> m_pOwner;
  QPointer<QWidget> m_pTracker;
  bool m_bTrackerShown = false;
};
