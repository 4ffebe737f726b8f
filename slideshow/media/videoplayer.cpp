// The video player of the shows on QMediaPlayer, its frames handed to the owner one at a time,
// and the reading of a video's size, length and first frame for the album.
#include "slideshow/media/videoplayer.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaMetaData>
#include <QtMultimedia/QVideoSink>
#include <algorithm>
#include <mutex>

#include "resources/ids/media_ids.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/mediabackend.h"

namespace {

QSize ResolutionOf(const QMediaPlayer &player) {
  return player.metaData().value(QMediaMetaData::Resolution).toSize();
}

}  // namespace

CVideoPlayer::CVideoPlayer(QWidget *owner, bool fitOwner, int mode)
    : _wnd(owner), m_mode(mode), m_fitOwner(fitOwner), m_player(std::make_unique<QMediaPlayer>()),
      m_audio(std::make_unique<QAudioOutput>()), m_sink(std::make_unique<QVideoSink>()) {
  m_converting = std::thread([this] { ConvertFrames(); });
  m_player->setAudioOutput(m_audio.get());
  m_player->setVideoSink(m_sink.get());
  connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, &CVideoPlayer::OnStatus);
  connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error, const QString &text) { Fail(text); });
  // Whichever thread the decoder hands a frame over on, it is taken on this object's thread.
  connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &CVideoPlayer::OnFrame);
  // Some files that no decoder takes leave the player loading for ever, without an error.
  m_loadWatch.setSingleShot(true);
  m_loadWatch.setInterval(kOpenTimeoutMs);
  connect(&m_loadWatch, &QTimer::timeout, this,
          [this] { Fail(TheMediaHost().text(ids::IDS_VIDEO_TIMED_OUT).arg(kOpenTimeoutMs / 1000)); });
}

CVideoPlayer::~CVideoPlayer() {
  {
    std::lock_guard hold(m_handOver.lock);
    m_handOver.stop = true;
  }
  m_handOver.wake.notify_all();
  m_converting.join();
  m_loadWatch.stop();
  m_frameSink = nullptr;
  m_failureSink = nullptr;
  m_player->disconnect(this);
  m_sink->disconnect(this);
  Stop(false);
  m_state = kClosed;
  m_player->setVideoSink(nullptr);
  m_player.reset();
}

bool CVideoPlayer::Open(const QString &path) {
  QString why;
  if (TheMediaHost().checkFile(path, &why) != MediaError::None) {
    TheMediaHost().log(TheMediaHost().text(ids::IDS_VIDEO_OPEN_FAILED).arg(path, why), mediamodule::LogTag(m_mode));
    m_failed = true;
    return false;
  }
  m_path = path;
  m_failed = m_ended = false;
  m_shown = QVideoFrame();
  m_shownPicture = QImage();
  {
    std::lock_guard hold(m_handOver.lock);
    m_handOver.waiting = m_handOver.frame = QVideoFrame();
    m_handOver.picture = QImage();
  }
  m_width = m_height = 0;
  m_state = kStopped;
  m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  m_loadWatch.start();
  return true;
}

void CVideoPlayer::SetRect(const QRect &rect) {
  if (m_fitOwner && _wnd && m_width > 0 && m_height > 0) {
    _wnd->resize(m_width, m_height);
    _rcV = _wnd->rect();
  } else {
    _rcV = rect;
  }
  std::lock_guard hold(m_handOver.lock);
  m_handOver.target = _rcV.size();
}

void CVideoPlayer::Play() {
  if (m_failed || m_state == kClosed) return;
  m_ended = false;
  m_player->play();
  m_state = kRunning;
}

void CVideoPlayer::TogglePause() {
  if (m_failed || m_state == kClosed) return;
  if (m_state == kRunning) {
    m_player->pause();
    m_state = kPaused;
  } else {
    m_ended = false;
    m_player->play();
    m_state = kRunning;
    // The frame it stopped on shows again at once.
    if (m_frameSink && m_shown.isValid()) m_frameSink();
  }
}

void CVideoPlayer::Stop(bool rewind) {
  if (m_state != kRunning && m_state != kPaused && !rewind) return;
  if (m_state == kRunning || m_state == kPaused) {
    m_player->stop();
    m_state = kStopped;
  }
  if (rewind && !m_failed && m_player) {
    // Paused at the start: the first frame shows.
    m_player->pause();
    m_player->setPosition(0);
  }
}

