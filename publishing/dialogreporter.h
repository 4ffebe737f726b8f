// How the export dialogs show a running export: the dialog's status line and progress bar, the
// status bar's progress, and a stop by Esc or by the dialog's Close button. The long loop of the
// album windows runs meanwhile: the windows keep painting and no other command starts.
#pragma once

#include <QtCore/QPointer>
#include <memory>

#include "publishing/exportjob.h"

class LongLoop;
class QLabel;
class QProgressBar;
class QWidget;

// The status line and progress bar of an export dialog, made for the reporter below. The bar is
// shown only while an export runs; its place stays, so that the dialog keeps its size.
struct ExportStatusControls {
  QLabel *status;
  QProgressBar *progress;
};
ExportStatusControls MakeExportStatusControls(QWidget *dialog);

class DialogExportReporter : public ExportReporter {
 public:
  // stopControl: the button that stops the export while it runs (it sets the abort flag).
  DialogExportReporter(QLabel *status, QProgressBar *progress, QWidget *stopControl);
  ~DialogExportReporter() override;

  void Status(const QString &text) override;
  void BeginProgress(int total) override;
  bool Step() override;
  void EndProgress() override;

 private:
  QPointer<QLabel> m_status;
  QPointer<QProgressBar> m_progress;
  QPointer<QWidget> m_stop;
  std::unique_ptr<LongLoop> m_loop;
};
