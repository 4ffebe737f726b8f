// The publish dialog: its controls, the file list and what Start does in each mode.
#include "publishing/publishdlg.h"

#include <QtCore/QDir>
#include <cstdio>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/playcommandtext.h"
#include "core/waitcursor.h"
#include "platform/messageservice.h"
#include "publishing/package.h"
#include "publishing/publishfiles.h"
#include "publishing/publishweb.h"
#include "resources/ids.h"
#include "windows/helpservice.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"
#include "windows/widgethelpers.h"

namespace {

// One dialog does two jobs, chosen by IsWebMode(): it hands a list of files to a web publishing
// service, or packs them into a self-running album. The list widget itself holds the data: a row's
// text is the path and kFlagsRole holds the entry flags that CAlbumPackage stores. ReadControls
// copies the buttons into members and FillFileList rebuilds the rows from those members and the
// album, so the first must run before the second. Start reads the rows back, including the changes
// the user made by hand.
constexpr int kFlagsRole = Qt::UserRole;

// Returns the widget with its own type, so that a control is created, given its id and object
// name, and assigned in one expression.
template <typename Widget>
Widget *Named(Widget *widget, int id, const char *name) {
  WithCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// The one path shared by every dialog, made on first use. It is returned by reference so that the
// setter can swap it and BuildSelfRunningAlbum can read it.
QString &ViewerPath() {
  static QString path;
  return path;
}

// Bit 1 of the Debug setting lets the user pick the pictures and the files to extract at once.
bool ExpertMode() { return (theApp.settings().nDebug & 2) != 0; }

}  // namespace

// After the swap the parameter holds the earlier path, so a caller can put it back later.
QString SetSelfRunningViewerPath(QString path) {
  std::swap(ViewerPath(), path);
  return path;
}

// A null view is accepted: the album is then null too, and FillFileList leaves the list empty. The
// controls get only their starting state here; the first fill waits for OnInitDialog.
CPublishDlg::CPublishDlg(CQuirvelView *view, WebPublishingLibrary *library, QWidget *parent)
    : CMyDialog(ids::IDD_PUBLISH, parent ? parent : static_cast<QWidget *>(view)),
      m_pView(view),
      m_pAlbum(view ? view->GetAlbum() : nullptr),
      m_library(library) {
  setObjectName(QStringLiteral("publishDialog"));
  setWindowTitle(theApp.LoadString(ids::IDS_PUBLISH_WEB_CAPTION));
  setAcceptDrops(true);

  m_list = Named(new QListWidget(this), ids::IDC_PUBLISH_FILES, "files");
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows stay in the order they were added, which is also the order of the package's entries.
  // CAlbumPackage::FindEntry takes the first entry of a name, so the order matters when two files
  // share one.
  m_list->setSortingEnabled(false);
  m_list->setMinimumSize(360, 220);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnListDblClk(); });

  auto *process = new QGroupBox(tr("Process"), this);
  // Radio buttons exclude each other within one parent. The two group boxes therefore give two
  // independent choices, what to process and which pictures to use.
  m_pictures = Named(new QRadioButton(tr("&Pictures"), process), ids::IDC_PUBLISH_PICTURES, "pictures");
  m_html = Named(new QRadioButton(tr("&HTML files and pictures"), process), ids::IDC_PUBLISH_HTML, "html");
  m_subFolders = Named(new QCheckBox(tr("Include sub-folders"), process), ids::IDC_PUBLISH_SUBFOLDERS, "subFolders");
  m_pictures->setChecked(true);
  auto *processLayout = new QVBoxLayout(process);
  processLayout->addWidget(m_pictures);
  processLayout->addWidget(m_html);
  processLayout->addWidget(m_subFolders);

  auto *scope = new QGroupBox(tr("Pictures to use"), this);
  m_all = Named(new QRadioButton(tr("All"), scope), ids::IDC_PUBLISH_ALL, "all");
  m_visible = Named(new QRadioButton(tr("Only visible"), scope), ids::IDC_PUBLISH_VISIBLE, "visible");
  m_selected = Named(new QRadioButton(tr("Only selected"), scope), ids::IDC_PUBLISH_SELECTED, "selected");
  m_all->setChecked(true);
  auto *scopeLayout = new QVBoxLayout(scope);
  scopeLayout->addWidget(m_all);
  scopeLayout->addWidget(m_visible);
  scopeLayout->addWidget(m_selected);
  m_preExtract = Named(new QCheckBox(tr("Pre-e&xtract audio files"), this), ids::IDC_PUBLISH_PREEXTRACT, "preExtract");
  m_preExtract->setChecked(true);

  auto *add = Named(new QPushButton(tr("&Add ..."), this), ids::IDC_PUBLISH_ADD, "add");
  auto *remove = Named(new QPushButton(tr("&Remove"), this), ids::IDC_PUBLISH_REMOVE, "remove");
  m_addExtensions = Named(new QPushButton(tr("Add QPX &extensions"), this), ids::IDC_PUBLISH_ADD_EXTENSIONS, "addExtensions");
  m_start = Named(new QPushButton(tr("&Start"), this), ids::IDC_PUBLISH_START, "start");
  auto *cancel = Named(new QPushButton(tr("Cancel"), this), ids::IDCANCEL, "cancel");
  auto *help = Named(new QPushButton(tr("Help"), this), ids::IDC_HELP_BUTTON, "help");
  // Push buttons in a dialog are auto-default unless told otherwise, and the one with the focus
  // would then take Enter. With that off, Enter goes to Start.
  for (QPushButton *b : {add, remove, m_addExtensions, m_start, cancel, help}) b->setAutoDefault(false);
  m_start->setDefault(true);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(m_addExtensions, &QPushButton::clicked, this, [this] { OnAddExtensions(); });
  connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });

  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {m_start, add, remove, m_addExtensions}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *options = new QHBoxLayout;
  options->addWidget(process);
  options->addWidget(scope);
  auto *left = new QVBoxLayout;
  left->addWidget(m_list, 1);
  left->addLayout(options);
  left->addWidget(m_preExtract);
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);

  // Every option rebuilds the list from the album; the HTML mode may search sub-folders.
  connect(m_pictures, &QRadioButton::clicked, this, [this] {
    // The box keeps its check mark while disabled, and ReadControls still reads it. That has no
    // effect, since AddFolderFiles adds nothing unless the process kind is 1.
    m_subFolders->setEnabled(false);
    ReadControls();
    FillFileList();
  });
  connect(m_html, &QRadioButton::clicked, this, [this] {
    m_subFolders->setEnabled(true);
    ReadControls();
    FillFileList();
  });
  // The element type is spelled out because radio buttons and check boxes have different pointer
  // types, from which no common list type could be deduced.
  for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{m_all, m_visible, m_selected, m_preExtract, m_subFolders})
    connect(b, &QAbstractButton::clicked, this, [this] {
      ReadControls();
      FillFileList();
    });
}

