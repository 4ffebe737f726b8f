// The export dialogs' reporter.
#include "publishing/dialogreporter.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "resources/ids.h"
#include "windows/commands/longloop.h"
#include "windows/ctrlid.h"

// Makes an export dialog's status line and progress bar and drives them during a run.
// BeginProgress creates the LongLoop, Step advances it and reports whether to go on, and
// EndProgress, also called by the destructor, removes it.
ExportStatusControls MakeExportStatusControls(QWidget *dialog) {
  auto *status = WithCtrlId(new QLabel(QStringLiteral("-"), dialog), ids::IDC_EXP_STATUS);
  status->setObjectName(QStringLiteral("status"));
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status->setTextFormat(Qt::PlainText);
  status->setMinimumWidth(300);
  auto *progress = WithCtrlId(new QProgressBar(dialog), ids::IDC_EXP_PROGRESS);
  progress->setObjectName(QStringLiteral("progress"));
  QSizePolicy keepPlace = progress->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  progress->setSizePolicy(keepPlace);
  progress->hide();
  return {status, progress};
}

DialogExportReporter::DialogExportReporter(QLabel *status, QProgressBar *progress, QWidget *stopControl)
    : m_status(status), m_progress(progress), m_stop(stopControl) {}

DialogExportReporter::~DialogExportReporter() { EndProgress(); }

void DialogExportReporter::Status(const QString &text) {
  if (!m_status) return;
  m_status->setText(text);
  // The work goes on without the event loop between two steps: the text is painted now.
  m_status->repaint();
}

void DialogExportReporter::BeginProgress(int total) {
  m_loop = std::make_unique<LongLoop>(total);
  if (m_stop) LongLoop::LetThrough(m_stop);
  if (m_progress) {
    // At least 1, because Qt shows a range of 0 to 0 as a busy indicator.
    m_progress->setRange(0, std::max(1, total));
    m_progress->setValue(0);
    m_progress->show();
  }
}

bool DialogExportReporter::Step() {
  // Outside BeginProgress and EndProgress there is no loop to stop, so the work goes on.
  if (!m_loop) return true;
  const bool go = m_loop->step();
  // QProgressBar ignores a value above its maximum, so extra steps are held at the end.
  if (m_progress) m_progress->setValue(std::min(m_progress->maximum(), m_loop->steps()));
  return go;
}

void DialogExportReporter::EndProgress() {
  m_loop.reset();
  if (m_progress) m_progress->hide();
}
