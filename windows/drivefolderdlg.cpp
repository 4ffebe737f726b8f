// The Change drive and folder dialog.
#include "windows/drivefolderdlg.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"
#include "windows/widgethelpers.h"

namespace {

// Points stored picture paths to another folder while keeping the file names. OnInitDialog offers
// the current picture's folder as the one to change, and Apply copies both edits into members
// before it walks the pictures of the chosen scope. ChangedPicturePath decides for each picture,
// and an empty result means that the picture is left alone. Pictures, view and album are reached
// through guarded handles that are tested before use, and the window placement is saved in done,
// whatever the result.
const QString kPlacementName = QStringLiteral("DriveAndFolder");

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Empty input stays empty instead of turning into "/", which would name the root. "/new" becomes
// "/new/", while a folder that already ends in either separator is returned unchanged.
QString WithSeparator(const QString &folder) {
  if (folder.isEmpty() || IsSeparator(folder.back())) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

// With "/new" as the target, "/pics/a.jpg" has its name at offset 6 and becomes "/new/a.jpg".
QString ChangedPicturePath(const QString &stored, PathChangeScope scope, const QString &change, const QString &to) {
  if (to.isEmpty()) return QString();
  const QString folder = WithSeparator(to);
  // The test for an empty prefix is needed because startsWith is true for an empty text, which
  // would make Matching take every picture.
  if (scope == PathChangeScope::Matching && (change.isEmpty() || !stored.startsWith(change))) return QString();
  return folder + stored.mid(FileNameOffset(stored));
}

CDriveFolderDlg::CDriveFolderDlg(CQuirvelView *view, CQuirvelDoc *album, MyPicture *picture, QWidget *parent)
    : CMyDialog(ids::IDD_DRIVE_FOLDER, parent), m_pView(view), m_pAlbum(album), m_pPicture(picture) {
  setWindowTitle(theApp.LoadString(ids::IDD_DRIVE_FOLDER));
  setSizeGripEnabled(true);
  m_change = WithCtrlId(new QLineEdit(this), ids::IDC_DF_CHANGE);
  m_to = WithCtrlId(new QLineEdit(this), ids::IDC_DF_TO);
  m_change->setMinimumWidth(320);
  auto *changeLabel = new QLabel(tr("C&hange:"), this);
  changeLabel->setBuddy(m_change);
  auto *toLabel = new QLabel(tr("&To:"), this);
  toLabel->setBuddy(m_to);
  auto *browse = WithCtrlId(new QPushButton(tr("&Browse..."), this), ids::IDC_DF_BROWSE);
  auto *group = new QGroupBox(tr("Apply change to"), this);
  auto *current = WithCtrlId(new QPushButton(tr("&Current"), group), ids::IDC_DF_CURRENT);
  auto *selected = WithCtrlId(new QPushButton(tr("&Selected"), group), ids::IDC_DF_SELECTED);
  auto *matching = WithCtrlId(new QPushButton(tr("&Matching"), group), ids::IDC_DF_MATCHING);
  // Enter in a text field presses the default button, so it changes at most the one current
  // picture.
  current->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  auto *grid = new QGridLayout;
  grid->addWidget(changeLabel, 0, 0);
  grid->addWidget(m_change, 0, 1);
  grid->addWidget(toLabel, 1, 0);
  grid->addWidget(m_to, 1, 1);
  grid->addWidget(browse, 1, 2);
  grid->setColumnStretch(1, 1);
  auto *applyRow = new QHBoxLayout(group);
  applyRow->addWidget(current);
  applyRow->addWidget(selected);
  applyRow->addWidget(matching);
  applyRow->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(group);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(current, &QPushButton::clicked, this, [this] { Apply(PathChangeScope::Current); });
  connect(selected, &QPushButton::clicked, this, [this] { Apply(PathChangeScope::Selected); });
  connect(matching, &QPushButton::clicked, this, [this] { Apply(PathChangeScope::Matching); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CDriveFolderDlg::~CDriveFolderDlg() = default;

bool CDriveFolderDlg::OnInitDialog() {
  if (MyPicture *picture = m_pPicture.get()) {
    const QString &stored = picture->getFilePath();
    const int nameStart = FileNameOffset(stored);
    // The separator before the name is dropped: for "/pics/a.jpg" the name starts at 6 and left(5)
    // gives "/pics". Without a folder part the whole stored text is shown.
    m_strChange = nameStart > 0 ? stored.left(nameStart - 1) : stored;
  }
  m_change->setText(m_strChange);
  m_to->setText(m_strTo);
  CMyDialog::OnInitDialog();
  RestorePlacement(kPlacementName);
  return true;
}

void CDriveFolderDlg::done(int result) {
  // Saved before the base class ends the dialog, for accepted and rejected results alike.
  SavePlacement(kPlacementName);
  CMyDialog::done(result);
}

// Both edits are read first, so the typed target is handed to the folder chooser and survives when
// it returns an empty text.
void CDriveFolderDlg::OnBrowse() {
  m_strChange = m_change->text();
  m_strTo = m_to->text();
  const QString folder = BrowseForFolder(this, theApp.LoadString(ids::IDS_DF_BROWSE_TITLE), false, m_strTo);
  if (!folder.isEmpty()) m_strTo = folder;
  m_to->setText(m_strTo);
}

// Both early returns come before the counter is reset and before a picture is touched, so the
// dialog stays open for another try.
void CDriveFolderDlg::Apply(PathChangeScope scope) {
  m_strChange = m_change->text();
  m_strTo = m_to->text();
  if (m_strTo.isEmpty()) return;
  if (scope == PathChangeScope::Matching && m_strChange.isEmpty()) return;
  CQuirvelDoc *album = m_pAlbum.data();
  m_changed = 0;
  // A picture counts as soon as a path comes out for it, even if that equals the stored one; only
  // the call to setFilePath is skipped then.
  auto change = [&](MyPicture *picture) {
    const QString path = ChangedPicturePath(picture->getFilePath(), scope, m_strChange, m_strTo);
    if (path.isEmpty()) return;
    if (path != picture->getFilePath()) picture->setFilePath(path);
    ++m_changed;
  };
  switch (scope) {
    case PathChangeScope::Current:
      // This scope ends with Accepted whatever the count is, even when the picture no longer
      // exists.
      if (MyPicture *picture = m_pPicture.get()) change(picture);
      done(QDialog::Accepted);
      return;
    case PathChangeScope::Selected:
      // If the view is gone the count stays 0, and the dialog ends as rejected below.
      if (m_pView) {
        const AlbumWalk &walk = m_pView->Walk();
        for (MyPicture *p = walk.GetFirstSelected(); p; p = walk.GetNextSelected(p)) change(p);
      }
      break;
    case PathChangeScope::Matching:
      for (MyPicture *p = album ? album->pFirstPicture : nullptr; p; p = p->pNext) change(p);
      break;
  }
  done(m_changed > 0 ? QDialog::Accepted : QDialog::Rejected);
}
