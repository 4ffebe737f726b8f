// The transition engine of the slideshows: one object for the whole program (theApp.m_pTransitions),
// which plays one of the built-in transitions between two pictures into an image and hands every
// frame to the caller.
//
// A run is set up in a fixed order, each call replacing what the previous run left:
//
//   CTransitionEngine &e = ...;
//   if (!e.CreateTransform(classId, picture->sTransitionParameters))
//     ...show the new picture without a transition (e.m_hrLast says why);
//   e.SetInputPicture(true, backwards ? toPicture : fromPicture);    // input 1
//   e.SetInputPicture(false, backwards ? fromPicture : toPicture);   // input 2
//   e.m_argbBackground = 0xFF000000;            // premultiplied ARGB around and between the pictures
//   e.CreateOutputSurface(width, height);       // sets the transform up with the two inputs
//   e.m_rcTarget = where the frames go, in the caller's coordinates;
//   e.m_frameSink = [&](const QImage &frame, const QRect &target) {
//     ...copy frame's top-left target.size() pixels to target and repaint; never keep a copy of
//     frame (the engine draws the next frame into the same image)
//   };
//   if (tenths) e.SetDuration(tenths / 10.0);   // else the effect's own duration
//   backwards ? e.PlayBackward() : e.PlayForward();
//
// Both runs begin on input 1 (forward) or input 2 (backward), i.e. on the old picture, and their
// last frame is the new picture pixel for pixel, placed at the top-left of the output on the
// background. A run is timed by the clock: a slow effect gets fewer frames, never a longer run.
// It dispatches no events itself: a caller whose frame sink processes input can end a run at once
// with Stop(), which draws the last frame and returns.
//
// Dialogs fill their lists with FillList (item data = list index, see TransitionFromItemData) and
// preview into a CTransitionPreview with PlayInControl or PlaySelected. Everything runs on the
// user-interface thread, and the engine is not re-entrant: a run started from a frame sink fails.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/displaysources.h"
#include "core/guid.h"
#include "core/services.h"
#include "slideshow/transitionclock.h"
#include "slideshow/transitioneffects.h"
#include "slideshow/transitionlist.h"
#include "slideshow/transitionparams.h"

class CTransitionPreview;
class QComboBox;
class QListWidget;
class QPainter;
struct TransitionEffect;

// What the last operation of the engine came to.
enum class TransitionStatus {
  Ok,
  UnknownTransition,  // no transition has that class id
  NoTransform,        // no transition was created
  MissingInput,       // a picture is missing
  BadPicture,         // a picture that cannot be read
  BadSize,            // a picture or output of no size or beyond the size limits
  OutOfMemory,        // the images of a run could not be allocated
  NotSetUp,           // the output was not created after the transform and both inputs
  Busy,               // a run is already under way
};

class CTransitionEngine : public TransitionEngine, public TransitionInfoSource {
 public:
  using FrameSink = std::function<void(const QImage &frame, const QRect &target)>;

  // Largest side of a picture or output, and largest number of pixels of the output.
  static constexpr int kMaxSide = 16384;
  static constexpr qint64 kMaxPixels = qint64(36) * 1024 * 1024;
  // Largest duration a caller may set, in seconds (a 16-bit count of tenths).
  static constexpr double kMaxDuration = 6553.5;

  CTransitionEngine();
  ~CTransitionEngine() override;
  CTransitionEngine(const CTransitionEngine &) = delete;
  CTransitionEngine &operator=(const CTransitionEngine &) = delete;

  // --- the program-wide list (transitionlist.h) ---
  // Adds each listed transition whose flags share a bit with mask (all when mask is -1) under its
  // display name or registry name, with the list index as item data (Qt::UserRole). A combo box whose insert
  // policy is InsertAlphabetically gets each item at its sorted place (without case), as a sorted
  // list box does by itself. Returns the number of listed transitions, added or not; the list is
  // not filled by this call.
  static int FillList(QComboBox *combo, bool displayNames, int mask);
  static int FillList(QListWidget *list, bool displayNames, int mask);
  static int CountEnabled();
  // The n-th (from 0) enabled transition in list order, or null.
  static TransitionInfo *GetEnabledTransition(int n);

  // --- building a run: transform, both inputs, output ---
  // Creates the transition of that class id with its own duration and the parameters read from
  // the text (unknown keys and bad values are ignored). False for an unknown class id.
  bool CreateTransform(const CLSID &classId, const QString &parameters = QString());
  bool HasTransform() const { return m_pEffect != nullptr; }
  // The created transition's class id; all zero without one.
  CLSID TransformClassId() const;
  // The created transition's duration in seconds (its own until SetDuration); 0 without one.
  double Duration() const;
  // Seconds above 0 replace the created transition's duration (at most kMaxDuration); 0, a
  // negative or a non-finite value changes nothing.
  void SetDuration(double seconds);
  double Progress() const { return m_dProgress; }
  void SetProgress(double progress);