CPublishDlg::~CPublishDlg() = default;

bool CPublishDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Each mode has its own placement name, so each remembers its own window position. OnCancel
  // saves under the same name.
  m_strPlacement = IsWebMode() ? QStringLiteral("WebPost") : QStringLiteral("BuildAlbum");
  RestorePlacement(m_strPlacement);
  if (IsWebMode()) {
    m_addExtensions->hide();
    m_preExtract->hide();
  } else {
    setWindowTitle(theApp.LoadString(ids::IDS_BUILD_SELF_RUNNING));
    // Pictures stays checked from the constructor, so in this mode m_nProcessKind remains 0 and
    // the HTML output folder is not added.
    m_pictures->setEnabled(false);
    m_html->setEnabled(false);
    m_subFolders->setEnabled(false);
    // The whole album goes into the package, unless the user asked for the expert's choices.
    if (!ExpertMode()) {
      // All stays checked as well, which keeps the scope at 0.
      m_visible->setEnabled(false);
      m_selected->setEnabled(false);
    }
    // The package takes the album file from disk, so changes not yet saved would be missing from
    // it. This only warns; the dialog opens all the same.
    if (m_pAlbum && m_pAlbum->IsModified())
      MessageService::show(theApp.LoadString(ids::IDS_SRA_ALBUM_NOT_SAVED), theApp.messages().strCaptionCaution,
                           mb::MB_OK | mb::MB_ICONWARNING, this);
  }
  // Pictures is the choice at opening in both modes, and sub-folders count only for HTML. Clicking
  // the HTML button enables the box.
  m_subFolders->setEnabled(false);
  ReadControls();
  FillFileList();
  return true;
}

