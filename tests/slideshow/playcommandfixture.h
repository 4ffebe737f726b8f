// The fixture of the play-command tests: an album in memory with pictures that carry play
// commands, the fake media back end, hand-stepped fades, a notify object that routes the players'
// messages, the log switched on in a private folder and a recording script host.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "tests/core/fakes.h"
#include "tests/slideshow/playcommandfakes.h"
#include "tests/support/testsupport.h"

namespace playcommand_fakes {

class PlayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedDebug = theApp.settings().nDebug;
    theApp.settings().nDebug = 1;
    album = std::make_unique<CQuirvelDoc>();
    sink = std::make_unique<NotifySink>(album.get());
    Services().scriptHost = &scripts;
  }
  void TearDown() override {
    album.reset();
    sink.reset();
    PlayCommandEnv().screen = nullptr;
    theApp.settings().nDebug = m_savedDebug;
  }

  MyPicture *AddPicture(const QString &playCommand) {
    auto *p = new MyPicture(album.get(), QString(), std::uint32_t(PictureKind::Jpeg));
    p->setFilePath(QStringLiteral("picture%1.jpg").arg(album->nbPicture + 1));
    p->sPlayCmd = playCommand;
    album->AppendPicture(p);
    return p;
  }
  CPlayCommand *Start(MyPicture *picture, bool immediate = false) {
    StartPlayCommand(sink.get(), album.get(), picture, immediate);
    if (!immediate) sink->Pump();
    return GetPlayCommand(album.get(), picture);
  }
  FakeMediaStream *Stream(const QString &file) const { return media.backend.stream(file); }
  // Ends a stream as its medium would and lets the players move on.
  void End(const QString &file) {
    FakeMediaStream *s = Stream(file);
    ASSERT_NE(s, nullptr) << file.toStdString();
    s->end();
    sink->Pump();
  }
  QString Log() const { return QString::fromUtf8(dir.read(QStringLiteral("Quirvel.log"))); }
  // The states of the player's items, in order.
  static QList<int> States(const CPlayCommand *player) {
    QList<int> states;
    if (player)
      for (const CPlayCommandItem *item : player->Items()) states << item->nState;
    return states;
  }

  ScopedFakeMedia media;  // first: outlives every stream
  fakes::ServicesScope services;
  fakes::FakeScriptHost scripts;
  testing_support::TempDir dir;
  fakes::ScopedWorkingDir cwd{dir.path()};
  std::unique_ptr<CQuirvelDoc> album;
  std::unique_ptr<NotifySink> sink;
  FakeScreen screen;

 private:
  int m_savedDebug = 0;
};

}  // namespace playcommand_fakes
