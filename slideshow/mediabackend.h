// The media back end that play commands play through: one small interface for a sound or a piece
// of music (open a file, a CD track or bytes in memory; play, pause, resume, stop, seek; volume in
// hundredths of a decibel; duration and position; end and failure reports). The program plays
// through QMediaPlayer in the media module (media/qtmediabackend.h), loaded on first use; tests
// install a fake that they drive by hand.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

// Why a medium could not be opened or played.
enum class MediaError {
  None,
  NotFound,     // no such file
  NotAFile,     // a folder, a device, a pipe: only regular files are opened
  DeviceBusy,   // the output is taken by another sound (the caller may free one and retry)
  NoDevice,     // the machine has no device for it (no CD drive)
  Unsupported,  // the machine has no decoder for it (a MIDI file without a synthesiser)
  Failed,       // anything else the back end reports
};

// Volumes are hundredths of a decibel: 0 is full volume, -10000 silence.
constexpr int kMediaVolumeSilent = -10000;
constexpr int kMediaVolumeFull = 0;

// One opened sound. A stream reports its end or its failure once, through its signals, unless it
// was stopped first; a stopped stream reports nothing more.
class MediaStream : public QObject {
  Q_OBJECT
 public:
  ~MediaStream() override = default;

  // Opens a file; false with error() and errorText() set when it cannot be opened at all. A file
  // that opens but does not decode is reported later through failed().
  virtual bool openFile(const QString &path) = 0;
  // Opens a sound held in memory (a sound embedded in a picture's file); suffix names its format
  // (".wav").
  virtual bool openData(const QByteArray &bytes, const QString &suffix) = 0;
  // Opens an audio CD's track (from 1).
  virtual bool openCdTrack(int track) = 0;

  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  // Milliseconds into the medium; taken when the medium can seek (at once, or once it has loaded).
  virtual void seek(std::int64_t ms) = 0;
  // Where the medium is to end, in milliseconds; -1 for its natural end.
  virtual void setEndPosition(std::int64_t ms) = 0;
  // Hundredths of a decibel, clamped to -10000..0.
  virtual void setVolume(int level) = 0;
  virtual int volume() const = 0;
  // Milliseconds; 0 while unknown.
  virtual std::int64_t duration() const = 0;
  virtual std::int64_t position() const = 0;

  MediaError error() const { return m_error; }
  const QString &errorText() const { return m_errorText; }

 signals:
  // Played to its end (or to its end position).
  void finished();
  // Could not be played; the sentence says why.
  void failed(const QString &text);

 protected:
  bool fail(MediaError error, const QString &text) {
    m_error = error;
    m_errorText = text;
    return false;
  }

 private:
  MediaError m_error = MediaError::None;
  QString m_errorText;
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  virtual std::unique_ptr<MediaStream> createStream() = 0;
  // The length of a media file in milliseconds, 0 when it cannot be read. May take a moment: the
  // file is opened and decoded far enough to know.
  virtual std::int64_t probeDuration(const QString &path) = 0;
};

// The back end installed for the program, or the media module's when none was installed (one
// whose every open fails, saying why, when the module cannot be loaded).
MediaBackend &GetMediaBackend();
// Installs a back end (tests); null returns to the program's own. Returns the one replaced.
MediaBackend *SetMediaBackend(MediaBackend *backend);

// Checks that a path names a regular file that can be read: MediaError::None, or the kind with a
// sentence in *text. Every file a play command names is checked so before anything opens it.
MediaError CheckMediaFile(const QString &path, QString *text);

// Volume conversions: a level in hundredths of a decibel to the linear factor of an audio output
// (silence below -10000), and back.
// Inline: the media module (slideshow/media/) uses them too.
inline int ClampMediaVolume(std::int64_t level) {
  return int(std::clamp<std::int64_t>(level, kMediaVolumeSilent, kMediaVolumeFull));
}
inline double MediaVolumeToLinear(int level) {
  if (level <= kMediaVolumeSilent) return 0.0;
  // Decibels to an amplitude factor.
  return std::pow(10.0, ClampMediaVolume(level) / 100.0 / 20.0);
}
