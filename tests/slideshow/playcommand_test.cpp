// The player against the fake media back end: the deferred and the immediate start, items one
// after the other, repeat, the letters W, C, I and S, sync waits, pausing and resuming the album's
// music, start offsets, items that cannot play, busy outputs, late end messages, and scripts.
#include "core/scriptpermission.h"
#include "tests/slideshow/playcommandfixture.h"

namespace playcommand_fakes {
namespace {

using S = QList<int>;
// Short names let a whole sequence be read at a glance: S{E, P, R} is a first item that has ended,
// a second that plays and a third not yet started.
constexpr int R = PlayItemState::Ready, P = PlayItemState::Playing, Z = PlayItemState::Paused,
              E = PlayItemState::Ended;

// One item of each kind, wave, MIDI and medium, followed from the posted start to the player's
// removal. The notifications collected by the sink are compared at the end.
TEST_F(PlayCommandTest, ItemsPlayOneAfterTheOtherAndThePlayerGoesAtTheEnd) {
  MyPicture *picture = AddPicture(QStringLiteral("wav|a.wav\nmid|b.mid\nmedia|c.mp3"));
  EXPECT_EQ(StartPlayCommand(sink.get(), album.get(), picture, false), 0);
  CPlayCommand *player = GetPlayCommand(album.get(), picture);
  ASSERT_NE(player, nullptr);
  // Deferred: nothing plays and the player is busy until the notify object takes the message.
  EXPECT_TRUE(player->IsBusy());
  // The items exist already, all ready, so the sequence can be looked at before anything has been
  // opened.
  EXPECT_EQ(States(player), (S{R, R, R}));
  sink->Pump();
  EXPECT_EQ(sink->Count(msg::WM_STARTPLAYCMD), 1);
  EXPECT_FALSE(player->IsBusy());
  EXPECT_EQ(States(player), (S{P, R, R}));
  // The number in the alias is the item's notification number: 101 for the first item of this
  // picture and 103 for the third, checked below.
  EXPECT_EQ(player->Items()[0]->sAlias, QStringLiteral("myMci_101"));
  EXPECT_EQ(Stream(QStringLiteral("a.wav"))->phase, FakeMediaStream::Playing);

  End(QStringLiteral("a.wav"));
  EXPECT_EQ(States(player), (S{E, P, R}));
  // An ended item gives up its alias with its stream.
  EXPECT_EQ(player->Items()[0]->sAlias, QString());
  EXPECT_EQ(Stream(QStringLiteral("a.wav")), nullptr);  // released with the stop
  End(QStringLiteral("b.mid"));
  EXPECT_EQ(States(player), (S{E, E, P}));
  EXPECT_EQ(player->Items()[2]->sAlias, QStringLiteral("DX"));
  EXPECT_EQ(player->Items()[2]->nNotifyId, 103);
  End(QStringLiteral("c.mp3"));
  // The end of the last item removes the player and clears the picture's pointer to it; the local
  // variable must not be used from here on.
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);
  EXPECT_EQ(picture->pPlayCommand, nullptr);
  EXPECT_TRUE(media.backend.streams.isEmpty());

  // Wave and MIDI ends are successful notifications; a medium's end is an event to collect.
  QList<std::uintptr_t> codes;
  // The sink also received the start message, so only the notifications are picked out.
  for (const NotifySink::Message &m : sink->received)
    if (m.message == msg::MM_MCINOTIFY) codes << m.wParam;
  EXPECT_EQ(codes, (QList<std::uintptr_t>{1, 1, 0}));
}

// The play command begins with an empty line. It makes no item, but it is counted, so the only
// item is the first in the list and yet has number 2. For the album that number is used as it is,
// without the hundred a picture's items have.
TEST_F(PlayCommandTest, TheAlbumsItemsNumberFromOneAndOtherCodesEndNothing) {
  album->sPlayCmd = QStringLiteral("\nmedia|music.mp3");
  CPlayCommand *player = Start(nullptr);
  ASSERT_NE(player, nullptr);
  CPlayCommandItem *item = player->Items()[0];
  EXPECT_EQ(item->nItemNumber, 2);
  // Superseded, aborted and failed notifications are ignored, and so is a media notification
  // without an event waiting.
  for (std::uintptr_t code : {PlayNotify::Superseded, PlayNotify::Aborted, PlayNotify::Failure, PlayNotify::MediaEvent})
    OnPlayCommandNotify(album.get(), code, 2);
  // Four codes arrived for the right item, and it must still be playing: only the successful code
  // ends it by itself.
  EXPECT_EQ(item->nState, P);
  // A successful notification with the item's number ends it, as a control step's own would.
  OnPlayCommandNotify(album.get(), PlayNotify::Successful, 2);
  // It was the only item, so its end takes the player away as well.
  EXPECT_EQ(GetPlayCommand(album.get(), nullptr), nullptr);
}

// Repeat is decided when the last item ends. The first time round all items are made ready and the
// first starts again; the second time the flag set in between lets the player go.
TEST_F(PlayCommandTest, RepeatRunsAgainUntilTheSlideshowHasWaited) {
  MyPicture *picture = AddPicture(QStringLiteral("*RW\nwav|a.wav\nwav|b.wav"));
  CPlayCommand *player = Start(picture);
  End(QStringLiteral("a.wav"));
  End(QStringLiteral("b.wav"));
  EXPECT_EQ(States(player), (S{P, R}));  // again from the first
  End(QStringLiteral("a.wav"));
  // Set in the middle of the second run: what is playing is not cut off, and b.wav still gets its
  // turn.
  player->SetNoRepeat(true);  // the slideshow waited for it (W)
  End(QStringLiteral("b.wav"));
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);
}

