// The Batch rename dialog and the renaming of the selected pictures' files.
#include "windows/batchrenamedlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "core/picturefilename.h"
#include "platform/messageservice.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "windows/commands/longloop.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

// What the dialog keeps for the rest of the program's run (not in the profile).
struct Remembered {
  // Holds a base name or a display string, whichever mode was in use at the last OK; the mode is
  // stored with it, so the two are restored together. Empty means there is nothing to restore.
  QString pattern;
  bool advanced = false;
  bool advancedKnown = false;  // before the first OK the mode comes from the Debug setting
  int digits = 1;
};

// The static is built on the first call and handed out by reference, so an assignment through the
// result is what the next dialog reads.
Remembered &Memory() {
  static Remembered memory;
  return memory;
}

QString FileNameOf(const QString &path) { return path.mid(FileNameOffset(path)); }

}  // namespace

// With base "Trip", counter 7, 3 digits and file "IMG.old.JPG" the result is "Trip007.jpg". The
// width only pads: counter 1234 with 3 digits gives "Trip1234".
QString SimpleRenameName(const QString &base, int counter, int digits, const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // The dot is part of the extension, and a name such as ".JPG", with its only dot in front,
  // counts as all extension.
  const QString extension = dot >= 0 ? fileName.mid(dot).toLower() : QString();
  const int width = std::clamp(digits, 1, CBatchRenamingDlg::kMaxDigits);
  // Only the literal goes through arg, so a "%1" typed in the base name stays as text.
  return base + QStringLiteral("%1").arg(counter, width, 10, QLatin1Char('0')) + extension;
}

// Advanced mode counts in the application's shared display-string state, simple mode in a local
// variable; both begin at options.start. A failure skips to the next picture, while Esc or a
// closed album ends the run and keeps the renames already done.
BatchRenameReport RunBatchRename(CView *view, CQuirvelDoc *album, const QList<PictureId> &pictures,
                                 const BatchRenameOptions &options) {
  BatchRenameReport report;
  report.total = int(pictures.size());
  if (!album || pictures.isEmpty()) return report;
  // Becomes null when the album is destroyed. The raw album pointer may be used only after this
  // has been checked, and the check must follow step(), which lets events through.
  const QPointer<CQuirvelDoc> guard(album);
  DisplayStringState &counter = theApp.displayString();
  counter.nRenameCounter = options.start;
  counter.nCounterDigits = std::clamp(options.digits, 1, CBatchRenamingDlg::kMaxDigits);
  int simpleCounter = options.start;

  LongLoop loop(report.total, theApp.LoadString(ids::IDS_BR_PROGRESS));
  for (PictureId id : pictures) {
    if (!loop.step()) {
      report.cancelled = true;
      break;
    }
    if (!guard) {  // the album closed while events were handled
      report.cancelled = true;
      break;
    }
    // Looked up again after step(), because a pointer taken before the events ran might no longer
    // be valid. A picture that is gone uses up no number in simple mode.
    MyPicture *picture = album->PictureById(id);
    if (!picture) {
      report.failures << theApp.LoadString(ids::IDS_BR_GONE);
      continue;
    }
    const QString oldPath = picture->getResolvedPath();
    const QString oldName = FileNameOf(oldPath);
    QString newName;
    if (options.advanced) {
      // Nothing is appended to the expansion here, so in this mode the pattern itself has to
      // produce the extension.
      ExpandDisplayString(view, album, picture, options.pattern, newName);
    } else {
      newName = SimpleRenameName(options.pattern, simpleCounter, options.digits, oldName);
      // The number is spent before the rename is tried, so a failure leaves a gap: with start 1
      // and a second file that fails, the third gets 3. The unsigned step makes 2147483647 wrap
      // round instead of overflowing a signed int.
      simpleCounter = int(unsigned(simpleCounter) + 1u);
    }
    // A name with a folder in it, or one that names the folder itself, never moves the file.
    if (!IsPlainFileName(newName)) {
      QApplication::beep();
      // The two-argument form of arg fills both places in one pass, so a "%2" inside the new name
      // is not replaced by the old one.
      report.failures << theApp.LoadString(ids::IDS_BR_BAD_NAME).arg(newName, oldName);
      continue;
    }
    // Cleared first, so that a message left by an earlier failure is not reported as the reason
    // for this one.
    theApp.messages().strLastError.clear();
    if (!picture->renameFile(newName, false)) {
      QApplication::beep();
      QString why = theApp.messages().strLastError;
      if (why.isEmpty()) why = theApp.LoadString(ids::IDS_RENAME_FAILED);
      report.failures << why;
      continue;
    }
    ++report.renamed;
  }
  // Also reached after Esc, since the files renamed until then have changed. An album that closed
  // during the run is not touched.
  if (guard && report.renamed > 0) album->SetModifiedFlag(true);
  return report;
}