  // Input 1 (first) or input 2. The picture is copied; the caller keeps its bitmap.
  bool SetInputPicture(bool first, HDIB dib);
  bool SetInputPicture(bool first, const QImage &picture);
  QSize InputSize(bool first) const { return m_input[first ? 0 : 1].size(); }
  // Creates the output filled with the background and, when a transform and both inputs exist,
  // sets the transform up with them (each input at the top-left, the background elsewhere).
  bool CreateOutputSurface(int width, int height);

  // --- playing ---
  // Draws the frame at the current progress into the output.
  bool ExecuteStep();
  // The last frame drawn (null before the first output).
  const QImage &Output() const { return m_output; }
  // Copies the output's top-left cx by cy pixels to (x, y).
  bool DrawOutput(QPainter &painter, int x, int y, int cx, int cy) const;
  // The timed runs into m_frameSink at m_rcTarget. False when nothing could be drawn (a missing
  // input, no transform or a transform that was not set up); the caller then shows the new
  // picture itself.
  bool PlayForward();
  bool PlayBackward();
  // Ends the run under way at once: it draws its last frame and returns. Safe from any thread.
  void Stop() { m_bStop.store(true); }
  bool WasStopped() const { return m_bStopped; }
  bool IsRunning() const { return m_bRunning; }

  // --- previews into a dialog control (transitionpreview.cpp) ---
  // Plays the transition between the two inputs (set beforehand, with the background) in the
  // control: the output is as large as the larger input in each direction, limited to the
  // control's size, and centred in it. A duration of 0 keeps the transition's own.
  bool PlayInControl(const CLSID &classId, CTransitionPreview *control, double duration, bool forward,
                     const QString &parameters = QString());
  // Plays the transition selected in a list filled by FillList. An item without data at index 0
  // is the random-transition entry: a random one of the items after it is played. Nothing without
  // a selection, or for an item without data elsewhere.
  bool PlaySelected(QComboBox *combo, CTransitionPreview *control, double duration, bool forward);
  bool PlaySelected(QListWidget *list, CTransitionPreview *control, double duration, bool forward);

  // The clock of the runs (not owned); null restores the real clock.
  void SetClock(TransitionClock *clock) { m_pClock = clock ? clock : &m_realClock; }

  // --- what the display strings read ---
  double GetLastFrameRate() const override { return m_dFrameRate; }
  // kTransitionProgIdPrefix + registry name; empty for an unknown class id.
  QString ProgIdFromClassId(const GUID &classId) const override;
  // The program id's transition, matched without case; false for any other text.
  bool ClassIdFromProgId(const QString &progId, GUID *classId) const override;

  // A sentence for m_hrLast; empty after success.
  QString LastErrorText() const;
  bool Succeeded() const { return m_hrLast == TransitionStatus::Ok; }

  TransitionStatus m_hrLast = TransitionStatus::Ok;
  // Frames per second of the last run (frames drawn / duration); 0 before the first.
  double m_dFrameRate = 0;
  // Where the frames go; handed to the frame sink with each frame.
  QRect m_rcTarget;
  FrameSink m_frameSink;
  // Premultiplied ARGB: alpha in bits 24-31, then red, green, blue.
  std::uint32_t m_argbBackground = 0xFF000000u;

 private:
  bool Fail(TransitionStatus status);
  bool ReadyToRun();
  void Deliver();
  // A run's start (false when it cannot run), one frame, and its end with the frame rate.
  bool BeginRun();
  void DrawAt(double progress);
  void EndRun(int frames, double duration);
  bool PlayInPreview(const TransitionInfo *entry, CTransitionPreview *control, double duration, bool forward);
  void BuildCanvas(int index);
  TransitionFrame Frame();
  std::uint32_t Background() const;

  const TransitionEffect *m_pEffect = nullptr;
  TransitionParams m_params;
  double m_dDuration = 0;
  double m_dProgress = 0;
  QImage m_input[2];   // RGB32, as given
  QImage m_canvas[2];  // each input on the background at the output's size
  QImage m_output;
  std::vector<int> m_scratch;
  std::vector<std::uint16_t> m_ranks;
  bool m_bSetUp = false;
  bool m_bRunning = false;
  bool m_bStopped = false;
  std::atomic<bool> m_bStop{false};
  ElapsedTimerClock m_realClock;
  TransitionClock *m_pClock = &m_realClock;
};