// Neither file opens, so each pass would end at once and begin the next. One pass gives at most
// two end messages, one for each item; more would mean that the sequence had been repeated.
TEST_F(PlayCommandTest, ARepeatedSequenceThatCannotPlayEndsInsteadOfLoopingForEver) {
  media.backend.openErrors.insert(QStringLiteral("gone.wav"), MediaError::NotFound);
  media.backend.openErrors.insert(QStringLiteral("gone.mp3"), MediaError::NotFound);
  MyPicture *picture = AddPicture(QStringLiteral("*R\nwav|gone.wav\nmedia|gone.mp3"));
  Start(picture);
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);
  EXPECT_LE(sink->Count(msg::MM_MCINOTIFY), 2);
}

TEST_F(PlayCommandTest, ImmediateStartsAtOnceWithoutAMessage) {
  const struct {
    QString text;
    bool immediate;
  } cases[] = {{QStringLiteral("*I\nwav|a.wav"), false}, {QStringLiteral("wav|a.wav|-"), true}};
  for (const auto &c : cases) {
    MyPicture *picture = AddPicture(c.text);
    EXPECT_EQ(StartPlayCommand(sink.get(), album.get(), picture, c.immediate), 0);
    CPlayCommand *player = GetPlayCommand(album.get(), picture);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsBusy());
    EXPECT_TRUE(player->IsPlaying());
    sink->Pump();
    // Even after the pump no start message has come: an immediate start does not go through the
    // notify object at all.
    EXPECT_EQ(sink->Count(msg::WM_STARTPLAYCMD), 0);
  }
}

// A player is replaced and not reused. The guarded pointers turn null when a player is deleted,
// which shows that a stop and a new start both delete the old one at once.
TEST_F(PlayCommandTest, StartingAgainReplacesThePlayerAndAPendingStartGoesWithIt) {
  MyPicture *picture = AddPicture(QStringLiteral("wav|a.wav\nwav|b.wav"));
  StartPlayCommand(sink.get(), album.get(), picture, false);
  QPointer<CPlayCommand> first = GetPlayCommand(album.get(), picture);
  StopPlayCommand(album.get(), picture);
  EXPECT_TRUE(first.isNull());
  sink->Pump();  // the start message of the stopped player finds nothing to start
  EXPECT_TRUE(media.backend.streams.isEmpty());

  Start(picture);
  QPointer<CPlayCommand> second = GetPlayCommand(album.get(), picture);
  ASSERT_FALSE(second.isNull());
  StartPlayCommand(sink.get(), album.get(), picture, true);
  EXPECT_TRUE(second.isNull());
  // The new player's stream alone: the old one's was released before or with the replacement.
  EXPECT_EQ(media.backend.streams.size(), 1);
  // An empty play command starts nothing and leaves a running player alone.
  picture->sPlayCmd.clear();
  // Returns 0 like a successful start, so the result alone does not tell whether something plays.
  EXPECT_EQ(StartPlayCommand(sink.get(), album.get(), picture, true), 0);
  EXPECT_NE(GetPlayCommand(album.get(), picture), nullptr);
}

