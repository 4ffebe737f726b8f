// The General, welcome, add-pictures and viewer pages of the album information sheet, and what
// every page of the sheet shares.
#include "settings/albuminfopages.h"

#include "core/playcommandtext.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <limits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/services.h"
#include "core/strftime.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/albuminfosheet.h"
#include "settings/setuppages.h"
#include "windows/ctrlid.h"
#include "windows/mydialog.h"

namespace {

using albuminfo::Control;

using albuminfo::Label;

using albuminfo::SetFlag;

// A number in the user's form or the C form.
std::optional<double> ParseNumber(const QString &text) {
  // The user's locale is tried first, so text that both forms can read gets its local meaning; the
  // C form, with a dot for the decimals, is only the fallback.
  bool ok = false;
  double value = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok) value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString FormatDate(std::int32_t time) { return FormatLocalTime(time, theApp.settings().strDateTimeFormat, 256); }

}  // namespace

// --- shared ---

QWidget *albuminfo::UpDown(int id, const char *name, QWidget *parent, const std::function<void(int)> &move) {
  auto *box = Control(new QWidget(parent), id, name);
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // -1 comes first, so the up arrow sits above the down arrow and a click on it moves towards the
  // start of a list.
  for (int delta : {-1, 1}) {
    auto *b = new QToolButton(box);
    b->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
    b->setObjectName(QLatin1String(delta < 0 ? "moveUp" : "moveDown"));
    // The lambda keeps its own copy of move, because the caller's function object may be gone by
    // the time of a click. With box as the context object, the connection ends when the control is
    // destroyed.
    QObject::connect(b, &QToolButton::clicked, box, [move, delta] { move(delta); });
    layout->addWidget(b);
  }
  return box;
}

QLabel *albuminfo::Label(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  if (buddy) label->setBuddy(buddy);
  return label;
}