// --- the dialog ---

CBatchRenamingDlg::CBatchRenamingDlg(CQuirvelView *view, QWidget *parent)
    : CMyDialog(ids::IDD_BATCH_RENAME, parent), m_pView(view) {
  setWindowTitle(theApp.LoadString(ids::IDD_BATCH_RENAME));
  Remembered &memory = Memory();
  m_options.start = 1;
  m_options.digits = std::clamp(memory.digits, 1, kMaxDigits);
  // Until an OK has stored a mode, bit 2 of the Debug setting decides it.
  m_options.advanced = memory.advancedKnown ? memory.advanced : (theApp.settings().nDebug & 2) != 0;
  // This default is set only when the dialog opens in advanced mode; ticking the box later leaves
  // the text as it is. A remembered pattern replaces it on the next line.
  if (m_options.advanced) m_options.pattern = QStringLiteral("%KP.%Fe");
  if (!memory.pattern.isEmpty()) m_options.pattern = memory.pattern;

  m_base = WithCtrlId(new QLineEdit(this), ids::IDC_BR_BASE_NAME);
  m_base->setMinimumWidth(260);
  m_start = WithCtrlId(new QSpinBox(this), ids::IDC_BR_START);
  m_start->setRange(0, std::numeric_limits<int>::max());
  m_digits = WithCtrlId(new QSpinBox(this), ids::IDC_BR_DIGITS);
  // The same limits as the clamp in SimpleRenameName, so the digits chosen here are used
  // unchanged.
  m_digits->setRange(1, kMaxDigits);
  m_advanced = WithCtrlId(new QCheckBox(tr("&Advanced mode"), this), ids::IDC_BR_ADVANCED);
  m_edit = WithCtrlId(new QPushButton(tr("&Edit..."), this), ids::IDC_BR_EDIT);
  auto *baseLabel = new QLabel(tr("&Base name:"), this);
  baseLabel->setBuddy(m_base);
  auto *startLabel = new QLabel(tr("&Start counter at:"), this);
  startLabel->setBuddy(m_start);
  auto *digitsLabel = new QLabel(tr("&Number of digits:"), this);
  digitsLabel->setBuddy(m_digits);
  auto *ok = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);
  Q_UNUSED(cancel);
  Q_UNUSED(help);

  auto *grid = new QGridLayout;
  grid->addWidget(baseLabel, 0, 0);
  grid->addWidget(m_base, 0, 1, 1, 2);
  grid->addWidget(m_edit, 0, 3);
  grid->addWidget(startLabel, 1, 0);
  grid->addWidget(m_start, 1, 1);
  grid->addWidget(digitsLabel, 2, 0);
  grid->addWidget(m_digits, 2, 1);
  grid->addWidget(m_advanced, 3, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // clicked comes from the user and not from setChecked, so filling the controls in OnInitDialog
  // does not run OnAdvanced.
  connect(m_advanced, &QCheckBox::clicked, this, [this] { OnAdvanced(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
}

CBatchRenamingDlg::~CBatchRenamingDlg() = default;

// This clears advancedKnown too, so the next dialog takes its mode from the Debug setting again.
void CBatchRenamingDlg::ForgetRemembered() { Memory() = Remembered(); }

bool CBatchRenamingDlg::OnInitDialog() {
  m_base->setText(m_options.pattern);
  m_start->setValue(m_options.start);
  m_digits->setValue(m_options.digits);
  m_advanced->setChecked(m_options.advanced);
  m_edit->setEnabled(m_options.advanced);
  return CMyDialog::OnInitDialog();
}

// interpretText makes a spin box take over text that is still being typed, so value() does not
// return the number from before the edit.
void CBatchRenamingDlg::ReadControls() {
  m_digits->interpretText();
  m_start->interpretText();
  m_options.pattern = m_base->text();
  m_options.start = m_start->value();
  m_options.digits = m_digits->value();
  m_options.advanced = m_advanced->isChecked();
}

void CBatchRenamingDlg::OnAdvanced() {
  ReadControls();
  m_edit->setEnabled(m_options.advanced);
}

// Puts the start value and digits into the shared counter state before the editor opens, as
// RunBatchRename does before a run. The editor works on a copy, so leaving it without OK changes
// neither the pattern nor the base name box.
void CBatchRenamingDlg::OnEdit() {
  ReadControls();
  DisplayStringState &counter = theApp.displayString();
  counter.nRenameCounter = m_options.start;
  counter.nCounterDigits = m_options.digits;
  CQuirvelDoc *album = m_pView ? m_pView->GetAlbum() : nullptr;
  MyPicture *current = m_pView ? m_pView->GetCurrentPicture() : nullptr;
  QString text = m_options.pattern;
  if (EditDisplayString(m_pView.data(), album, current, text)) {
    m_options.pattern = text;
    m_base->setText(text);
  }
  m_base->setFocus();
}

// The choices are stored before the pattern is checked and before any file is renamed, so they are
// kept even if the run is then stopped. An empty pattern is stored as well, which brings the
// constructor's default back next time.
void CBatchRenamingDlg::OnOK() {
  ReadControls();
  Remembered &memory = Memory();
  memory.pattern = m_options.pattern;
  memory.advanced = m_options.advanced;
  memory.advancedKnown = true;
  memory.digits = m_options.digits;
  if (m_options.pattern.isEmpty()) return;  // nothing to name the files with: the dialog stays

  // Ids are collected before the run, in the order of the walk, because picture pointers might not
  // survive the events handled between files. Without a view the list stays empty and the report
  // counts nothing.
  QList<PictureId> pictures;
  CQuirvelDoc *album = m_pView ? m_pView->GetAlbum() : nullptr;
  if (m_pView) {
    const AlbumWalk &walk = m_pView->Walk();
    for (MyPicture *p = walk.GetFirstSelected(); p; p = walk.GetNextSelected(p)) pictures << p->Id();
  }
  setEnabled(false);  // Esc reaches the loop, not the dialog
  m_report = RunBatchRename(m_pView.data(), album, pictures, m_options);
  setEnabled(true);
  // The dialog ends as accepted even after failures or Esc; the caller learns of those from the
  // report.
  done(QDialog::Accepted);
}

bool RunBatchRenameCommand(CQuirvelView &view) {
  CBatchRenamingDlg dialog(&view, view.window());
  if (dialog.DoModal() != QDialog::Accepted) return false;
  // The progress text goes: the status bar says it is ready again.
  SetStatusMessageText(QString());
  const BatchRenameReport &report = dialog.Report();
  QWidget *owner = view.window();
  // Failures take precedence: a run that was stopped and also had failures shows only the failure
  // text. A complete run without failures shows no message.
  if (!report.failures.isEmpty()) {
    // The joined failures are filled in last, so a "%1" or "%2" within a file name is not taken
    // for a place to fill.
    const QString text = theApp.LoadString(ids::IDS_BR_FAILED)
                             .arg(report.failures.size())
                             .arg(report.total)
                             .arg(report.failures.join(QLatin1Char('\n')));
    MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, owner);
  } else if (report.cancelled) {
    MessageService::show(theApp.LoadString(ids::IDS_BR_CANCELLED).arg(report.renamed).arg(report.total),
                         theApp.messages().strCaptionCaution, mb::MB_OK | mb::MB_ICONINFORMATION, owner);
  }
  return true;
}