TEST_F(PlayCommandTest, LettersContinueAndWaitAreTheFullScreenWindowsToRead) {
  // Built directly from a text, without a picture and without being started: the letters are read
  // when the player is made.
  CPlayCommand player(sink.get(), album.get(), QStringLiteral("*CW\nwav|a.wav"), 0, nullptr);
  EXPECT_TRUE(player.HasContinueOption());
  EXPECT_TRUE(player.HasOption(QLatin1Char('W')));
  EXPECT_FALSE(player.HasOption(QLatin1Char('c')));  // letters keep their case
  EXPECT_FALSE(player.NoRepeat());
}

// The same players are started twice, without and with a full-screen window. Only the second time
// may the letter S stop the album's music and the other picture.
TEST_F(PlayCommandTest, SilenceStopsTheOtherPlayersOnceInTheFullScreenWindow) {
  album->sPlayCmd = QStringLiteral("wav|music.wav");
  MyPicture *one = AddPicture(QStringLiteral("wav|one.wav"));
  MyPicture *two = AddPicture(QStringLiteral("*S\nwav|two.wav\nwav|three.wav"));
  MyPicture *shown = AddPicture(QStringLiteral("wav|shown.wav"));

  // Without a full-screen window the letter does nothing.
  Start(nullptr);
  Start(one);
  Start(shown);
  CPlayCommand *silencer = Start(two);
  // The letter is still there: it was not used up without a window to act for.
  EXPECT_EQ(silencer->Options(), QStringLiteral("S"));
  EXPECT_EQ(media.backend.streams.size(), 4);
  // Stopped so that it can be started afresh, now with the window in place; the other three go on
  // playing.
  StopPlayCommand(album.get(), two);

  screen.shown = shown;
  PlayCommandEnv().screen = &screen;
  silencer = Start(two);
  // The letter is replaced by a dash once it has acted. That is what keeps the second item,
  // three.wav, from silencing the others again.
  EXPECT_EQ(silencer->Options(), QStringLiteral("-"));
  EXPECT_EQ(GetPlayCommand(album.get(), nullptr), nullptr);
  EXPECT_EQ(GetPlayCommand(album.get(), one), nullptr);
  EXPECT_NE(GetPlayCommand(album.get(), shown), nullptr);  // the shown picture's goes on
  EXPECT_TRUE(silencer->IsPlaying());

  // Once: the next item leaves a player started meanwhile alone.
  Start(one);
  End(QStringLiteral("two.wav"));
  EXPECT_EQ(Stream(QStringLiteral("three.wav"))->phase, FakeMediaStream::Playing);
  EXPECT_NE(GetPlayCommand(album.get(), one), nullptr);
}

TEST_F(PlayCommandTest, StopAllSoundsStopsEveryPictureButTheShownOneThenTheAlbum) {
  album->sPlayCmd = QStringLiteral("wav|music.wav");
  MyPicture *one = AddPicture(QStringLiteral("wav|one.wav"));
  MyPicture *shown = AddPicture(QStringLiteral("wav|shown.wav"));
  Start(nullptr);
  Start(one);
  Start(shown);
  // With false as the last argument the given picture is spared, but the album's own music is not.
  StopAllSounds(album.get(), shown, false);
  EXPECT_EQ(GetPlayCommand(album.get(), nullptr), nullptr);
  EXPECT_EQ(GetPlayCommand(album.get(), one), nullptr);
  EXPECT_NE(GetPlayCommand(album.get(), shown), nullptr);
  // With true the picture is still named but stopped all the same.
  StopAllSounds(album.get(), shown, true);
  EXPECT_EQ(GetPlayCommand(album.get(), shown), nullptr);
  EXPECT_TRUE(media.backend.streams.isEmpty());
}

