// CTrackRect, the rectangle the user draws, moves and resizes with the mouse: border styles,
// hatching, eight resize handles, hit testing, a cursor per handle, tracking that Esc and the right
// button cancel, a minimum size. Beside the rectangle in client coordinates it keeps the same
// rectangle in the caller's own coordinates (picture pixels for a crop rectangle), shows that one
// as a read-out inside the tracker, and can mark the rectangle's centre.
//
// Tracking follows the events: BeginTrack on the press, TrackTo on each move, EndTrack on the
// release, CancelTrack for Esc or the right button; the window keeps sending the mouse here while
// IsTracking.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QCursor>

class QPainter;

class CTrackRect {
 public:
  // Border and handle styles, combined.
  enum Style {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  // Hit-test results besides the handles 0-7 (top-left, top-right, bottom-right, bottom-left, top,
  // right, bottom, left).
  enum {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight,
    hitBottomRight,
    hitBottomLeft,
    hitTop,
    hitRight,
    hitBottom,
    hitLeft,
    hitMiddle
  };

  // The marker shape and size come from the "TrackRectInfoType" and "TrackRectInfoSize" settings.
  CTrackRect(const QRect &rect, int style);

  int nStyle;
  QRect rcTrack;  // in the window's client coordinates (may be inverted while tracking)
  QRect rcData;   // the same rectangle in the caller's coordinates; the read-out shows it
  QSize sizeMin;  // twice the handle size
  int nHandleSize;
  bool bShowInfo = false;
  int nInfoType =
      0;  // centre marker: 0 none, 1 diagonal cross, 2 upright cross, 3 circle, 4 ellipse, 5 square, 6 rectangle
  int nInfoSize = -75;  // >= 1 half-extent in pixels; < 1 a percentage (negated) of the side
  bool bAllowInvert = false;

  // Sets the handle size and the minimum size that follows from it.
  void SetHandleSize(int size);

  // -1 outside, 0-7 a handle, 8 inside.
  int HitTest(QPoint point) const;
  // The cursor for a hit-test result (the arrow outside).
  static Qt::CursorShape CursorShapeFor(int hit);
  // The rectangle with the handles when they lie outside: what the tracker covers on screen.
  QRect OuterRect() const;
  // The handle rectangles (an empty one for a handle the rectangle is too small to show).
  QRect HandleRect(int handle) const;

  // Starts tracking from a press: on a handle or inside, that handle (8 moves the whole rectangle);
  // outside, a new rectangle of size 0 at the point, whose bottom-right corner follows the mouse.
  void BeginTrack(QPoint point, bool allowInvert);
  void TrackTo(QPoint point);
  // Ends tracking: true when the rectangle changed. Without inversion a rectangle drawn or resized
  // past its opposite edge is put the right way round.
  bool EndTrack();
  // Esc or the right button: the rectangle as it was before the press.
  void CancelTrack();
  bool IsTracking() const { return m_tracking; }

  // The read-out: "(%d, %d) - (%d, %d) [%d x %d]" of rcData; empty when rcData is empty.
  QString InfoText() const;
  // The centre marker's half-extents for the rectangle (0, 0 when none is drawn).
  QSize MarkerHalfExtent() const;

  void Draw(QPainter &painter) const;

  // The full-screen window's crop tracker for a picture's crop rectangle: solid line, hatched
  // border, handles of 12 pixels outside, the read-out on. Its client rectangle is the window's
  // to place (it follows the layout).
  static CTrackRect CropTracker(const QRect &pictureRect);

 private:
  bool m_tracking = false;
  bool m_rubberBand = false;  // a new rectangle is being drawn
  int m_handle = hitNothing;
  QPoint m_start;
  QRect m_before;     // the rectangle before the press, which a cancel brings back
  QRect m_startRect;  // the rectangle the movement applies to (size 0 for a new one)
};
