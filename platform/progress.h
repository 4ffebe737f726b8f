// The status-bar progress bar and message line, as every layer sees them. The main window
// installs itself at start-up; until then (and in tests that install nothing) the calls do
// nothing. Callers pair BeginStatusProgress with EndStatusProgress.
#pragma once

#include <QtCore/QString>

class StatusProgressSink {
 public:
  virtual ~StatusProgressSink() = default;
  virtual void beginProgress(int range) = 0;
  virtual void stepProgress(int delta) = 0;
  virtual void endProgress() = 0;
  virtual void setMessageText(const QString &text) = 0;
};

// Installs the sink; returns the one it replaces. nullptr removes it.
StatusProgressSink *InstallStatusProgressSink(StatusProgressSink *sink);
StatusProgressSink *CurrentStatusProgressSink();

void BeginStatusProgress(int range);
void StepStatusProgress(int delta);
void EndStatusProgress();
// Shows a transient text in the status bar's message pane.
void SetStatusMessageText(const QString &text);