// The sync item counts the players it waits for, and each of those keeps the sync item's running
// number to report to when it goes. The count here runs 2, still 2 after talk.wav, 1 after
// more.wav, and 0 when the song is stopped.
TEST_F(PlayCommandTest, SyncWaitsForTheOtherPicturesPlayersThenGoesOn) {
  MyPicture *talk = AddPicture(QStringLiteral("wav|talk.wav\nwav|more.wav"));
  MyPicture *song = AddPicture(QStringLiteral("wav|song.wav"));
  MyPicture *waiter = AddPicture(QStringLiteral("sync\nwav|after.wav"));
  CPlayCommand *talking = Start(talk);
  CPlayCommand *singing = Start(song);
  CPlayCommand *waiting = Start(waiter);
  CPlayCommandItem *sync = waiting->Items()[0];
  EXPECT_EQ(sync->sAlias, QStringLiteral("SY"));
  EXPECT_EQ(sync->nWaits, 2);
  // Both players know the same waiter, so either may end first.
  EXPECT_EQ(talking->SyncWaiters(), QList<int>{sync->nRunningNumber});
  EXPECT_EQ(singing->SyncWaiters(), QList<int>{sync->nRunningNumber});

  // It waits for the players, not their items: the next item of one changes nothing.
  End(QStringLiteral("talk.wav"));
  EXPECT_EQ(sync->nWaits, 2);
  End(QStringLiteral("more.wav"));
  EXPECT_EQ(sync->nWaits, 1);
  EXPECT_EQ(States(waiting), (S{P, R}));
  StopPlayCommand(album.get(), song);  // a stop releases the waiters too
  // The sync item's own end comes as a message, so the next item starts only when the messages are
  // delivered.
  sink->Pump();
  EXPECT_EQ(States(waiting), (S{E, P}));
  EXPECT_EQ(Stream(QStringLiteral("after.wav"))->phase, FakeMediaStream::Playing);
}

TEST_F(PlayCommandTest, SyncWithNothingToWaitForEndsAtOnce) {
  album->sPlayCmd = QStringLiteral("wav|music.wav");  // the album's own player is not waited for
  Start(nullptr);
  MyPicture *waiter = AddPicture(QStringLiteral("sync\nwav|after.wav"));
  CPlayCommand *waiting = Start(waiter);
  // With no other picture playing there is nothing to count, and the item is over within the
  // start.
  EXPECT_EQ(States(waiting), (S{E, P}));
}

// A control step acts on the album's player from a picture's sequence and ends at once: P pauses
// the music, talk.wav plays, and R resumes the music when the talk is over.
TEST_F(PlayCommandTest, ControlStepsPauseAndResumeTheAlbumsMusic) {
  album->SetPathName(dir.file(QStringLiteral("show.alb")), false);  // "P" and "R" are no paths
  album->sPlayCmd = QStringLiteral("wav|music.wav\nwav|coda.wav");
  MyPicture *picture = AddPicture(QStringLiteral("nop|P\nwav|talk.wav\nnop|R"));
  CPlayCommand *music = Start(nullptr);
  // With the album's path set, the file names are resolved against its folder, so the streams have
  // to be looked up by their full paths.
  const QString musicFile = dir.file(QStringLiteral("music.wav"));
  CPlayCommand *talk = Start(picture);
  // The pause has already happened when Start returns: the step ran first and the talk is the item
  // playing.
  EXPECT_EQ(States(music), (S{Z, R}));
  EXPECT_EQ(Stream(musicFile)->phase, FakeMediaStream::Paused);
  EXPECT_EQ(States(talk), (S{E, P, R}));

  // The music's end while it is paused waits for its resume.
  Stream(musicFile)->end();
  sink->Pump();
  EXPECT_EQ(States(music), (S{Z, R}));
  End(dir.file(QStringLiteral("talk.wav")));
  // R was the last item, so the talk's player is gone as soon as it has run.
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);
  EXPECT_EQ(States(music), (S{E, P}));  // resumed, its end came, the coda plays
}

TEST_F(PlayCommandTest, PausingKeepsThePlaceAndPlayNextResumes) {
  MyPicture *picture = AddPicture(QStringLiteral("media|a.mp3\nwav|b.wav"));
  CPlayCommand *player = Start(picture);
  PausePlayCommand(album.get(), picture);
  EXPECT_EQ(States(player), (S{Z, R}));
  EXPECT_EQ(Stream(QStringLiteral("a.mp3"))->phase, FakeMediaStream::Paused);
  EXPECT_FALSE(player->IsPlaying());
  // With a paused item at the front, this continues that item and does not step to b.wav.
  player->PlayNext();
  EXPECT_EQ(States(player), (S{P, R}));
  EXPECT_EQ(Stream(QStringLiteral("a.mp3"))->phase, FakeMediaStream::Playing);
}