bool CVideoPlayer::IsPlaying() const {
  // A failure not yet told to the owner still holds the show, or it would step on and drop it.
  if (m_failureUntold) return true;
  if (m_failed || m_ended) return false;
  return (m_state == kRunning || m_state == kPaused) && m_player->playbackState() != QMediaPlayer::StoppedState;
}

qint64 CVideoPlayer::GetPosition() const { return m_player ? m_player->position() : 0; }

void CVideoPlayer::SetPosition(qint64 ms) {
  const qint64 duration = m_player->duration();
  m_player->setPosition(std::clamp<qint64>(ms, 0, duration > 0 ? duration : std::max<qint64>(ms, 0)));
}

void CVideoPlayer::Seek(qint64 deltaMs) { SetPosition(GetPosition() + deltaMs); }

void CVideoPlayer::SetVolume(float volume) { m_audio->setVolume(std::clamp(volume, 0.0f, 1.0f)); }

void CVideoPlayer::OnStatus(QMediaPlayer::MediaStatus status) {
  switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
      m_loadWatch.stop();
      if (const QSize size = ResolutionOf(*m_player); size.isValid() && m_width == 0) {
        m_width = size.width();
        m_height = size.height();
      }
      break;
    case QMediaPlayer::EndOfMedia:
      m_ended = true;
      m_state = kStopped;
      emit finished();
      break;
    case QMediaPlayer::InvalidMedia: Fail(m_player->errorString()); break;
    default: break;
  }
}

void CVideoPlayer::Fail(const QString &text) {
  if (m_failed) return;
  m_failed = true;
  m_state = kStopped;
  m_loadWatch.stop();
  m_player->stop();
  const QString why = text.isEmpty() ? TheMediaHost().text(ids::IDS_VIDEO_NO_DECODER) : text;
  TheMediaHost().log(TheMediaHost().text(ids::IDS_VIDEO_OPEN_FAILED).arg(m_path, why), mediamodule::LogTag(m_mode));
  emit failed(why);
  // The owner may ask the user: not from inside the decoder's report.
  m_failureUntold = true;
  QMetaObject::invokeMethod(
      this,
      [this, why] {
        m_failureUntold = false;
        if (m_failureSink) m_failureSink(why);
      },
      Qt::QueuedConnection);
}

void CVideoPlayer::OnFrame(const QVideoFrame &frame) {
  if (!frame.isValid()) return;
  ++m_framesDecoded;
  {
    // Frames that come faster than they are converted replace one another; the newest is drawn.
    std::lock_guard hold(m_handOver.lock);
    m_handOver.waiting = frame;
  }
  m_handOver.wake.notify_one();
}

void CVideoPlayer::ConvertFrames() {
  std::unique_lock hold(m_handOver.lock);
  for (;;) {
    m_handOver.wake.wait(hold, [this] { return m_handOver.stop || m_handOver.waiting.isValid(); });
    if (m_handOver.stop) return;
    QVideoFrame frame = std::move(m_handOver.waiting);
    m_handOver.waiting = QVideoFrame();
    // The frame as RGB at the size it is shown (its own size until the owner places it).
    const QSize target = m_handOver.target.isEmpty() ? frame.size() : m_handOver.target;
    hold.unlock();
    QImage picture(target, QImage::Format_RGB32);
    {
      QPainter painter(&picture);
      if (!m_converter.Draw(frame, painter, picture.rect())) picture = QImage();
    }
    hold.lock();
    m_handOver.frame = std::move(frame);
    m_handOver.picture = std::move(picture);
    if (!m_handOver.posted && !m_handOver.stop) {
      m_handOver.posted = true;
      QMetaObject::invokeMethod(this, &CVideoPlayer::DeliverFrame, Qt::QueuedConnection);
    }
  }
}

void CVideoPlayer::DeliverFrame() {
  {
    std::lock_guard hold(m_handOver.lock);
    m_handOver.posted = false;
    if (!m_handOver.frame.isValid()) return;
    // Kept as the decoder gave it: a drawing at another size reads its pixels where they are.
    m_shown = std::move(m_handOver.frame);
    m_shownPicture = std::move(m_handOver.picture);
    m_handOver.frame = QVideoFrame();
    m_handOver.picture = QImage();
  }
  m_loadWatch.stop();
  ++m_framesDelivered;
  if (m_width == 0 || m_height == 0) {
    m_width = m_shown.width();
    m_height = m_shown.height();
  }
  if (m_frameSink) m_frameSink();
}

