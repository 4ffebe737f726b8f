// Volumes of play commands: the "v=" and "a=" options with their clamping, ducking the other
// players and undoing it, fades in 50 ms steps (taken by hand here), and control steps that end
// when their fade is over.
#include "tests/slideshow/playcommandfixture.h"

namespace playcommand_fakes {
namespace {

using PlayCommandVolume = PlayCommandTest;

// Volumes are held between -10000 and 0, duck levels between -10000 and 10000, and a negative fade
// time becomes 0. For example a=150,20 gives 15000, held at 10000, with a fade of 20 ms. Options
// that are unknown or have no number leave 0.
TEST_F(PlayCommandVolume, OptionsAreClampedHundredthsOfADecibel) {
  const struct {
    const char *options;
    int volume, level, fade;
  } cases[] = {
      {"v=-10", -1000, 0, 0},         {"V=5", 0, 0, 0},
      {"v=-200", -10000, 0, 0},       {"a=-30,1000", 0, -3000, 1000},
      {"A=-30", 0, -3000, 0},         {"a=150,20", 0, 10000, 20},
      {"a=-300,-5", 0, -10000, 0},    {"v=-3;a=-20,500", -300, -2000, 500},
      {"x=1;v=;a=", 0, 0, 0},         {"v=-99999999999999999999", -10000, 0, 0},
  };
  for (const auto &c : cases) {
    CPlayCommand player(nullptr, album.get(), QStringLiteral("media|a.mp3|-|") + QString::fromUtf8(c.options), 0, nullptr);
    CPlayCommandItem *item = player.Items()[0];
    // The player is not started, so the options are parsed by hand before the three fields are
    // read.
    item->ParseVolumeOptions();
    EXPECT_EQ(item->nVolume, c.volume) << c.options;
    EXPECT_EQ(item->nDuckLevel, c.level) << c.options;
    EXPECT_EQ(item->nDuckFade, c.fade) << c.options;
  }
}

TEST_F(PlayCommandVolume, AMediumStartsAtItsVolume) {
  // The second line starts only when the first medium ends. Its v=3 is held at 0, which is why no
  // volume change is expected for it.
  MyPicture *picture = AddPicture(QStringLiteral("media|quiet.mp3|-|v=-10\nmedia|full.mp3|-|v=3"));
  Start(picture);
  EXPECT_EQ(Stream(QStringLiteral("quiet.mp3"))->levels, QList<int>{-1000});
  End(QStringLiteral("quiet.mp3"));
  EXPECT_TRUE(Stream(QStringLiteral("full.mp3"))->levels.isEmpty());  // 0 is full volume already
}

TEST_F(PlayCommandVolume, DuckingFadesTheOthersAndTheMediumUndoesItWhenItStops) {
  album->sPlayCmd = QStringLiteral("media|music.mp3");
  MyPicture *other = AddPicture(QStringLiteral("media|other.mp3"));
  MyPicture *voice = AddPicture(QStringLiteral("media|voice.mp3|-|a=-30,1000"));
  Start(nullptr);
  Start(other);
  // The voice starts last, so that both other players are already running when its ducking is
  // applied.
  Start(voice);
  FakeMediaStream *music = Stream(QStringLiteral("music.mp3"));
  FakeMediaStream *side = Stream(QStringLiteral("other.mp3"));
  // 20 steps of -150: the first at once, then one every 50 ms.
  EXPECT_EQ(music->level, -150);
  EXPECT_EQ(side->level, -150);
  // The first of the 20 steps was taken on starting, so 19 more reach -3000.
  for (int i = 0; i < 19; ++i) ManualFadeTicker::StepAll();
  EXPECT_EQ(music->level, -3000);
  EXPECT_EQ(music->levels.size(), 20);
  EXPECT_EQ(Stream(QStringLiteral("voice.mp3"))->level, 0);  // not itself
  // One ticker for each of the two ducked media; both still run although the last level is
  // reached.
  EXPECT_EQ(ManualFadeTicker::Running(), 2);
  ManualFadeTicker::StepAll();  // 50 ms after the last step the fade is over
  EXPECT_EQ(ManualFadeTicker::Running(), 0);
  EXPECT_EQ(music->level, -3000);

  // Ending the voice starts the opposite fade, whose first step of +150 is again taken at once:
  // -3000 becomes -2850.
  End(QStringLiteral("voice.mp3"));
  EXPECT_EQ(music->level, -2850);
  // 19 steps bring the level back to 0 and the twentieth closes the fade.
  for (int i = 0; i < 20; ++i) ManualFadeTicker::StepAll();
  EXPECT_EQ(music->level, 0);
  EXPECT_EQ(side->level, 0);
}

TEST_F(PlayCommandVolume, AShortFadeIsOneStepAndClampingLosesWhatIsPastSilence) {
  album->sPlayCmd = QStringLiteral("media|music.mp3|-|v=-90");
  MyPicture *voice = AddPicture(QStringLiteral("media|voice.mp3|-|a=-30,20"));
  Start(nullptr);
  Start(voice);
  FakeMediaStream *music = Stream(QStringLiteral("music.mp3"));
  EXPECT_EQ(music->levels, (QList<int>{-9000, -10000}));  // one step of -3000, held at silence
  ManualFadeTicker::StepAll();
  EXPECT_EQ(ManualFadeTicker::Running(), 0);
  // Undoing adds the full 3000 to the level as it is now, not to the one before ducking: -10000
  // becomes -7000, although the music began at -9000.
  StopPlayCommand(album.get(), voice);
  ManualFadeTicker::StepAll();
  EXPECT_EQ(music->level, -7000);
  // Raising is held at full volume.
  music->setVolume(-1000);
  CPlayCommandItem *item = GetPlayCommand(album.get(), nullptr)->Items()[0];
  // A relative change without fade time: -1000 + 3000 would be 2000 and is held at 0.
  item->AdjustVolume(3000, false, 0, nullptr);
  EXPECT_EQ(music->level, 0);
}

TEST_F(PlayCommandVolume, AbsoluteVolumesAreSetAtOnceOnly) {
  album->sPlayCmd = QStringLiteral("media|music.mp3");
  Start(nullptr);
  CPlayCommandItem *item = GetPlayCommand(album.get(), nullptr)->Items()[0];
  item->AdjustVolume(-500, true, 0, nullptr);
  EXPECT_EQ(item->CurrentVolume(), -500);
  // An absolute volume combined with a fade time is not carried out: the level stays at -500 and
  // no fade starts.
  item->AdjustVolume(-2000, true, 300, nullptr);
  EXPECT_EQ(item->CurrentVolume(), -500);
  EXPECT_FALSE(item->FadeRunning());
  // Items without a medium of their own have no volume to change.
  CPlayCommand waits(nullptr, album.get(), QStringLiteral("wav|a.wav"), 0, nullptr);
  EXPECT_FALSE(waits.Items()[0]->AdjustVolume(-500, false, 100, nullptr));
}

TEST_F(PlayCommandVolume, AControlStepWithDuckingEndsWhenTheMusicsFadeIsOver) {
  album->sPlayCmd = QStringLiteral("media|music.mp3");
  // The underscore fills the file field, so that the dash is read as the label and a=-20,100 as
  // the options. 100 ms make two steps of -1000.
  MyPicture *picture = AddPicture(QStringLiteral("nop|_|-|a=-20,100\nwav|after.wav"));
  Start(nullptr);
  CPlayCommand *player = Start(picture);
  FakeMediaStream *music = Stream(QStringLiteral("music.mp3"));
  EXPECT_EQ(music->level, -1000);
  EXPECT_EQ(player->Items()[0]->nState, PlayItemState::Playing);
  ManualFadeTicker::StepAll();
  sink->Pump();
  // The music is already at its final -2000, but the step goes on until the fade itself ends one
  // tick later.
  EXPECT_EQ(player->Items()[0]->nState, PlayItemState::Playing);
  ManualFadeTicker::StepAll();  // over: the control step ends
  // The end of the step arrives through the sink, so the next line starts only once this is
  // pumped.
  sink->Pump();
  EXPECT_EQ(music->level, -2000);
  EXPECT_EQ(player->Items()[1]->nState, PlayItemState::Playing);
  End(QStringLiteral("after.wav"));
  EXPECT_EQ(music->level, -2000);  // a control step's ducking stays
}

TEST_F(PlayCommandVolume, AControlStepWithNothingToFadeEndsAtOnce) {
  const struct {
    const char *name;
    QString album;
    QString picture;
    int music;  // the music's level afterwards
  } cases[] = {
      {"no fade time", QStringLiteral("media|music.mp3"), QStringLiteral("nop|_|-|a=-20\nwav|after.wav"), -2000},
      {"no medium in the album's play command", QStringLiteral("wav|music.mp3"),
       QStringLiteral("nop|_|-|a=-20,500\nwav|after.wav"), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    album->sPlayCmd = c.album;
    MyPicture *picture = AddPicture(c.picture);
    Start(nullptr);
    CPlayCommand *player = Start(picture);
    // Neither a tick nor a pump came before this check: with no fade to wait for, the control step
    // is over within Start. In the second case the album plays a wav item, which is not ducked, so
    // its level stays 0 despite the 500 ms.
    EXPECT_EQ(player->Items()[1]->nState, PlayItemState::Playing);
    EXPECT_EQ(Stream(QStringLiteral("music.mp3"))->level, c.music);
    // Both players must be gone before the next case sets a new album command and starts again.
    StopAllSounds(album.get(), nullptr, true);
    album->DeleteAllPictures();
  }
}

// The control step waits for a fade that a second ducking then replaces. The wait has to survive
// the replacement, or the picture's player would never get past its first line.
TEST_F(PlayCommandVolume, AFadeReplacedMidwayStillEndsTheStepWaitingForIt) {
  album->sPlayCmd = QStringLiteral("media|music.mp3");
  MyPicture *control = AddPicture(QStringLiteral("nop|_|-|a=-20,200\nwav|after.wav"));
  MyPicture *voice = AddPicture(QStringLiteral("media|voice.mp3|-|a=-10,100"));
  Start(nullptr);
  CPlayCommand *player = Start(control);
  ManualFadeTicker::StepAll();
  Start(voice);  // a new fade of the music takes over the steps
  // The new fade has two steps, the first taken on starting. One tick takes the second, the next
  // ends the fade and the third is spare.
  for (int i = 0; i < 3; ++i) ManualFadeTicker::StepAll();
  sink->Pump();
  EXPECT_EQ(player->Items()[1]->nState, PlayItemState::Playing);
}

TEST_F(PlayCommandVolume, AStoppedMusicsFadeStillEndsTheWaitingStep) {
  album->sPlayCmd = QStringLiteral("media|music.mp3");
  MyPicture *control = AddPicture(QStringLiteral("nop|_|-|a=-20,1000\nwav|after.wav"));
  Start(nullptr);
  CPlayCommand *player = Start(control);
  // 19 of the 20 steps are still to come and no tick follows, so the waiting step can end only
  // because the music's player stops.
  StopPlayCommand(album.get(), nullptr);  // the music's player goes in the middle of the fade
  sink->Pump();
  EXPECT_EQ(player->Items()[1]->nState, PlayItemState::Playing);
}

// The expected values follow 10 to the power of level / 2000: -2000 gives 0.1 and -600 about
// 0.501. Levels above 0 are held at 1.
TEST(MediaVolume, DecibelsToTheLinearScale) {
  const struct {
    int level;
    double linear;
  } cases[] = {{0, 1.0}, {-2000, 0.1}, {-600, 0.501}, {-10000, 0.0}, {-20000, 0.0}, {500, 1.0}};
  for (const auto &c : cases) EXPECT_NEAR(MediaVolumeToLinear(c.level), c.linear, 0.001) << c.level;
}

}  // namespace
}  // namespace playcommand_fakes