void CPublishDlg::ShowHelpTopic() {
  help::ShowTopic(this, IsWebMode() ? ids::IDD_PUBLISH : ids::IDH_BUILD_SELF_RUNNING);
}

void CPublishDlg::OnCancel() {
  SavePlacement(m_strPlacement);
  CMyDialog::OnCancel();
}

void CPublishDlg::ReadControls() {
  m_nProcessKind = m_html->isChecked() ? 1 : 0;
  m_bSubFolders = m_subFolders->isChecked();
  // 0 is all pictures, 1 the visible ones, 2 the selected ones; FillFileList passes the number to
  // the album walk.
  m_nScope = m_selected->isChecked() ? 2 : m_visible->isChecked() ? 1 : 0;
  m_bPreExtract = m_preExtract->isChecked();
}

// Compares the whole text exactly, so two spellings of one path, such as different case, count as
// two files.
bool CPublishDlg::Contains(const QString &path) const {
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->text() == path) return true;
  return false;
}

void CPublishDlg::AddFile(const QString &path, std::uint32_t flags, bool unique) {
  // With unique set, a path already listed keeps its first row and that row's flags. A picture
  // added with flags 0 stays at 0 even if an HTML page then names it with kExtractOnOpen.
  if (path.isEmpty() || (unique && Contains(path))) return;
  // Giving the list as parent appends the item and makes the list its owner.
  auto *item = new QListWidgetItem(path, m_list);
  item->setData(kFlagsRole, flags);
}

QStringList CPublishDlg::Files() const {
  QStringList files;
  for (int i = 0; i < m_list->count(); ++i) files << m_list->item(i)->text();
  return files;
}

// Runs parallel to Files(): the same index means the same row, as long as the list is not changed
// between the two calls.
QList<std::uint32_t> CPublishDlg::FileFlags() const {
  QList<std::uint32_t> flags;
  for (int i = 0; i < m_list->count(); ++i) flags << m_list->item(i)->data(kFlagsRole).toUInt();
  return flags;
}

// Starts from an empty list, so files added or removed by hand and flags set by double-click are
// lost whenever an option is clicked.
void CPublishDlg::FillFileList() {
  WaitCursor wait;
  m_list->clear();
  if (!m_pAlbum || !m_pView) return;
  // The album itself first, when it is a file: the package opens it.
  if (!IsWebMode() && !m_pAlbum->GetPathName().isEmpty()) AddFile(m_pAlbum->GetPathName(), 0, true);
  // Null stands for the album's own play command, whose files come before those of the pictures.
  AddPlayCommandFiles(nullptr);
  const AlbumWalk &walk = m_pView->Walk();
  for (MyPicture *p = walk.GetFirstInScope(m_nScope); p; p = walk.GetNextInScope(m_nScope, p)) {
    const QString path = m_pAlbum->ResolvePicturePath(p);
    if (path.isEmpty() || Contains(path)) continue;
    // The test above has already ruled out a duplicate, so unique is false to spare a second scan
    // of the list.
    AddFile(path, 0, false);
    if (p->Kind() == PictureKind::Html) AddHtmlImages(path);
    AddPlayCommandFiles(p);
  }
  AddFolderFiles(m_pAlbum->sHtmlOutputFolder);
}

