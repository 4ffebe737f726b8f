// Sounds and music through QMediaPlayer and QAudioOutput.
#include "slideshow/media/qtmediabackend.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <atomic>
#include <unistd.h>

#include "slideshow/media/mediahost.h"

namespace {

// Where an audio CD can be read; a machine without one has no CD audio.
const char *const kCdDevices[] = {"/dev/cdrom", "/dev/sr0"};

class QtMediaStream : public MediaStream {
 public:
  QtMediaStream() {
    m_player.setAudioOutput(&m_output);
    QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia) finish();
      else if (status == QMediaPlayer::InvalidMedia) reportFailure(m_player.errorString());
    });
    QObject::connect(&m_player, &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error, const QString &text) { reportFailure(text); });
    // A position asked for before the medium has loaded is taken once it can seek.
    QObject::connect(&m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
      if (seekable) applySeek();
    });
    QObject::connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
      if (m_end >= 0 && position >= m_end && m_running) {
        m_player.stop();
        finish();
      }
    });
  }

  ~QtMediaStream() override {
    // Nothing is reported while the player goes down.
    m_done = true;
    m_player.disconnect(this);
    m_player.stop();
  }

  bool openFile(const QString &path) override {
    QString text;
    const MediaError error = TheMediaHost().checkFile(path, &text);
    if (error != MediaError::None) return fail(error, text);
    // The player reads from a file opened here, so that what it plays is the regular file just
    // checked, whatever the name points at by the time the pipeline starts.
    auto file = std::make_unique<QFile>();
    if (!TheMediaHost().openFile(*file, path, &text)) return fail(MediaError::NotAFile, text);
    setDevice(std::move(file), QUrl::fromLocalFile(path));
    return true;
  }

  bool openData(const QByteArray &bytes, const QString &suffix) override {
    if (bytes.isEmpty()) return fail(MediaError::Failed, QStringLiteral("The sound is empty."));
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    setDevice(std::move(buffer), QUrl(QStringLiteral("sound") + suffix));
    return true;
  }

  bool openCdTrack(int track) override {
    bool drive = false;
    for (const char *device : kCdDevices) drive = drive || QFileInfo::exists(QString::fromLatin1(device));
    if (!drive) return fail(MediaError::NoDevice, QStringLiteral("This computer has no CD drive."));
    m_player.setSource(QUrl(QStringLiteral("cdda://%1").arg(std::max(track, 1))));
    return true;
  }

  void play() override {
    m_running = true;
    m_player.play();
    if (m_player.isSeekable()) applySeek();
  }
  void pause() override { m_player.pause(); }
  void resume() override { m_player.play(); }
  void stop() override {
    m_running = false;
    m_done = true;
    m_player.stop();
  }
  void seek(std::int64_t ms) override {
    m_seek = std::max<std::int64_t>(ms, 0);
    if (m_player.isSeekable()) applySeek();
  }
  void setEndPosition(std::int64_t ms) override { m_end = ms; }
  void setVolume(int level) override {
    m_level = ClampMediaVolume(level);
    m_output.setVolume(float(MediaVolumeToLinear(m_level)));
  }
  int volume() const override { return m_level; }
  std::int64_t duration() const override { return m_player.duration(); }
  std::int64_t position() const override { return m_player.position(); }

 private:
  void setDevice(std::unique_ptr<QIODevice> device, const QUrl &name) {
    // The name only tells the player what kind of medium the bytes are.
    m_player.setSourceDevice(device.get(), name);
    m_device = std::move(device);
  }
  void applySeek() {
    if (m_seek < 0) return;
    m_player.setPosition(m_seek);
    m_seek = -1;
  }
  void finish() {
    if (m_done) return;
    m_done = true;
    m_running = false;
    emit finished();
  }
  void reportFailure(const QString &text) {
    if (m_done) return;
    m_done = true;
    m_running = false;
    emit failed(text.isEmpty() ? QStringLiteral("The medium cannot be played.") : text);
  }

  // What the player reads: declared first, so that it goes after the player.
  std::unique_ptr<QIODevice> m_device;
  QMediaPlayer m_player;
  QAudioOutput m_output;
  int m_level = kMediaVolumeFull;
  std::int64_t m_seek = -1;
  std::int64_t m_end = -1;
  bool m_running = false;
  bool m_done = false;
};

}  // namespace

std::unique_ptr<MediaStream> QtMediaBackend::createStream() { return std::make_unique<QtMediaStream>(); }

std::int64_t QtMediaBackend::probeDuration(const QString &path) {
  QString text;
  if (TheMediaHost().checkFile(path, &text) != MediaError::None) return 0;
  const int fd = TheMediaHost().openDescriptor(path, &text);
  if (fd < 0) return 0;
  const QUrl url = QUrl::fromLocalFile(path);

  // The medium is loaded on a thread of its own, so that the caller waits without running the
  // event loop of the user-interface thread (whose queued messages could change the players while
  // one of them asks). The duration comes once the pipeline has prerolled, which needs an output:
  // a silent one.
  struct Shared {
    QSemaphore stackUp;
    QSemaphore done;
    std::atomic<std::int64_t> duration{0};
  };
  auto shared = std::make_shared<Shared>();
  QThread thread;
  auto *holder = new QObject;
  holder->moveToThread(&thread);
  thread.start();
  QMetaObject::invokeMethod(holder, [holder, fd, url, shared] {
    auto *file = new QFile(holder);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      shared->stackUp.release();
      shared->done.release();
      return;
    }
    // The first player of the process starts the media stack, which on a fresh machine first
    // builds its plug-in registry: the file's own time limit starts after that.
    auto *player = new QMediaPlayer(holder);
    auto *output = new QAudioOutput(holder);
    output->setVolume(0);
    player->setAudioOutput(output);
    shared->stackUp.release();
    auto answered = std::make_shared<bool>(false);
    auto answer = [shared, answered](std::int64_t duration) {
      if (*answered) return;
      *answered = true;
      shared->duration = duration;
      shared->done.release();
    };
    QObject::connect(player, &QMediaPlayer::durationChanged, holder, [answer](qint64 d) {
      if (d > 0) answer(d);
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, holder, [answer] { answer(0); });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, holder, [answer](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::InvalidMedia) answer(0);
    });
    player->setSourceDevice(file, url);
    player->pause();
  });
  const bool answered = shared->stackUp.tryAcquire(1, kStackStartTimeoutMs) && shared->done.tryAcquire(1, kProbeTimeoutMs);
  QMetaObject::invokeMethod(holder, [holder] { delete holder; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  return answered ? shared->duration.load() : 0;
}