TEST_F(PlayCommandTest, StartOffsetsSkipAndSeekIntoTheSequence) {
  media.backend.durations.insert(QStringLiteral("a.mp3"), 4000);
  media.backend.durations.insert(QStringLiteral("b.mp3"), 9000);
  const struct {
    const char *name;
    QString text;
    int offset;
    QList<int> states;
    int playing;          // the item playing, -1 none
    std::int64_t seekTo;  // where its medium starts
  } cases[] = {
      {"the first is skipped, the second starts 6000 in", QStringLiteral("media|a.mp3\nmedia|b.mp3"), 10000, {E, P}, 1,
       6000},
      {"half a second is added", QStringLiteral("media|b.mp3"), 7000, {P}, 0, 7500},
      {"an item without a length starts from its beginning", QStringLiteral("media|a.mp3\nwav|w.wav\nmedia|b.mp3"),
       5000, {E, P, R}, 1, -1},
      {"past the end nothing starts", QStringLiteral("media|a.mp3\nmedia|b.mp3"), 20000, {E, E}, -1, -1},
      {"past the end a repeat starts from the beginning", QStringLiteral("*R\nmedia|a.mp3"), 20000, {P}, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    album->sPlayCmd = c.text;
    // The player asks its notify object for the offset while it starts, so the function has to be
    // set before Start.
    sink->startOffset = [&c](const CPlayCommand &) { return c.offset; };
    CPlayCommand *player = Start(nullptr);
    // Also in the case past the end: a player whose items were all skipped stays there with
    // nothing playing.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->StartOffset(), 0);  // for one start only
    EXPECT_EQ(States(player), c.states);
    if (c.playing >= 0) {
      FakeMediaStream *s = media.backend.last();
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->seekTo, c.seekTo);
    }
    // The album has one player at a time, and the next case needs a start of its own.
    StopPlayCommand(album.get(), nullptr);
  }
}

// 1000 plus the added 500 gives 1500 in the first run. The offset is spent with that start, so the
// repeat does not seek and plays the whole medium.
TEST_F(PlayCommandTest, ARepeatAfterAnOffsetStartsTheMediumFromItsBeginning) {
  media.backend.durations.insert(QStringLiteral("a.mp3"), 4000);
  album->sPlayCmd = QStringLiteral("*R\nmedia|a.mp3");
  sink->startOffset = [](const CPlayCommand &) { return 1000; };
  Start(nullptr);
  EXPECT_EQ(Stream(QStringLiteral("a.mp3"))->seekTo, 1500);
  End(QStringLiteral("a.mp3"));
  EXPECT_EQ(Stream(QStringLiteral("a.mp3"))->seekTo, -1);
}

