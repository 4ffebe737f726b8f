// What every long loop of the album windows (adding files, walking folders, updating thumbnails,
// copying files) does around its items: the status bar's progress bar from start to end, pending
// events handled between items so that the windows keep painting, and Esc, pressed in any window
// of the program, stopping the loop between two items. What was done before Esc stays done.
//
// While a loop runs, the user cannot start another command: key presses, clicks and drops are held
// off (a dialog the loop itself opens works as usual), closing a window only stops the loop, and
// posted application messages wait until the loop ends. Esc sets theApp.busy().bAbort; the flag
// is cleared when the outermost loop starts and when it ends. Loops may nest: an inner loop shares
// the outer one's Esc.
//
//   LongLoop loop(files.size(), text);
//   for (const QString &file : files) {
//     if (!loop.step()) break;
//     ... one item ...
//   }
//
// Work of a lower layer that loops by itself (removing the pictures whose files are gone) takes a
// step function and calls loop.step(0) through it between its items.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <memory>

class QWidget;

class LongLoop {
 public:
  enum Flag : unsigned { NoFlags = 0, WaitCursor = 1 };
  // How often pending events are handled at most: often enough for smooth painting and a prompt
  // Esc, rarely enough that a loop of small items costs next to nothing.
  static constexpr int kEventIntervalMs = 30;

  // range > 0 shows the progress bar with that many steps; a non-empty text goes to the message
  // pane of the status bar.
  explicit LongLoop(int range = 0, const QString &text = QString(), unsigned flags = NoFlags);
  ~LongLoop();
  LongLoop(const LongLoop &) = delete;
  LongLoop &operator=(const LongLoop &) = delete;

  // Call before each item: moves the progress bar on, handles pending events when their time has
  // come, and says whether to go on (false once Esc was pressed or the abort flag set).
  bool step(int progressDelta = 1);
  // Handles pending events now, whatever the time since the last time.
  void processEventsNow();
  // Whether the loop was stopped (Esc or the abort flag); stays true until the loop ends.
  bool aborted() const;
  // Items stepped so far.
  int steps() const { return m_steps; }

  // Whether a long loop runs: commands that must not start inside one ask this first.
  static bool IsRunning();
  // A control of the window running the loop that stays usable while the loop runs (a dialog's
  // Close or Stop button): clicks on it reach it, and what it does is its owner's (usually setting
  // the abort flag). For the length of the outermost loop.
  static void LetThrough(QWidget *control);

  // A widget with this property true gets its clicks while a loop runs, as a dialog the loop
  // opens does: a control that stops the loop's work (the Run script window's Stop button).
  static constexpr char kStopControl[] = "quirvelStopsLongLoops";

 private:
  // Handles pending events when their time has come.
  void pump();

  int m_steps = 0;
  bool m_hasProgress = false;
  bool m_waitCursor = false;
  bool m_aborted = false;
  QElapsedTimer m_sinceEvents;
};
