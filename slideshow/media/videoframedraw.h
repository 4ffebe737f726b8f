// Drawing decoded video frames into the full-screen window's back buffer. The planes of a YUV frame
// are turned into RGB straight into the rectangle of the buffer, in one pass, when the rectangle is
// the frame's own size; a rectangle of another size gets one conversion into a frame-sized picture
// kept from frame to frame, drawn scaled from there. Layouts this code does not read go through
// Qt's own conversion.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

class QPainter;

class VideoFrameDrawer {
 public:
  // Draws the frame over rect (scaled to it, clipped to what the painter paints on) and replaces
  // what was there. False when the frame cannot be read.
  bool Draw(const QVideoFrame &frame, QPainter &painter, const QRect &rect);

  // Whether frames of this layout are converted here rather than by Qt.
  static bool ConvertsItself(QVideoFrameFormat::PixelFormat format);

 private:
  QImage m_scratch;  // the last frame, in its own size, for scaled drawing
};
