// Stand-ins for what play commands play through: a media back end whose streams the test ends,
// fails and positions by hand, fade steps the test takes one at a time, a full-screen window, and
// a notify object that hands the players' messages back to them as the program's windows do.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "platform/appevents.h"
#include "slideshow/mediabackend.h"
#include "slideshow/playcommand.h"

class CQuirvelDoc;

namespace playcommand_fakes {

class FakeMediaBackend;

class FakeMediaStream : public MediaStream {
 public:
  enum Phase { Closed, Opened, Playing, Paused, Stopped };
  explicit FakeMediaStream(FakeMediaBackend *backend);
  ~FakeMediaStream() override;

  bool openFile(const QString &path) override;
  bool openData(const QByteArray &bytes, const QString &suffix) override;
  bool openCdTrack(int track) override;
  void play() override { phase = Playing; }
  void pause() override { phase = Paused; }
  void resume() override { phase = Playing; }
  void stop() override { phase = Stopped; }
  void seek(std::int64_t ms) override { seekTo = ms; }
  void setEndPosition(std::int64_t ms) override { endAt = ms; }
  void setVolume(int level) override;
  int volume() const override { return level; }
  std::int64_t duration() const override;
  std::int64_t position() const override { return at; }

  // What the test does to it.
  void end() { emit finished(); }
  void breakDown(const QString &text = QStringLiteral("Cannot decode.")) { emit failed(text); }

  FakeMediaBackend *backend;
  Phase phase = Closed;
  QString source;  // the path, "cd:<track>" or "memory:<bytes>"
  QByteArray data;
  std::int64_t seekTo = -1, endAt = -1, at = 0;
  int level = kMediaVolumeFull;
  QList<int> levels;  // every volume set, in order
};

class FakeMediaBackend : public MediaBackend {
 public:
  std::unique_ptr<MediaStream> createStream() override { return std::make_unique<FakeMediaStream>(this); }
  std::int64_t probeDuration(const QString &path) override {
    probes << path;
    return durations.value(path, 0);
  }

  // The live stream playing that source (or the last one opened on it), or null.
  FakeMediaStream *stream(const QString &source) const;
  FakeMediaStream *last() const { return streams.isEmpty() ? nullptr : streams.last(); }

  QList<FakeMediaStream *> streams;  // alive, in order of creation
  QHash<QString, std::int64_t> durations;
  QHash<QString, MediaError> openErrors;  // sources that do not open
  int busyOpens = 0;                      // the next opens answer that the output is busy
  bool cdDrive = false;
  QStringList probes;
};

// Installs the fake back end and hand-stepped fades for the length of a scope.
class ScopedFakeMedia {
 public:
  ScopedFakeMedia();
  ~ScopedFakeMedia();
  FakeMediaBackend backend;

 private:
  MediaBackend *m_previous;
  PlayCommandEnvironment m_saved;
};

class ManualFadeTicker : public FadeTicker {
 public:
  ManualFadeTicker();
  ~ManualFadeTicker() override;
  void start(int intervalMs, std::function<void()> tick) override;
  void stop() override { active = false; }
  bool isActive() const override { return active; }
  // One 50 ms step of every running fade.
  static void StepAll();
  static int Running();

  bool active = false;
  int interval = 0;
  std::function<void()> tick;
};

class FakeScreen : public PlayCommandScreen {
 public:
  MyPicture *ShownPicture() const override { return shown; }
  bool CursorHidden() const override { return hidden; }
  MyPicture *shown = nullptr;
  bool hidden = true;
};

// The notify object: records every message and, while routing, hands it to the players the way
// the full-screen window does.
class NotifySink : public QObject {
 public:
  explicit NotifySink(CQuirvelDoc *album) : m_album(album) {}
  struct Message {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  bool event(QEvent *e) override;
  // Delivers what is posted, and what that posts in turn, until the queue is empty.
  void Pump();
  int Count(std::uint32_t message) const;

  QList<Message> received;
  bool route = true;
  std::function<int(const CPlayCommand &)> startOffset;

 private:
  CQuirvelDoc *m_album;
};

}  // namespace playcommand_fakes