TEST_F(PlayCommandTest, WhatCannotPlayIsLoggedAndTheNextItemStarts) {
  media.backend.openErrors.insert(QStringLiteral("gone.wav"), MediaError::NotFound);
  media.backend.openErrors.insert(QStringLiteral("gone.mp3"), MediaError::NotFound);
  // A missing wave or MIDI file gives the file-not-found code, a missing medium the general media
  // code. An unknown type and a picture without a sound are logged too, but return 0 since no
  // device was asked to play.
  const struct {
    const char *line;
    int result;     // what the start returns
    const char *log;  // a part of the logged line
  } cases[] = {
      {"wav|gone.wav", PlayError::FileNotFound, "[MCI]\topen waveaudio!\"gone.wav\" alias myMci_101 - "},
      {"mid|gone.wav", PlayError::FileNotFound, "[MCI]\topen sequencer!\"gone.wav\" alias myMci_101 - "},
      {"media|gone.mp3", PlayError::Media, "[MCI]\tRenderFile fails: "},
      {"cda|-|-|from 3", PlayError::HardwareMissing, "[MCI]\topen cdaudio alias myMci_101 - This computer has no CD drive."},
      {"xyz|a.wav", 0, "[MCI]\tPlay command starts witn an unknown 'xyz' type"},
      {"fpxr", 0, "[MCI]\tThe picture has no embedded sound"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    MyPicture *picture = AddPicture(QString::fromUtf8(c.line) + QStringLiteral("\nwav|next.wav"));
    // The result is the first item's error even though the sequence goes on: a code other than 0
    // does not mean that the player is gone.
    EXPECT_EQ(StartPlayCommand(sink.get(), album.get(), picture, true), c.result);
    // The end of the item that failed is delivered here, and that starts the next one.
    sink->Pump();
    EXPECT_TRUE(Log().contains(QString::fromUtf8(c.log))) << Log().toStdString();
    EXPECT_EQ(States(GetPlayCommand(album.get(), picture)), (S{E, P}));
    StopPlayCommand(album.get(), picture);
    // The next case's picture is then the only one again, and the log lines that name myMci_101
    // hold for it too.
    album->DeleteAllPictures();
  }
}

// Here opening succeeded and the failure comes in the middle of playing. It must move the sequence
// on like an end, for a medium as for a wave file, with or without a text for the reason.
TEST_F(PlayCommandTest, AMediumThatFailsWhilePlayingIsLoggedAndTheNextItemStarts) {
  MyPicture *picture = AddPicture(QStringLiteral("media|bad.mp3\nwav|b.wav\nwav|c.wav"));
  CPlayCommand *player = Start(picture);
  Stream(QStringLiteral("bad.mp3"))->breakDown(QStringLiteral("No decoder."));
  sink->Pump();
  EXPECT_TRUE(Log().contains(QStringLiteral("[MCI]\tCannot play 'bad.mp3': No decoder.")));
  EXPECT_EQ(States(player), (S{E, P, R}));
  Stream(QStringLiteral("b.wav"))->breakDown();
  sink->Pump();
  EXPECT_EQ(States(player), (S{E, E, P}));
}

TEST_F(PlayCommandTest, PlayFlagsOfSoundsMapToPositions) {
  MyPicture *picture = AddPicture(QStringLiteral("wav|a.wav|-|from 1500 to 4000 wait"));
  Start(picture);
  FakeMediaStream *s = Stream(QStringLiteral("a.wav"));
  EXPECT_EQ(s->seekTo, 1500);
  // Both values are positions from the beginning of the sound, so 2500 of it plays, not 4000.
  EXPECT_EQ(s->endAt, 4000);
  // An option that is not supported is logged and dropped; the others of the same line still
  // count.
  EXPECT_TRUE(Log().contains(QStringLiteral("Play option 'wait' of 'a.wav' is not supported: ignored")));
}

TEST_F(PlayCommandTest, ACdTrackPlaysWhenThereIsADrive) {
  media.backend.cdDrive = true;
  MyPicture *picture = AddPicture(QStringLiteral("cda|-|-|from 03:00:10:00"));
  Start(picture);
  // Of the four fields of the position the first, 03, names the track, and the source is that
  // track.
  EXPECT_EQ(media.backend.last()->source, QStringLiteral("cd:3"));
}

TEST_F(PlayCommandTest, TheEmbeddedSoundPlaysFromMemoryAndReportsItsEnd) {
  MyPicture *picture = AddPicture(QStringLiteral("fpxr\nwav|after.wav"));
  auto *bytes = static_cast<char *>(std::malloc(4));
  std::memcpy(bytes, "RIFF", 4);
  auto *block = new PicDataBlock(PicDataBlock::Sound, bytes);
  // The four bytes have no terminator, so the length must be given; the player has to hand on
  // exactly these four.
  block->nSize = 4;
  picture->addPicData(block);
  CPlayCommand *player = Start(picture);
  EXPECT_EQ(player->Items()[0]->sAlias, QStringLiteral("EM"));
  EXPECT_EQ(media.backend.last()->data, QByteArray("RIFF"));
  // Sound from memory has no file name; the fake back end lists it by its size.
  End(QStringLiteral("memory:4"));
  EXPECT_EQ(States(player), (S{E, P}));
}

// The fake refuses the next open as busy. The player then stops the sound of another picture and
// tries once more; with nothing left to stop, the item ends with the error.
TEST_F(PlayCommandTest, ABusyOutputIsFreedFromAnotherPictureOnce) {
  MyPicture *first = AddPicture(QStringLiteral("wav|one.wav"));
  MyPicture *second = AddPicture(QStringLiteral("wav|two.wav"));
  MyPicture *third = AddPicture(QStringLiteral("mid|three.mid\nwav|next.wav"));
  Start(first);
  media.backend.busyOpens = 1;
  Start(second);
  EXPECT_EQ(GetPlayCommand(album.get(), first), nullptr);  // its sound made room
  EXPECT_EQ(Stream(QStringLiteral("two.wav"))->phase, FakeMediaStream::Playing);

  StopPlayCommand(album.get(), second);
  media.backend.busyOpens = 1;  // nothing to free: the item ends
  // The single refusal is used up by three.mid, so next.wav opens normally after the pump.
  EXPECT_EQ(StartPlayCommand(sink.get(), album.get(), third, true), PlayError::SequencerPortInUse);
  sink->Pump();
  EXPECT_EQ(States(GetPlayCommand(album.get(), third)), (S{E, P}));
}

// The old item's end is still in the queue when the picture gets a new play command and a new
// player, whose first item has the same number, 101. The number alone would let the old message
// end the new item.
TEST_F(PlayCommandTest, ALateEndOfAStoppedItemEndsNothingThatTookItsNumber) {
  MyPicture *picture = AddPicture(QStringLiteral("nop|_"));
  StartPlayCommand(sink.get(), album.get(), picture, true);  // its end is posted, not yet delivered
  picture->sPlayCmd = QStringLiteral("media|new.mp3");
  StartPlayCommand(sink.get(), album.get(), picture, true);
  CPlayCommand *player = GetPlayCommand(album.get(), picture);
  ASSERT_EQ(player->Items()[0]->nNotifyId, 101);
  sink->Pump();
  EXPECT_EQ(States(player), (S{P}));
}

// The album gets a path because the permission for scripts is kept by path. The script file holds
// the single letter x, so a test can tell the file's content from its name.
class PlayCommandScripts : public PlayCommandTest {
 protected:
  void SetUp() override {
    PlayCommandTest::SetUp();
    album->SetPathName(dir.file(QStringLiteral("show.alb")), false);
    ASSERT_TRUE(dir.write(QStringLiteral("run.vbs"), "x"));
  }
  // Takes the questions to the user: a test puts the answers in beforehand and counts what was
  // shown.
  testing_support::MessageRecorder questions;
};

// Three starts of the same picture: refused, refused again without a question, and allowed once
// the kept answer has been taken back.
TEST_F(PlayCommandScripts, RefusedUntilTheUserAllowsScriptsForTheAlbum) {
  MyPicture *picture = AddPicture(QStringLiteral("script|run.vbs\nwav|after.wav"));
  questions.answers = {mb::IDNO};
  CPlayCommand *player = Start(picture);
  EXPECT_EQ(questions.shown.size(), 1);
  EXPECT_TRUE(scripts.runs.isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("Scripts of this album are not allowed")));
  EXPECT_EQ(States(player), (S{E, P}));  // the show goes on

  Start(picture);  // asked once: the answer is kept
  EXPECT_EQ(questions.shown.size(), 1);
  EXPECT_TRUE(scripts.runs.isEmpty());

  // Only forgetting the kept answer brings the question up again; a new start does not.
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
  questions.answers = {mb::IDYES};
  player = Start(picture);
  ASSERT_EQ(scripts.runs.size(), 1);
  // The file's code, read once: what the permission was checked for is what runs.
  EXPECT_EQ(scripts.runs[0].script, QStringLiteral("x"));
  EXPECT_EQ(scripts.runs[0].language, 2);
  EXPECT_FALSE(scripts.runs[0].show);
  EXPECT_FALSE(scripts.runs[0].post);  // sent: the script has run when the item ends
  EXPECT_FALSE(scripts.runs[0].editOnly);
  EXPECT_EQ(States(player), (S{E, P}));
  // The permission is kept by path and not in the album object, so it is set back for the tests
  // that follow.
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
}

