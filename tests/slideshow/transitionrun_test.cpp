// Timed runs: a run draws a frame at the start, frames at the progress the clock gives and exactly
// one last frame, which is the new picture; backward runs end on input 1; a stop jumps to the end;
// a run that cannot be set up draws nothing and says why.
#include <gtest/gtest.h>

#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "tests/slideshow/transitiontestkit.h"

using namespace transition_test;

namespace {

constexpr int W = 32, H = 24;

QList<double> Expected(std::initializer_list<double> values) { return QList<double>(values); }

// ASSERT leaves this helper, not the calling test, and keeps the loop from reading past the
// shorter list. The tolerance absorbs rounding in the division of elapsed time by duration.
void ExpectProgress(const QList<double> &got, const QList<double> &want) {
  ASSERT_EQ(got.size(), want.size()) << "frames drawn";
  for (qsizetype i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "frame " << i;
}

class TransitionRun : public testing::Test {
 protected:
  void SetUp() override {
    from = OldPicture(W, H);
    to = NewPicture(W, H);
    engine.SetClock(&clock);
    log.keepFrames = true;
    engine.m_frameSink = log.Sink(engine);
    // The offset differs from 0 and is not the same in x and y, so a target that is dropped or has
    // its coordinates swapped would show in the log.
    engine.m_rcTarget = QRect(5, 6, W, H);
  }
  QImage from, to;
  // Declared before the engine and so destroyed after it, as the engine is given a pointer to it.
  // The step is in milliseconds: with a duration of one second, 100 moves the progress by 0.1 per
  // frame.
  StepClock clock{100};
  CTransitionEngine engine;
  FrameLog log;
};

}  // namespace

TEST_F(TransitionRun, ForwardRunDrawsTheClocksFramesAndEndsOnTheNewPicture) {
  ASSERT_TRUE(transition_test::Prepare(engine, IdOf("WipeFromLeft"), from, to));
  engine.SetDuration(1.0);
  ASSERT_TRUE(engine.PlayForward());
  ExpectProgress(log.progress, Expected({0, .1, .2, .3, .4, .5, .6, .7, .8, .9, 1}));
  // QImage's == also compares the pixel format, so the input is first converted to the
  // premultiplied format of the output.
  EXPECT_EQ(log.frames.first(), from.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_EQ(log.frames.last(), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_EQ(log.targets.last(), QRect(5, 6, W, H));
  EXPECT_DOUBLE_EQ(engine.m_dFrameRate, 10.0) << "frames before the last one, per second of duration";
  EXPECT_FALSE(engine.WasStopped());

  // A clock that jumps past the end still gives exactly one last frame.
  log = FrameLog{};
  engine.m_frameSink = log.Sink(engine);
  // The readings come to 0, 700 and 1400 ms; the last is past the end and becomes 1. Two frames
  // before the last one in a second give the rate of 2.
  clock.step = 700;
  ASSERT_TRUE(engine.PlayForward());
  ExpectProgress(log.progress, Expected({0, .7, 1}));
  EXPECT_DOUBLE_EQ(engine.m_dFrameRate, 2.0);

  // The effect's own duration when none is set: the fade lasts a second.
  log = FrameLog{};
  engine.m_frameSink = log.Sink(engine);
  ASSERT_TRUE(engine.CreateTransform(IdOf("Fade")));
  EXPECT_DOUBLE_EQ(engine.Duration(), 1.0);
  engine.SetDuration(0);  // 0 keeps the effect's own
  engine.SetDuration(-3);
  // Every comparison with NaN is false, so a plain test for values of 0 or less would let it
  // through; it has to be refused like the other two.
  engine.SetDuration(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(engine.Duration(), 1.0);
  engine.SetInputPicture(true, from);
  engine.SetInputPicture(false, to);
  // CreateTransform above left the run not set up; making the output last, after the inputs, sets
  // it up again.
  engine.CreateOutputSurface(W, H);
  clock.step = 250;
  ASSERT_TRUE(engine.PlayForward());
  ExpectProgress(log.progress, Expected({0, .25, .5, .75, 1}));
}

TEST_F(TransitionRun, BackwardRunWithSwappedInputsAlsoEndsOnTheNewPicture) {
  // A backward transition is given the new picture as input 1 and runs from 1 to 0.
  ASSERT_TRUE(transition_test::Prepare(engine, IdOf("Slide"), to, from));
  engine.SetDuration(0.5);
  // A leftover value that the run has to overwrite.
  engine.m_dFrameRate = 3;
  ASSERT_TRUE(engine.PlayBackward());
  // At 100 ms per frame, half a second gives steps of 0.2. The frame at which the clock reaches 0
  // is drawn and then the last one, so 0 stands twice, unlike the single 1 of a forward run.
  ExpectProgress(log.progress, Expected({1, .8, .6, .4, .2, 0, 0}));
  EXPECT_EQ(log.frames.first(), from.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_EQ(log.frames.last(), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_DOUBLE_EQ(engine.m_dFrameRate, 12.0) << "six counted frames in half a second";
}

TEST_F(TransitionRun, StopJumpsToTheEndAtOnce) {
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    log = FrameLog{};
    // The fresh log has lost the setting made in SetUp, and the check of the last frame needs the
    // images.
    log.keepFrames = true;
    // Called from inside the run with the frame's number, counted from 0, so the stop comes during
    // the third frame.
    log.during = [&](int frame) {
      if (frame == 2) engine.Stop();
    };
    engine.m_frameSink = log.Sink(engine);
    ASSERT_TRUE(transition_test::Prepare(engine, IdOf("Iris"), forward ? from : to, forward ? to : from));
    // At 100 ms per frame a full run would draw about a hundred frames, so four show that it was
    // cut.
    engine.SetDuration(10.0);
    ASSERT_TRUE(forward ? engine.PlayForward() : engine.PlayBackward());
    EXPECT_TRUE(engine.WasStopped());
    ASSERT_EQ(log.progress.size(), 4) << "three frames, then the last";
    EXPECT_EQ(log.progress.last(), forward ? 1.0 : 0.0);
    EXPECT_EQ(log.frames.last(), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Three frames over the full ten seconds would give just 0.3.
    EXPECT_GT(engine.m_dFrameRate, 5.0) << "the rate of a stopped run counts the time it ran";
  }
  // A stop asked before a run does not cut the next run short.
  log = FrameLog{};
  engine.m_frameSink = log.Sink(engine);
  engine.SetDuration(1.0);
  engine.Stop();
  ASSERT_TRUE(engine.PlayForward());
  EXPECT_FALSE(engine.WasStopped());
  // The setup is still that of the backward pass, so the number of frames is checked and not the
  // picture: 11 is a full run of one second.
  EXPECT_EQ(log.progress.size(), 11);
}

TEST_F(TransitionRun, RunsThatCannotBeSetUpDrawNothingAndSayWhy) {
  // An unknown class id: the caller shows the new picture without a transition.
  EXPECT_FALSE(engine.CreateTransform(GUID{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}));
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::UnknownTransition);
  EXPECT_FALSE(engine.LastErrorText().isEmpty());
  EXPECT_FALSE(engine.HasTransform());
  EXPECT_EQ(engine.TransformClassId(), GUID());
  EXPECT_DOUBLE_EQ(engine.Duration(), 0.0);
  engine.SetInputPicture(true, from);
  engine.SetInputPicture(false, to);
  EXPECT_TRUE(engine.CreateOutputSurface(W, H)) << "the output itself can be made";
  // Inputs and output are in place, so the missing transform is the one reason left to refuse.
  EXPECT_FALSE(engine.ExecuteStep());
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::NoTransform);
  EXPECT_FALSE(engine.PlayForward());
  EXPECT_FALSE(engine.PlayBackward());
  EXPECT_TRUE(log.progress.isEmpty());

  // The fixed order: transform, inputs, output. An input or a transform given after the output
  // leaves the run not set up until the output is made again.
  ASSERT_TRUE(transition_test::Prepare(engine, IdOf("Fade"), from, to));
  // Giving the same picture again is enough to undo the setup.
  engine.SetInputPicture(false, to);
  EXPECT_FALSE(engine.PlayForward());
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::NotSetUp);
  ASSERT_TRUE(engine.CreateOutputSurface(W, H));
  ASSERT_TRUE(engine.CreateTransform(IdOf("Iris")));
  EXPECT_FALSE(engine.ExecuteStep());
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::NotSetUp);
  ASSERT_TRUE(engine.CreateOutputSurface(W, H));
  // A single step draws into the output without calling the frame sink, which is why the log is
  // still empty below.
  EXPECT_TRUE(engine.ExecuteStep());
  EXPECT_TRUE(log.progress.isEmpty());

  // Missing and unreadable pictures.
  EXPECT_FALSE(engine.SetInputPicture(true, QImage()));
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::BadPicture);
  EXPECT_FALSE(engine.PlayForward());
  // The refused picture has also removed the earlier input 1, and the missing input is reported
  // ahead of the setup that is no longer valid.
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::MissingInput);
  EXPECT_FALSE(engine.SetInputPicture(true, HDIB(nullptr)));
  // Twelve zeroed bytes: the field for the header's size reads 0, which no bitmap header has.
  HDIB junk = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 12);
  EXPECT_FALSE(engine.SetInputPicture(true, junk));
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::BadPicture);
  // A refused handle still belongs to the caller.
  GlobalFree(junk);
  // One pixel over the limit in width; a height of 1 keeps the image small in memory.
  EXPECT_FALSE(engine.SetInputPicture(true, QImage(CTransitionEngine::kMaxSide + 1, 1, QImage::Format_RGB32)));
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::BadSize);
  for (QSize size : {QSize(0, 10), QSize(10, -1), QSize(CTransitionEngine::kMaxSide + 1, 1), QSize(10000, 10000)}) {
    EXPECT_FALSE(engine.CreateOutputSurface(size.width(), size.height())) << size.width() << "x" << size.height();
    EXPECT_EQ(engine.m_hrLast, TransitionStatus::BadSize);
  }
  EXPECT_TRUE(log.progress.isEmpty());
}