bool CVideoPlayer::DrawFrame(QPainter &painter, const QRect &rect) {
  if (!m_shownPicture.isNull() && m_shownPicture.size() == rect.size()) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect.topLeft(), m_shownPicture);
    painter.restore();
    return true;
  }
  return m_drawer.Draw(m_shown, painter, rect);
}

// --- reading a video's size, length and first frame ---

VideoInfo ProbeVideo(const QString &path, int timeoutMs) {
  VideoInfo info;
  QString why;
  if (TheMediaHost().checkFile(path, &why) != MediaError::None) {
    info.error = why;
    return info;
  }
  // The player lives on a thread of its own with its own event loop: the caller waits without
  // running its events, so nothing of the program happens meanwhile.
  struct Shared {
    std::mutex lock;
    VideoInfo info;
    QVideoFrame frame;
    QSemaphore done;
    bool answered = false;
  };
  auto shared = std::make_shared<Shared>();
  QThread thread;
  auto *holder = new QObject;
  holder->moveToThread(&thread);
  thread.start();
  const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  QMetaObject::invokeMethod(holder, [holder, url, shared] {
    auto *player = new QMediaPlayer(holder);
    auto *sink = new QVideoSink(holder);
    // No audio output: the probe plays nothing aloud.
    player->setVideoSink(sink);
    auto frame = std::make_shared<QVideoFrame>();
    // Done once the first frame and the length are known, or when the file ends or fails. The
    // frame is turned into a picture by the caller: conversion may need the program's own thread.
    auto answer = [shared, player, frame](bool final, const QString &error) {
      {
        std::lock_guard guard(shared->lock);
        if (shared->answered) return;
        if (!final && (!frame->isValid() || player->duration() <= 0)) return;
        shared->answered = true;
        if (frame->isValid()) {
          shared->info.plays = true;
          shared->frame = *frame;
          const QSize size = ResolutionOf(*player);
          shared->info.width = size.isValid() ? size.width() : frame->width();
          shared->info.height = size.isValid() ? size.height() : frame->height();
          shared->info.durationMs = std::max<qint64>(player->duration(), 0);
        } else {
          shared->info.error = error;
        }
      }
      // Stopping may report at once; the answer is given by then.
      player->stop();
      shared->done.release();
    };
    QObject::connect(sink, &QVideoSink::videoFrameChanged, holder, [answer, frame](const QVideoFrame &video) {
      if (frame->isValid() || !video.isValid()) return;
      *frame = video;
      answer(false, QString());
    });
    QObject::connect(player, &QMediaPlayer::durationChanged, holder, [answer] { answer(false, QString()); });
    QObject::connect(player, &QMediaPlayer::errorOccurred, holder,
                     [answer](QMediaPlayer::Error, const QString &text) { answer(true, text); });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, holder,
                     [answer, player](QMediaPlayer::MediaStatus status) {
                       if (status == QMediaPlayer::InvalidMedia) answer(true, player->errorString());
                       if (status == QMediaPlayer::EndOfMedia) answer(true, QString());
                     });
    player->setSource(url);
    player->play();
  });
  const bool answered = shared->done.tryAcquire(1, timeoutMs);
  {
    // The frame becomes a picture here, while its player still holds it.
    std::lock_guard guard(shared->lock);
    if (answered && shared->frame.isValid()) shared->info.firstFrame = shared->frame.toImage();
    shared->frame = QVideoFrame();
  }
  QMetaObject::invokeMethod(holder, [holder] { delete holder; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  std::lock_guard guard(shared->lock);
  if (!answered) {
    shared->info = VideoInfo();
    shared->info.error = TheMediaHost().text(ids::IDS_VIDEO_TIMED_OUT).arg(timeoutMs / 1000);
  }
  if (shared->info.error.isEmpty() && !shared->info.plays)
    shared->info.error = TheMediaHost().text(ids::IDS_VIDEO_NO_DECODER);
  return shared->info;
}