// The first line has the code in itself, to be shown, in language 2. The second names a file and
// language 1 but runs as 2, so the file's kind wins over the number given. The third names a
// missing file: it is logged, nothing runs, and the sequence goes on.
TEST_F(PlayCommandScripts, LanguagesTextShowAndMissingFiles) {
  MyPicture *picture = AddPicture(QStringLiteral("script|MsgBox 1|V|2\nscript|run.vbs|-|1\nscript|gone.vbs\nwav|after.wav"));
  // Allowed before the start, which is why no question may turn up below.
  ASSERT_TRUE(AllowAlbumScripts(album.get()));
  CPlayCommand *player = Start(picture);
  ASSERT_EQ(scripts.runs.size(), 2);
  EXPECT_EQ(scripts.runs[0].script, QStringLiteral("MsgBox 1"));
  EXPECT_EQ(scripts.runs[0].language, 2);
  EXPECT_TRUE(scripts.runs[0].show);
  EXPECT_EQ(scripts.runs[1].script, QStringLiteral("x"));
  EXPECT_EQ(scripts.runs[1].language, 2);
  EXPECT_TRUE(questions.shown.isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("gone.vbs' does not exist")));
  EXPECT_EQ(States(player), (S{E, E, E, P}));
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
}

TEST_F(PlayCommandScripts, PicturesPastedWithScriptsOfTheirOwnAskAgain) {
  // Allowed with the album's scripts of then; a picture pasted from another album brings a play
  // command whose script the answer does not cover.
  MyPicture *own = AddPicture(QStringLiteral("script|run.vbs"));
  ASSERT_TRUE(AllowAlbumScripts(album.get()));
  Start(own);
  EXPECT_EQ(scripts.runs.size(), 1);
  EXPECT_TRUE(questions.shown.isEmpty());
  // A picture outside the album's list, used to read a play command from XML as pasting does; its
  // text is then given to a picture added to the album.
  MyPicture pasted(album.get(), QString(), PictureKind::Jpeg);
  ASSERT_TRUE(pasted.xmlDecode(
      QByteArray("<Picture><File><Name>p.jpg</Name></File><Status>2</Status><w>1</w><h>1</h><bpp>24</bpp>"
                 "<DisplayMode>0</DisplayMode><Transition>0</Transition><RcCrop>0,0,0,0</RcCrop>"
                 "<PlayCmd><Cmd><CmdText>script|CreateObject(\"WScript.Shell\").Run \"sh\"|-|2</CmdText></Cmd></PlayCmd>"
                 "</Picture>"),
      QString()));
  MyPicture *picture = AddPicture(pasted.sPlayCmd);
  ASSERT_FALSE(picture->sPlayCmd.isEmpty());
  questions.answers = {mb::IDNO};
  Start(picture);
  EXPECT_EQ(questions.shown.size(), 1);
  // Still the one run from before: after the answer No the pasted script did not run.
  EXPECT_EQ(scripts.runs.size(), 1);
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
}