TEST_F(TransitionRun, PackedBitmapsAreTakenPixelForPixel) {
  HDIB first = QImageToDIB(from, 24);
  HDIB second = QImageToDIB(to, 32);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(engine.CreateTransform(IdOf("ClockWipe")));
  ASSERT_TRUE(engine.SetInputPicture(true, first));
  ASSERT_TRUE(engine.SetInputPicture(false, second));
  // Freed before the run, so an engine that still read the caller's memory would not be sure to
  // show the right pixels.
  GlobalFree(first);
  GlobalFree(second);  // the engine keeps its own copies
  EXPECT_EQ(engine.InputSize(true), QSize(W, H));
  ASSERT_TRUE(engine.CreateOutputSurface(W, H));
  ASSERT_TRUE(engine.PlayForward());
  EXPECT_EQ(log.frames.first(), from.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_EQ(log.frames.last(), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(TransitionRun, ARunStartedFromAFrameIsRefusedAndTheOuterRunGoesOn) {
  ASSERT_TRUE(transition_test::Prepare(engine, IdOf("Checkerboard"), from, to));
  QList<TransitionStatus> refused;
  log.during = [&](int frame) {
    // One frame is enough; without this line every frame would add four more entries and the
    // comparison with exactly four would fail.
    if (frame != 1) return;
    EXPECT_FALSE(engine.PlayForward());
    // Read after each call, because the next one overwrites the status.
    refused << engine.m_hrLast;
    EXPECT_FALSE(engine.CreateOutputSurface(8, 8));
    refused << engine.m_hrLast;
    EXPECT_FALSE(engine.SetInputPicture(true, to));
    refused << engine.m_hrLast;
    EXPECT_FALSE(engine.CreateTransform(IdOf("Fade")));
    refused << engine.m_hrLast;
  };
  ASSERT_TRUE(engine.PlayForward());
  EXPECT_EQ(refused, QList<TransitionStatus>(4, TransitionStatus::Busy));
  // Had the refused SetInputPicture or CreateTransform changed anything, the outer run could not
  // be relied on to end like this.
  EXPECT_EQ(log.frames.last(), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_FALSE(engine.IsRunning());
}

TEST_F(TransitionRun, TheRealClockTimesARun) {
  // Null brings back the real clock in place of the stepping one from SetUp.
  engine.SetClock(nullptr);
  ASSERT_TRUE(transition_test::Prepare(engine, IdOf("Fade"), from, to));
  engine.SetDuration(0.1);
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(engine.PlayForward());
  // The timer starts before the run, so it measures at least the 0.1 seconds that the run has to
  // last.
  EXPECT_GE(timer.elapsed(), 100);
  // More than the first and last frame: the run also draws on the way.
  EXPECT_GT(log.progress.size(), 2);
  EXPECT_EQ(log.progress.last(), 1.0);
  EXPECT_GT(engine.GetLastFrameRate(), 0.0);
}