void CPublishDlg::AddPlayCommandFiles(MyPicture *picture) {
  if (!m_pAlbum) return;
  const QString text = picture ? picture->sPlayCmd : m_pAlbum->sPlayCmd;
  if (text.isEmpty()) return;
  // The check box decides the flag when the row is made, which is why clicking it rebuilds the
  // list.
  for (const QString &file : PlayCommandFiles(text, m_pAlbum))
    AddFile(file, m_bPreExtract ? PackageFormat::kExtractOnOpen : 0, true);
}

void CPublishDlg::AddHtmlImages(const QString &pagePath) {
  // Images of a page get the extract flag whatever the pre-extract box says.
  for (const QString &file : HtmlPageImages(pagePath)) AddFile(file, PackageFormat::kExtractOnOpen, true);
}

void CPublishDlg::AddFolderFiles(const QString &folder) {
  // An album without an output folder has no folder to add: the current folder is nobody's choice.
  if (m_nProcessKind != 1 || folder.isEmpty()) return;
  for (const QString &file : FolderFiles(folder, m_bSubFolders)) AddFile(file, 0, true);
}

void CPublishDlg::OnAdd() {
  QFileDialog dialog(this, theApp.LoadString(ids::IDS_ADD_FILES_TITLE));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_ADD_FILES_FILTER)));
  if (MessageService::runModal(dialog) != QDialog::Accepted) return;
  // Files picked by hand are added even when already listed.
  for (const QString &file : dialog.selectedFiles()) AddFile(QDir::fromNativeSeparators(file), 0, false);
}

// Deleting an item takes it out of its list. selectedItems() returns a separate list of pointers,
// so the deletions do not disturb the loop.
void CPublishDlg::OnRemove() { qDeleteAll(m_list->selectedItems()); }

void CPublishDlg::OnAddExtensions() {
  if (IsWebMode()) return;
  for (const QuirvelXtension *plugin : theApp.m_plugins)
    if (plugin && (plugin->m_nFlags & QuirvelXtension::kPackage)) AddFile(plugin->m_strPath, 0, false);
}

void CPublishDlg::OnListDblClk() {
  if (IsWebMode() || !ExpertMode()) return;
  QListWidgetItem *item = m_list->currentItem();
  if (!item) return;
  const std::uint32_t flags = item->data(kFlagsRole).toUInt();
  // The default button shows the present state: Yes when the file is already marked for
  // extraction, No when it is not.
  const unsigned defaultButton = (flags & PackageFormat::kExtractOnOpen) ? mb::MB_DEFBUTTON1 : mb::MB_DEFBUTTON2;
  const int answer = MessageService::show(theApp.LoadString(ids::IDS_SRA_PRE_EXTRACT), theApp.messages().strCaptionCaution,
                                          mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION | defaultButton, this);
  // Only the extract bit changes and other flags are kept: flags 0 become 1 on Yes, and 1 becomes
  // 0 on No. Cancel leaves the row alone.
  if (answer == mb::IDYES) item->setData(kFlagsRole, flags | PackageFormat::kExtractOnOpen);
  else if (answer == mb::IDNO) item->setData(kFlagsRole, flags & ~PackageFormat::kExtractOnOpen);
}

void CPublishDlg::dragEnterEvent(QDragEnterEvent *event) {
  // Qt delivers a drop only if the drag was accepted on entering, so without this dropEvent would
  // not be called.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CPublishDlg::dropEvent(QDropEvent *event) {
  ReadControls();
  // URLs that are not local files are skipped, while the drop as a whole is still accepted.
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) AddFile(url.toLocalFile(), 0, false);
  event->acceptProposedAction();
}

