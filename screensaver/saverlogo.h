// The logo the screen saver shows when no slideshow can run: the program's icon and its name on
// black, 200 x 160 pixels, bouncing off the edges of the window five pixels a step; in a window
// smaller than the logo (the preview) it is stretched over the whole window.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QPixmap>

class QPainter;

class SaverLogo {
 public:
  static constexpr QSize kSize{200, 160};
  static constexpr int kStep = 5;

  // Back to the top left corner, moving down and right.
  void Reset();
  // One step in a window of that size; returns the area to paint again (the old place and the new).
  QRect Step(const QSize &window);
  // Paints the logo where it stands (black around it) into the area asked for.
  void Paint(QPainter &painter, const QSize &window, const QRect &area) const;
  QRect Place(const QSize &window) const;

 private:
  static const QPixmap &Image();
  QPoint m_pos{0, 0};
  QPoint m_step{kStep, kStep};
};