// Works on a copy, so the album's own string is untouched. A lone CR is left as it is; only CR LF
// pairs become LF.
QString EditText(const QString &albumText) { return QString(albumText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QString AlbumText(const QString &editText) {
  // Pairs already present are first reduced to LF, so they are not doubled: "a\r\nb" and "a\nb"
  // both give "a\r\nb", not "a\r\r\nb".
  return EditText(editText).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

CAlbumInfoPage::CAlbumInfoPage(int templateId, CAlbumInfoPropSheet *sheet, unsigned wizardButtons)
    : CSetupPage(templateId), m_pAlbumSheet(sheet), m_nWizardButtons(wizardButtons) {}

bool CAlbumInfoPage::OnSetActive() {
  // Outside wizard mode the sheet's buttons are left alone. In the wizard the mask must be set
  // again at every activation, since the page shown before may have asked for other buttons.
  if (theApp.opening().bWizardMode && GetSheet()) GetSheet()->SetWizardButtons(m_nWizardButtons);
  return true;
}

void CAlbumInfoPage::RefuseInput(QWidget *control, const QString &text) { RefuseControlInput(this, control, text); }

// --- General ---

CAlbumInfoGeneralPage::CAlbumInfoGeneralPage(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_GENERAL, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("General settings"));
  // Needed for dragEnterEvent and dropEvent to be called, through which music files can be dropped
  // on the page.
  setAcceptDrops(true);
  m_title = Control(new QLineEdit(this), 1008, "title");
  m_comment = Control(new QPlainTextEdit(this), 1104, "comment");
  // Tab moves on to the next control instead of putting a tab character into the comment.
  m_comment->setTabChangesFocus(true);
  m_created = Control(new QLabel(this), 1011, "created");
  m_modified = Control(new QLabel(this), 1013, "modified");
  m_pictures = Control(new QLabel(this), 1010, "pictures");
  m_version = Control(new QLabel(this), 1182, "version");
  m_compressed = Control(new QCheckBox(QStringLiteral("Compre&ssed"), this), 1296, "compressed");
  m_delay = Control(new QLineEdit(this), 1009, "delay");
  m_autoflip = Control(new QCheckBox(QStringLiteral("Auto&flip"), this), 1114, "autoflip");
  m_relative = Control(new QCheckBox(QStringLiteral("Use &relative path"), this), 1019, "relativePath");
  m_transitions = Control(new QCheckBox(QStringLiteral("Use sl&ide transitions"), this), 1487, "transitions");
  m_music = Control(new QPlainTextEdit(this), 1165, "music");
  m_music->setTabChangesFocus(true);
  // Each line of this text is one play line, so a long one scrolls sideways rather than looking
  // like several.
  m_music->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_displayMode = Control(new QComboBox(this), 1012, "displayMode");
  auto *addMusic = Control(new QPushButton(QStringLiteral("&Add..."), this), 1569, "addMusic");
  connect(addMusic, &QPushButton::clicked, this, &CAlbumInfoGeneralPage::OnAddMusic);
  // These labels can't be edited, but their text can be selected with the mouse and copied.
  for (QLabel *l : {m_created, m_modified, m_pictures, m_version}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // Four columns hold two label and field pairs per row; the long fields span the last three.
  // Extra height goes to rows 1 and 7, the two multi-line texts.
  auto *grid = new QGridLayout(this);
  grid->addWidget(Label(QStringLiteral("Alb&um title:"), m_title, this), 0, 0);
  grid->addWidget(m_title, 0, 1, 1, 3);
  grid->addWidget(Label(QStringLiteral("&Comment:"), m_comment, this), 1, 0, Qt::AlignTop);
  grid->addWidget(m_comment, 1, 1, 1, 3);
  grid->addWidget(Label(QStringLiteral("Created:"), nullptr, this), 2, 0);
  grid->addWidget(m_created, 2, 1);
  grid->addWidget(Label(QStringLiteral("Modified:"), nullptr, this), 2, 2);
  grid->addWidget(m_modified, 2, 3);
  grid->addWidget(Label(QStringLiteral("Pictures:"), nullptr, this), 3, 0);
  grid->addWidget(m_pictures, 3, 1);
  grid->addWidget(Label(QStringLiteral("Version:"), nullptr, this), 3, 2);
  grid->addWidget(m_version, 3, 3);
  grid->addWidget(Label(QStringLiteral("Default dela&y:"), m_delay, this), 4, 0);
  grid->addWidget(m_delay, 4, 1);
  grid->addWidget(Label(QStringLiteral("Display mo&de:"), m_displayMode, this), 4, 2);
  grid->addWidget(m_displayMode, 4, 3);
  grid->addWidget(m_compressed, 5, 0, 1, 2);
  grid->addWidget(m_autoflip, 5, 2, 1, 2);
  grid->addWidget(m_relative, 6, 0, 1, 2);
  grid->addWidget(m_transitions, 6, 2, 1, 2);
  grid->addWidget(Label(QStringLiteral("Bac&kground music:"), m_music, this), 7, 0, Qt::AlignTop);
  grid->addWidget(m_music, 7, 1, 1, 3);
  grid->addWidget(addMusic, 8, 3, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(1, 1);
  grid->setRowStretch(7, 1);
}

// Only the page's members are filled at first, as the controls get their values in OnInitDialog. A
// call while the page is open goes on to Fill and overwrites what the user has typed.
void CAlbumInfoGeneralPage::LoadFrom(const CQuirvelDoc &album) {
  m_strTitle = album.sAlbumTitle;
  m_strComment = album.sAlbumComment;
  m_strCreated = FormatDate(album.dateCreated);
  m_strModified = FormatDate(album.dateLastSaved);
  int all = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) ++all;
  // The lowest-numbered place marker in the text resource receives the count of the whole list,
  // the next one the visible count. An edited resource text must keep that numbering.
  m_strPictures = theApp.LoadString(ids::IDS_PICTURE_COUNT).arg(all).arg(album.GetVisiblePictureCount());
  const std::uint32_t version = std::uint32_t(album.nVersion);
  // The two low bytes are shown as two hex digits each, so 0x0310 reads "03.10" and 0x010A reads
  // "01.0a". Higher bits are not shown.
  m_strVersion = QStringLiteral("%1.%2").arg((version >> 8) & 0xFF, 2, 16, QLatin1Char('0')).arg(version & 0xFF, 2, 16, QLatin1Char('0'));
  const std::uint32_t flags = album.FlagsLow();
  m_bCompressed = flags & AlbumFlag::CompressedThumbnails;
  m_bAutoflip = flags & AlbumFlag::AutoFlip;
  m_bRelative = flags & AlbumFlag::Relocatable;
  m_bTransitions = flags & AlbumFlag::SlideTransitions;
  // The album counts in tenths and the page in seconds: 35 becomes 3.5. Store turns it back.
  m_dDelay = album.nDelaySlideshow * 0.1;
  m_strMusic = album.sPlayCmd;
  m_nDisplayMode = int(flags & AlbumFlag::DisplayModeMask);
  if (IsOpened()) Fill();
}

bool CAlbumInfoGeneralPage::OnInitDialog() {
  // The modes must be in the combo box before Fill runs, because Fill looks up the album's mode
  // among the entries. Clearing first keeps a second run from doubling them.
  m_displayMode->clear();
  AddDisplayModes(m_displayMode);
  Fill();
  return CAlbumInfoPage::OnInitDialog();
}

void CAlbumInfoGeneralPage::Fill() {
  m_title->setText(m_strTitle);
  m_comment->setPlainText(EditText(m_strComment));
  m_created->setText(m_strCreated);
  m_modified->setText(m_strModified);
  m_pictures->setText(m_strPictures);
  m_version->setText(m_strVersion);
  m_compressed->setChecked(m_bCompressed);
  m_autoflip->setChecked(m_bAutoflip);
  m_relative->setChecked(m_bRelative);
  m_transitions->setChecked(m_bTransitions);
  // Fifteen digits hide the error of the multiplication by 0.1: 3 tenths come out as
  // 0.30000000000000004 but are shown as 0.3. The locale used here is the one ParseNumber tries
  // first, so the text reads back.
  m_delay->setText(QLocale().toString(m_dDelay, 'g', 15));
  m_music->setPlainText(EditText(m_strMusic));
  // A mode that is not among the entries gives index -1, which leaves the box without a selection;
  // ReadControls and Store then carry that through as "no change".
  m_displayMode->setCurrentIndex(m_displayMode->findData(m_nDisplayMode));
}

bool CAlbumInfoGeneralPage::ReadControls() {
  // A page never opened has no values in its controls yet; the members from LoadFrom stand, and
  // reading the controls would replace them with blanks.
  if (!IsOpened()) return true;
  // The delay is the only input that can be refused, so it is checked before any member changes.
  // After a refusal the page still holds its former values as a whole.
  const std::optional<double> delay = ParseNumber(m_delay->text());
  if (!delay) {
    RefuseInput(m_delay, theApp.LoadString(ids::IDS_ENTER_NUMBER));
    return false;
  }
  // The album keeps tenths of a second in a signed 32-bit number.
  constexpr double kMaxDelay = std::numeric_limits<std::int32_t>::max() / 10;
  // The limit comes from an integer division, 2147483647 / 10 = 214748364 seconds. Times ten that
  // is 2147483640, which still fits when Store converts it.
  if (*delay < 0 || *delay > kMaxDelay) {
    RefuseInput(m_delay, theApp.LoadString(ids::IDS_DELAY_RANGE).arg(QString::number(std::int64_t(kMaxDelay))));
    return false;
  }
  m_dDelay = *delay;
  m_strTitle = m_title->text();
  m_strComment = AlbumText(m_comment->toPlainText());
  m_bCompressed = m_compressed->isChecked();
  m_bAutoflip = m_autoflip->isChecked();
  m_bRelative = m_relative->isChecked();
  m_bTransitions = m_transitions->isChecked();
  m_strMusic = AlbumText(m_music->toPlainText());
  m_nDisplayMode = m_displayMode->currentIndex() >= 0 ? m_displayMode->currentData().toInt() : -1;
  return true;
}

// Writes the members, not the controls, so ReadControls must have succeeded first for the user's
// edits to arrive.
void CAlbumInfoGeneralPage::Store(CQuirvelDoc &album, int sortedKeywords) const {
  album.sAlbumTitle = m_strTitle;
  album.sAlbumComment = m_strComment;
  // Tenths of a second, the fraction cut off; a hair of rounding error must not cost a tenth.
  album.nDelaySlideshow = std::int32_t(std::floor(m_dDelay * 10 + 1e-9));
  // The flags are read from the album at this moment and only this page's bits are replaced, so
  // bits stored by other pages survive.
  std::uint32_t flags = album.FlagsLow();
  // The whole mode field is cleared before the new mode is put in; otherwise bits of the old mode
  // would mix with it. A mode of -1 skips this and keeps the album's.
  if (m_nDisplayMode >= 0) flags = (flags & ~std::uint32_t(AlbumFlag::DisplayModeMask)) | std::uint32_t(m_nDisplayMode);
  SetFlag(flags, AlbumFlag::Relocatable, m_bRelative);
  SetFlag(flags, AlbumFlag::AutoFlip, m_bAutoflip);
  SetFlag(flags, AlbumFlag::SlideTransitions, m_bTransitions);
  SetFlag(flags, AlbumFlag::CompressedThumbnails, m_bCompressed);
  if (sortedKeywords >= 0) SetFlag(flags, AlbumFlag::SortedKeywords, sortedKeywords != 0);
  album.SetFlagsLow(flags);
  album.sPlayCmd = m_strMusic;
}

// Changes only the text in the control; m_strMusic follows at the next ReadControls. A file
// without a play line is reported by name and skipped, and the remaining files are still added.
void CAlbumInfoGeneralPage::AddMusicFiles(const QStringList &paths) {
  QStringList lines;
  for (const QString &path : paths) {
    QString line;
    if (!BuildPlayCommandForFile(path, line)) {
      MessageService::show(theApp.LoadString(ids::IDS_MUSIC_NOT_PLAYABLE).arg(QFileInfo(path).fileName()),
                           theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
      continue;
    }
    lines << line;
  }
  // With nothing to add, the control is not touched, since setPlainText would reset its cursor and
  // undo history.
  if (lines.isEmpty()) return;
  QString text = m_music->toPlainText();
  if (!text.isEmpty()) text += QLatin1Char('\n');
  text += lines.join(QLatin1Char('\n'));
  m_music->setPlainText(text);
}

void CAlbumInfoGeneralPage::OnAddMusic() {
  // The file chooser is a replaceable service and may be unset; the button then does nothing.
  if (!Services().chooseFileToOpen) return;
  const QStringList filters = DialogFilters(theApp.LoadString(ids::IDS_MUSIC_FILTER));
  const QString path = Services().chooseFileToOpen(this, QString(), filters);
  if (!path.isEmpty()) AddMusicFiles({path});
}

void CAlbumInfoGeneralPage::dragEnterEvent(QDragEnterEvent *event) {
  // Any list of URLs is welcomed here, web links included; dropEvent sorts out the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CAlbumInfoGeneralPage::dropEvent(QDropEvent *event) {
  QStringList paths;
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // If no URL was a local file the list is empty, and AddMusicFiles returns without a change.
  AddMusicFiles(paths);
  event->acceptProposedAction();
}

// --- welcome ---

CAlbumInfoNewFilePage::CAlbumInfoNewFilePage(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_WELCOME, sheet, CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("Welcome to Quirvel !"));
  auto *picture = new QLabel(this);
  picture->setPixmap(QApplication::windowIcon().pixmap(96, 96));
  // An application without a window icon gives a null pixmap; the style's folder icon then fills
  // the space.
  if (picture->pixmap().isNull())
    picture->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(96, 96));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  m_text = Control(new QPlainTextEdit(this), 1383, "welcomeText");
  m_text->setReadOnly(true);
  m_dontShow = Control(new QCheckBox(QStringLiteral("&Don't display this wizard when creating an album"), this), 1145,
                       "dontShowWizard");
  m_read = Control(new QPushButton(QStringLiteral("&I've read the above text"), this), 1384, "readText");
  m_timer = new QTimer(this);
  m_timer->setInterval(200);
  connect(m_timer, &QTimer::timeout, this, &CAlbumInfoNewFilePage::OnTimer);
  connect(m_read, &QPushButton::clicked, this, &CAlbumInfoNewFilePage::OnReadText);
  // clicked is sent for user clicks only, not for setChecked, so setting the box in OnInitDialog
  // does not write the profile.
  connect(m_dontShow, &QCheckBox::clicked, this, &CAlbumInfoNewFilePage::OnDontShowWizard);
  auto *grid = new QGridLayout(this);
  grid->addWidget(picture, 0, 0, 2, 1);
  grid->addWidget(m_text, 0, 1);
  grid->addWidget(m_read, 1, 1, Qt::AlignRight);
  grid->addWidget(m_dontShow, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
}

// Locks the wizard on this page: Cancel, Next and closing are blocked until OnReadText. The button
// that leads there is itself disabled until the countdown has run out.
bool CAlbumInfoNewFilePage::OnInitDialog() {
  // The profile holds the version for which the box was ticked, not a plain yes or no. After a
  // version change the strings differ and the box starts unticked again.
  m_dontShow->setChecked(theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("NoWizNewFile")) ==
                         theApp.m_strVersion);
  m_text->setPlainText(theApp.LoadString(ids::IDS_WIZARD_CAUTION).remove(QLatin1Char('\r')));
  if (CMyPropSheet *sheet = GetSheet()) {
    // Comes before the button lookups. GetButton can still return null, so each result is checked.
    sheet->EnsureInitialized();
    if (QPushButton *cancel = sheet->GetButton(ids::IDCANCEL)) cancel->setEnabled(false);
    if (QPushButton *next = sheet->GetButton(ids::ID_WIZNEXT)) next->setEnabled(false);
  }
  Sheet()->m_bCloseBlocked = true;
  // Eight ticks of 200 ms keep the button disabled for about 1.6 seconds.
  m_nCountdown = 8;
  m_timer->start();
  m_read->setEnabled(false);
  m_text->setFocus();
  return CAlbumInfoPage::OnInitDialog();
}

bool CAlbumInfoNewFilePage::OnSetActive() {
  // Replaces the base behaviour, which would enable Next at once. With the text unread the mask is
  // 0; on a return from a later page m_bTextRead is true and Next is available.
  if (theApp.opening().bWizardMode && GetSheet()) GetSheet()->SetWizardButtons(m_bTextRead ? CMyPropSheet::PSWIZB_NEXT : 0);
  return true;
}

// From 8 the count goes 7, 6, ... 0: the text is selected at 7, 5, 3 and 1 and cleared between.
// The last tick is even, so the flashing ends with nothing selected.
void CAlbumInfoNewFilePage::OnTimer() {
  --m_nCountdown;
  // The caution flashes: selected on odd counts.
  QTextCursor cursor = m_text->textCursor();
  if (m_nCountdown % 2) cursor.select(QTextCursor::Document);
  else cursor.clearSelection();
  m_text->setTextCursor(cursor);
  m_text->ensureCursorVisible();
  if (m_nCountdown <= 0) {
    // Only the button for having read the text is released here; Next, Cancel and closing still
    // wait for the click on it.
    m_timer->stop();
    m_read->setEnabled(true);
  }
}

void CAlbumInfoNewFilePage::OnReadText() {
  // The method is public and may be called before the countdown ends; a timer still running would
  // go on flashing the new text.
  m_timer->stop();
  m_nCountdown = 0;
  // Must be remembered beyond this call, because OnSetActive sets the buttons afresh each time the
  // page is shown.
  m_bTextRead = true;
  if (CMyPropSheet *sheet = GetSheet()) {
    if (QPushButton *cancel = sheet->GetButton(ids::IDCANCEL)) cancel->setEnabled(true);
    sheet->SetWizardButtons(CMyPropSheet::PSWIZB_NEXT);
  }
  m_text->setPlainText(theApp.LoadString(ids::IDS_WIZARD_INTRO).remove(QLatin1Char('\r')));
  m_read->hide();
  // Lifts the block set in OnInitDialog; every path out of this page depends on it.
  Sheet()->m_bCloseBlocked = false;
}

void CAlbumInfoNewFilePage::OnDontShowWizard() {
  // Unticking stores "0" instead of removing the entry; it does not match the version string
  // compared in OnInitDialog, so the box comes up unticked.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("NoWizNewFile"),
                            m_dontShow->isChecked() ? theApp.m_strVersion : QStringLiteral("0"));
}

// --- add pictures ---

CAlbumInfoAddPicPage::CAlbumInfoAddPicPage(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_ADDPICTURES, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_FINISH) {
  setWindowTitle(QStringLiteral("Adding pictures to the new album"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Now you can add pictures in your new album."), this));
  const struct {
    int id, command;
    const char *group, *name;
    QStyle::StandardPixmap icon;
  } buttons[] = {{1143, ids::ID_ADD_FILES, "Add pictures by selecting files", "addFiles", QStyle::SP_FileIcon},
                 {1144, ids::ID_ADD_FOLDER, "Add pictures by scanning folders", "addFolder", QStyle::SP_DirIcon}};
  // Each table row gives one group with one button; the group's title serves as the button's tool
  // tip too, as the button has only an icon.
  for (const auto &b : buttons) {
    auto *group = new QGroupBox(QString::fromLatin1(b.group), this);
    auto *row = new QHBoxLayout(group);
    auto *button = Control(new QPushButton(style()->standardIcon(b.icon), QString(), group), b.id, b.name);
    button->setIconSize(QSize(32, 32));
    button->setToolTip(QString::fromLatin1(b.group));
    // Copied out of the table because the lambda runs long after the constructor's local array is
    // gone.
    const int command = b.command;
    connect(button, &QPushButton::clicked, this, [this, command] { RunAddCommand(command); });
    row->addWidget(button);
    row->addStretch(1);
    layout->addWidget(group);
  }
  auto *note = new QLabel(QStringLiteral("Note: You can stop the loading of the pictures at any time by pressing the "
                                         "Esc key."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch(1);
}

bool CAlbumInfoAddPicPage::OnSetActive() {
  // This override does not consult the mask given to the constructor, so a change to this page's
  // buttons has to be made in both places.
  if (theApp.opening().bWizardMode && GetSheet())
    GetSheet()->SetWizardButtons(CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_FINISH);
  return true;
}

// Works in a fixed order: sizes, then custom fields, then the add command, so that new pictures
// meet an album that is already set up. Both buttons may be used, one after the other, and each
// use repeats all the steps.
void CAlbumInfoAddPicPage::RunAddCommand(int command) {
  CAlbumInfoPropSheet *sheet = Sheet();
  CQuirvelDoc &album = sheet->Album();
  // Pictures are made at the sizes chosen, and the plug-ins fill the fields defined, as they arrive.
  if (CAlbumInfoColorPage *color = sheet->ColorPage(); color->IsOpened()) {
    // A refused input on the color page stops here, before the album is changed or a picture is
    // added. If that page was never opened, the album keeps its sizes.
    if (!color->ReadControls()) return;
    album.nThumbSize = color->m_nThumbSize;
    album.nSlideSize = color->m_nSlideSize;
  }
  if (CAlbumInfoCField *fields = sheet->FieldsPage(); fields->IsOpened()) fields->Apply();
  // The sheet stays up (hiding a modal sheet would end it); the add command's dialogs come over it.
  if (g_pMainFrame) {
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The command has been handled when it returns, which the check for pictures below relies on.
    AppMessageEvent message(msg::WM_COMMAND, std::uintptr_t(command), 0);
    QCoreApplication::sendEvent(g_pMainFrame->GetMessageTarget(), &message);
  }
  // Looks at the album rather than at the command's outcome: after an add that brought no pictures
  // to an empty album, Cancel stays as it was.
  if (album.pFirstPicture)
    if (QPushButton *cancel = sheet->GetButton(ids::IDCANCEL)) cancel->setEnabled(false);
}

// --- viewer ---

CAlbumInfoViewerSettings::CAlbumInfoViewerSettings(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_VIEWER, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("Album Viewer settings"));
  // This table drives the whole page: loading, reading and storing all run over m_boxes, which is
  // built from it. A new plain option needs only a new row; one shown inverted also needs the
  // special case in OnInitDialog and ReadControls.
  const struct {
    int id;
    std::uint64_t bit;
    const char *text, *name;
  } boxes[] = {
      {1390, AlbumFlag::ViewerAutoStart, "Auto &start album", "autoStart"},
      {1391, AlbumFlag::ViewerAutoClose, "Auto &close album", "autoClose"},
      {1399, AlbumFlag::PlayOnce, "&Play slideshow one time only", "playOnce"},
      {1412, AlbumFlag::Protected, "&Forbid picture copy", "forbidCopy"},
      {1440, AlbumFlag::NoNavigationBar, "&Use the navigation bar", "navigationBar"},
      {1441, AlbumFlag::ViewerSettingsHere, "To &enable these settings in Quirvel aswell,\nselect this option.",
       "settingsHere"},
  };
  auto *layout = new QVBoxLayout(this);
  for (const auto &b : boxes) {
    auto *box = Control(new QCheckBox(QString::fromLatin1(b.text), this), b.id, b.name);
    // Bits are narrowed to the low flag word, so only flags within the lower 32 bits can be listed
    // here.
    m_boxes.append({box, std::uint32_t(b.bit)});
    layout->addWidget(box);
  }
  m_copyright = Control(new QPlainTextEdit(this), 1460, "copyright");
  m_copyright->setTabChangesFocus(true);
  layout->addWidget(Label(QStringLiteral("Copyright notice:"), m_copyright, this));
  layout->addWidget(m_copyright, 1);
  auto *note = new QLabel(QStringLiteral("Note: These settings have effect only when the album is played with QuirvelViewer."), this);
  note->setWordWrap(true);
  layout->addWidget(note);
}

// Fills the members only. Unlike the General page, an open page is not refreshed, so this has to
// run before OnInitDialog for the controls to show the album's values.
void CAlbumInfoViewerSettings::LoadFrom(const CQuirvelDoc &album) {
  m_nFlags = album.FlagsLow();
  m_strCopyright = album.sAlbumCopyright;
}

bool CAlbumInfoViewerSettings::OnInitDialog() {
  for (const auto &[box, bit] : m_boxes) {
    // The navigation bar box shows the bit's opposite.
    const bool set = m_nFlags & bit;
    box->setChecked(bit == AlbumFlag::NoNavigationBar ? !set : set);
  }
  m_copyright->setPlainText(EditText(m_strCopyright));
  return CAlbumInfoPage::OnInitDialog();
}

// Undoes the inversion made in OnInitDialog: a ticked navigation bar box clears NoNavigationBar.
// m_nFlags therefore holds the bits in the album's own sense, and its bits outside the table stay
// as loaded.
bool CAlbumInfoViewerSettings::ReadControls() {
  if (!IsOpened()) return true;
  for (const auto &[box, bit] : m_boxes)
    SetFlag(m_nFlags, bit, bit == AlbumFlag::NoNavigationBar ? !box->isChecked() : box->isChecked());
  m_strCopyright = AlbumText(m_copyright->toPlainText());
  return true;
}

void CAlbumInfoViewerSettings::Store(CQuirvelDoc &album) const {
  std::uint32_t flags = album.FlagsLow();
  // Copies just the listed bits into the album's current flags. Writing m_nFlags back whole would
  // bring back the other bits as they were at loading and undo what another page has stored since.
  // No inversion is needed, as ReadControls has already made it.
  for (const auto &[box, bit] : m_boxes) SetFlag(flags, bit, m_nFlags & bit);
  album.SetFlagsLow(flags);
  album.sAlbumCopyright = m_strCopyright;
}