void CPublishDlg::OnStart() {
  if (m_list->count() == 0) return;
  if (IsWebMode()) PublishOnTheWeb();
  else BuildSelfRunningAlbum();
}

void CPublishDlg::PublishOnTheWeb() {
  // The library is dereferenced here, so this path needs a non-null one; RunBuildSelfRunningAlbum
  // passes null.
  const WebPublishResult result = PostToWebPublishing(*m_library, Files(), m_pView ? m_pView->window() : this);
  // A diagnostic line for whoever started the program from a terminal; the service's own pages
  // told the user what happened.
  std::printf("WpPost returned 0x%x which means %s\n", result.code, qPrintable(result.text));
  // Output to a pipe or file is buffered in blocks; flushing makes the line appear at once.
  std::fflush(stdout);
}

void CPublishDlg::BuildSelfRunningAlbum() {
  // The package opens the album file it carries: an album that was never saved has none.
  if (!m_pAlbum || m_pAlbum->GetPathName().isEmpty()) {
    MessageService::show(theApp.LoadString(ids::IDS_SRA_NEVER_SAVED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_SRA_FILTER)));
  // The album's name without its extension: the package is a program, and programs here have none.
  const QFileInfo album(m_pAlbum->GetPathName());
  dialog.setDirectory(album.absolutePath());
  // completeBaseName drops only the last extension: "trip.2.abc" suggests "trip.2".
  dialog.selectFile(album.completeBaseName());
  if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString target = dialog.selectedFiles().first();
  if (target.isEmpty()) return;

  // Declared outside the block below so that the wait cursor and the package are gone before a
  // message box opens.
  int result;
  {
    WaitCursor wait;
    CAlbumPackage package;
    // A file that cannot be opened now is left out; the others are packed.
    for (int i = 0; i < m_list->count(); ++i)
      package.AddFile(m_list->item(i)->text(), m_list->item(i)->data(kFlagsRole).toUInt());
    // No progress callback is given, so the last argument goes unused.
    result = package.Build(ViewerPath(), target, {}, this);
  }
  int message = 0;
  switch (result) {
    case PackageResult::Success: {
      const int answer = MessageService::show(theApp.LoadString(ids::IDS_SRA_BUILT).arg(QDir::toNativeSeparators(target)),
                                              windowTitle(), mb::MB_YESNO | mb::MB_ICONQUESTION, this);
      // The program just built, started as the user asked: it is the job, not outside input.
      if (answer == mb::IDYES && !QProcess::startDetached(target, {}, QFileInfo(target).absolutePath()))
        MessageService::show(theApp.LoadString(ids::IDS_SRA_NOT_STARTED).arg(QDir::toNativeSeparators(target)),
                             theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
      return;
    }
    // Build also returns this code when the target file cannot be created, not only when the
    // viewer cannot be read.
    case PackageResult::ViewerNotCopied: message = ids::IDS_SRA_VIEWER_NOT_COPIED; break;
    case PackageResult::CannotWrite: message = ids::IDS_SRA_WRITE_FAILED; break;
    case PackageResult::CannotRead: message = ids::IDS_SRA_READ_FAILED; break;
    case PackageResult::TooLarge: message = ids::IDS_SRA_TOO_LARGE; break;
    default: return;  // nothing could be added: nothing was built, and nothing is said
  }
  MessageService::show(theApp.LoadString(message), theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
}

void RunBuildSelfRunningAlbum(CQuirvelView *view) {
  if (!view) return;
  // The null library is what sets this dialog apart from one for web publishing. It lives on the
  // stack for the length of the modal run.
  CPublishDlg dialog(view, nullptr);
  dialog.DoModal();
}

void InstallPublishDialogs() {
  // The view class is handed one function for both dialogs, and the flag picks which one runs.
  CQuirvelView::SetPublishDialog([](CQuirvelView &view, bool web) {
    if (web) RunWebPublishing(&view);
    else RunBuildSelfRunningAlbum(&view);
  });
}
