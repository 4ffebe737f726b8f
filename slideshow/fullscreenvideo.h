// What the full-screen window asks of the player of a video picture, which the program installs
// (slideshow/media/videoplayer.h, in the media module).
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <functional>

class QPainter;

class FullScreenVideoPlayer {
 public:
  virtual ~FullScreenVideoPlayer() = default;
  virtual bool Open(const QString &path) = 0;
  virtual void SetRect(const QRect &rect) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void TogglePause() = 0;
  virtual bool IsPlaying() const = 0;
  // Moves the play position by milliseconds (negative: back).
  virtual void Seek(qint64 deltaMs) = 0;
  // The size of the frame to show now (empty before the first), and its drawing over a rectangle
  // of what the painter paints on, scaled to it (false before the first frame).
  virtual QSize FrameSize() const { return {}; }
  virtual bool DrawFrame(QPainter &painter, const QRect &rect) {
    Q_UNUSED(painter);
    Q_UNUSED(rect);
    return false;
  }
  // The video's frame size once known, and the window's calls: a new frame to draw, or the reason
  // the opened file cannot be played.
  virtual QSize VideoSize() const { return {}; }
  virtual void SetFrameSink(std::function<void()> sink) { Q_UNUSED(sink); }
  virtual void SetFailureSink(std::function<void(const QString &why)> sink) { Q_UNUSED(sink); }
  // Frames handed over by the decoder so far, and those drawn from (the others gave way to newer
  // ones while they waited).
  virtual qint64 FramesDecoded() const { return 0; }
  virtual qint64 FramesDelivered() const { return 0; }
};
