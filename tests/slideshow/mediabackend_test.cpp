// The program's media back end (QMediaPlayer on GStreamer): which files it opens at all, the
// length of a wave file, and short wave sounds, from a file and from memory, played for real to
// their ends, into the silent audio sink that silentsound.cpp sets up.
#include <gtest/gtest.h>

#include <QtCore/QDataStream>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <QtTest/QTest>
#include <cmath>
#include <sys/stat.h>

#include "core/albumdoc.h"
#include "core/app.h"
#include "slideshow/mediabackend.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/media/qtmediabackend.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediamoduleloader.h"
#include "tests/core/fakes.h"
#include "tests/slideshow/playcommandfakes.h"
#include "tests/support/testsupport.h"

namespace {

using playcommand_fakes::NotifySink;
using testing_support::TempDir;

// A mono 16-bit wave file of a tone, `ms` long.
QByteArray toneWave(int ms) {
  const int rate = 8000;
  const int samples = rate * ms / 1000;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << quint32(36 + samples * 2);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(samples * 2);
  for (int i = 0; i < samples; ++i) out << qint16(3000 * std::sin(i * 0.3));
  return data;
}

TEST(QtMediaBackend, OpensRegularFilesOnly) {
  TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("tone.wav"), toneWave(100)));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));
  const QString fifo = dir.file(QStringLiteral("pipe.wav"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QString path;
    MediaError error;
  } cases[] = {
      {dir.file(QStringLiteral("tone.wav")), MediaError::None},
      {dir.file(QStringLiteral("missing.wav")), MediaError::NotFound},
      {dir.file(QStringLiteral("folder.wav")), MediaError::NotAFile},
      {fifo, MediaError::NotAFile},  // and without waiting for a writer
      {QString(), MediaError::NotFound},
  };
  // The back end made here directly, not through the program's media module.
  SetMediaHost(ProgramMediaHost());
  QtMediaBackend backend;
  for (const auto &c : cases) {
    QString text;
    EXPECT_EQ(CheckMediaFile(c.path, &text), c.error) << c.path.toStdString();
    std::unique_ptr<MediaStream> stream = backend.createStream();
    EXPECT_EQ(stream->openFile(c.path), c.error == MediaError::None) << c.path.toStdString();
    EXPECT_EQ(stream->error(), c.error);
    if (c.error != MediaError::None) {
      EXPECT_TRUE(stream->errorText().contains(c.path)) << stream->errorText().toStdString();
    }
  }
  EXPECT_EQ(backend.probeDuration(fifo), 0);
  EXPECT_EQ(backend.probeDuration(dir.file(QStringLiteral("missing.wav"))), 0);
}

// Waits until the media stack has read a wave file: the first media player of a process starts the
// stack, which on a fresh machine first builds its plug-in registry, for as long as that takes
// (the bound only ends a hang). True when the file loaded.
bool MediaStackReads(const QString &wave) {
  QMediaPlayer player;
  QAudioOutput output;
  output.setVolume(0);
  player.setAudioOutput(&output);
  player.setSource(QUrl::fromLocalFile(wave));
  const bool answered = QTest::qWaitFor([&] {
    const QMediaPlayer::MediaStatus status = player.mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia ||
           player.error() != QMediaPlayer::NoError;
  }, 110000);
  return answered && player.mediaStatus() == QMediaPlayer::LoadedMedia;
}

TEST(QtMediaBackend, AWaveFilePlaysToItsEndMessage) {
  TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("tone.wav"), toneWave(300)));
  ASSERT_TRUE(MediaStackReads(dir.file(QStringLiteral("tone.wav"))));
  // The program's own path: the media module loaded from beside the program, with nothing
  // installed in its place.
  MediaBackend *previous = SetMediaBackend(nullptr);
  QString why;
  ASSERT_NE(TheMediaModule(&why), nullptr) << why.toStdString();
  MediaBackend &backend = GetMediaBackend();
  EXPECT_EQ(&backend, &TheMediaModule()->Backend());
  const int savedDebug = theApp.settings().nDebug;
  fakes::ScopedWorkingDir cwd(dir.path());
  theApp.settings().nDebug = 1;

  EXPECT_NEAR(double(backend.probeDuration(dir.file(QStringLiteral("tone.wav")))), 300.0, 50.0);

  {
    CQuirvelDoc album;
    album.SetPathName(dir.file(QStringLiteral("show.alb")), false);
    album.sPlayCmd = QStringLiteral("wav|tone.wav|-|from 100\nmedia|tone.wav|-|v=-6");  // beside the album
    NotifySink sink(&album);
    EXPECT_EQ(StartPlayCommand(&sink, &album, nullptr, true), 0);
    ASSERT_NE(GetPlayCommand(&album, nullptr), nullptr);
    // Both items play through and end; the player then goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return GetPlayCommand(&album, nullptr) == nullptr; }, 20000))
        << QString::fromUtf8(dir.read(QStringLiteral("Quirvel.log"))).toStdString();
    EXPECT_EQ(sink.Count(msg::MM_MCINOTIFY), 2);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Quirvel.log"))))
        << QString::fromUtf8(dir.read(QStringLiteral("Quirvel.log"))).toStdString();
  }
  // A sound held in memory (a picture's embedded sound) plays from memory to its end.
  {
    std::unique_ptr<MediaStream> stream = backend.createStream();
    ASSERT_TRUE(stream->openData(toneWave(200), QStringLiteral(".wav")));
    bool ended = false;
    QString failure;
    QObject::connect(stream.get(), &MediaStream::finished, [&] { ended = true; });
    QObject::connect(stream.get(), &MediaStream::failed, [&](const QString &text) { failure = text; });
    stream->play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended || !failure.isEmpty(); }, 20000));
    EXPECT_TRUE(ended) << failure.toStdString();
  }
  theApp.settings().nDebug = savedDebug;
  SetMediaBackend(previous);
}

}  // namespace