TEST_F(PlayCommandScripts, WithoutAScriptEngineTheItemIsLoggedAndEnds) {
  Services().scriptHost = nullptr;
  MyPicture *picture = AddPicture(QStringLiteral("script|x|-|3\nwav|after.wav"));
  // Allowed first, so that the missing engine is the only thing that can keep the script from
  // running.
  ASSERT_TRUE(AllowAlbumScripts(album.get()));
  CPlayCommand *player = Start(picture);
  EXPECT_TRUE(Log().contains(QStringLiteral("No script engine is installed")));
  EXPECT_EQ(States(player), (S{E, P}));
}

// A script host whose script does something to the players while it runs.
class ActingScriptHost : public fakes::FakeScriptHost {
 public:
  bool RunScript(const QString &script, int language, bool show, bool post, bool editOnly) override {
    // The run is recorded before the action, which may stop the player or delete its picture.
    FakeScriptHost::RunScript(script, language, show, post, editOnly);
    if (act) act();
    return true;
  }
  std::function<void()> act;
};

// The action runs inside the player's own call to the script host. The player must therefore call
// itself busy for that time, and must outlive the call when the action stops it or deletes its
// picture.
TEST_F(PlayCommandScripts, AScriptKeepsItsPlayerBusyAndMayStopIt) {
  ActingScriptHost host;
  Services().scriptHost = &host;
  MyPicture *picture = AddPicture(QStringLiteral("*RW\nscript|a|-|3\nscript|b|-|3"));
  ASSERT_TRUE(AllowAlbumScripts(album.get()));
  bool busy = false;
  // The player is looked up at the moment the script runs; after the start it could have gone on
  // to another state.
  host.act = [&] { busy = GetPlayCommand(album.get(), picture)->IsBusy(); };
  StartPlayCommand(sink.get(), album.get(), picture, true);
  EXPECT_TRUE(busy);
  // Scripts alone play one after the other and, with R, again until the slideshow has waited.
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents(sink.get(), AppMessageEvent::eventType());
  // One pass runs two scripts, so four runs mean that the sequence was repeated at least once.
  EXPECT_GE(host.runs.size(), 4);
  GetPlayCommand(album.get(), picture)->SetNoRepeat(true);
  sink->Pump();
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);

  // A script that stops every sound stops its own player: it goes once the script has returned.
  const qsizetype before = host.runs.size();
  host.act = [&] { StopAllSounds(album.get(), nullptr, true); };
  StartPlayCommand(sink.get(), album.get(), picture, true);
  // The player can no longer be found although it was stopped from within its own call.
  EXPECT_EQ(GetPlayCommand(album.get(), picture), nullptr);
  sink->Pump();
  // Deferred deletions are not carried out by ordinary event processing at this level, so they are
  // asked for by name; the player's deletion then happens inside the test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The first script ran and stopped its player, so the second script of the sequence must not
  // have followed.
  EXPECT_EQ(host.runs.size(), before + 1);  // nothing after it ran

  // One that deletes the picture, and the player with it, is safe too.
  host.act = [&] { delete album->UnlinkPicture(picture); };
  StartPlayCommand(sink.get(), album.get(), picture, true);
  // The picture pointer is stale from here on, so the result is read from the album's count and
  // not from the picture.
  sink->Pump();
  EXPECT_EQ(album->nbPicture, 0);
}

}  // namespace
}  // namespace playcommand_fakes
