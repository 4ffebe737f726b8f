// CVideoPlayer: plays a video picture of a show. QMediaPlayer decodes the file (through the
// GStreamer plug-ins the machine has), a QAudioOutput plays its sound and a QVideoSink hands every
// decoded frame over, which the owner draws into its back buffer at the video's rectangle, so that
// placement, several pictures per screen, Copy and transitions treat a video as any picture. Each
// frame is turned into RGB at the size it is shown on a thread of the player's own: the window
// thread only hands the frame over and copies the finished picture into its buffer.
// Part of the media module (mediamodule.h).
#pragma once

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QVideoFrame>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "slideshow/fullscreenvideo.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/media/videoframedraw.h"

class QAudioOutput;
class QVideoSink;

class CVideoPlayer : public QObject, public FullScreenVideoPlayer {
  Q_OBJECT
 public:
  enum State { kStopped = 0, kPaused = 1, kRunning = 2, kClosed = 3 };
  // How long a file may take to show whether it plays: a file still loading then counts as one
  // that does not play.
  static constexpr int kOpenTimeoutMs = mediamodule::kOpenTimeoutMs;

  // mode 1 and 0 stand for the two ways the album may ask videos to be played; both draw their
  // frames through the owner. fitOwner: the owner is resized to the video when it is placed.
  CVideoPlayer(QWidget *owner, bool fitOwner, int mode);
  ~CVideoPlayer() override;

  // --- FullScreenVideoPlayer ---
  // Starts loading the file; false at once when it is no readable file. Whether it decodes is
  // known later: a file no plug-in plays is reported through the failure sink.
  bool Open(const QString &path) override;
  void SetRect(const QRect &rect) override;
  void Play() override;
  void Stop() override { Stop(false); }
  void TogglePause() override;
  bool IsPlaying() const override;
  void Seek(qint64 deltaMs) override;
  QSize FrameSize() const override { return m_shown.isValid() ? m_shown.size() : QSize(); }
  bool DrawFrame(QPainter &painter, const QRect &rect) override;
  QSize VideoSize() const override { return {m_width, m_height}; }
  void SetFrameSink(std::function<void()> sink) override { m_frameSink = std::move(sink); }
  void SetFailureSink(std::function<void(const QString &why)> sink) override { m_failureSink = std::move(sink); }

  // With rewind the player is left paused on the first frame.
  void Stop(bool rewind);
  // Milliseconds into the video.
  qint64 GetPosition() const;
  void SetPosition(qint64 ms);
  int GetState() const { return m_state; }
  int Mode() const { return m_mode; }
  QRect Rect() const { return _rcV; }
  // Whole seconds (truncated); 0 while unknown.
  int DurationSeconds() const { return int(m_player->duration() / 1000); }
  bool HasVideo() const { return m_player->hasVideo(); }
  bool Failed() const { return m_failed; }
  // Frames handed over by the decoder, and those the owner was given (the others came while an
  // earlier one still waited to be drawn, and gave way to the newer one).
  qint64 FramesDecoded() const override { return m_framesDecoded; }
  qint64 FramesDelivered() const override { return m_framesDelivered; }
  // Sound volume, 0 to 1.
  void SetVolume(float volume);

 signals:
  // The video played to its end.
  void finished();
  // It cannot be played; the sentence says why.
  void failed(const QString &why);

 private:
  void OnStatus(QMediaPlayer::MediaStatus status);
  void DeliverFrame();
  void Fail(const QString &why);

  void OnFrame(const QVideoFrame &frame);
  void ConvertFrames();

  // What the converting thread and the window thread share: the size frames are shown at, the
  // newest frame not converted yet, the newest converted one with its picture.
  struct FrameHandOver {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    QSize target;
    QVideoFrame waiting;
    QVideoFrame frame;
    QImage picture;
    bool posted = false;
    qint64 decoded = 0;
  };

  QWidget *_wnd = nullptr;
  QRect _rcV;
  int m_mode = 0;
  bool m_fitOwner = false;
  int m_width = 0, m_height = 0;
  int m_state = kStopped;
  bool m_failed = false;
  bool m_failureUntold = false;  // failed, and the owner not told yet
  bool m_ended = false;
  QString m_path;
  std::unique_ptr<QMediaPlayer> m_player;
  std::unique_ptr<QAudioOutput> m_audio;
  std::unique_ptr<QVideoSink> m_sink;
  FrameHandOver m_handOver;
  VideoFrameDrawer m_converter;  // used on the converting thread only
  std::thread m_converting;
  QTimer m_loadWatch;
  QVideoFrame m_shown;      // the frame the owner draws
  QImage m_shownPicture;    // and its picture at the size it is shown, when converted
  VideoFrameDrawer m_drawer;
  qint64 m_framesDecoded = 0, m_framesDelivered = 0;
  std::function<void()> m_frameSink;
  std::function<void(const QString &)> m_failureSink;
};

// Opens a video away from the caller's thread and waits (at most timeoutMs) for its size, its
// length and its first frame, playing nothing aloud.
VideoInfo ProbeVideo(const QString &path, int timeoutMs = CVideoPlayer::kOpenTimeoutMs);
