// The Picture information dialog of the album windows: one picture, the selected pictures, or
// read-only.
#include "settings/pictureinfodlg.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/playcommandtext.h"
#include "core/strftime.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/controls/colorbutton.h"
#include "windows/controls/fieldeditor.h"
#include "windows/controls/reportlistbox.h"
#include "windows/controls/splitterbar.h"
#include "windows/controls/updownctrl.h"
#include "windows/ctrlid.h"
#include "windows/helpservice.h"
#include "windows/quirvelview.h"

// Shows one picture's facts, texts, marks, keywords and custom fields, or the merged state of the
// selected pictures, and writes the edits back. OnInitDialog builds one row per keyword and custom
// field, and FillFields loads their values. Edits stay in the controls, m_kwState and m_values
// until ApplyToPicture or ApplyToSelection stores them. In single mode OnNavigate saves a copy of
// a picture, writes it and loads the next, so OnCancel has to restore those copies, while OnOK
// drops them. The split share is static: a later dialog in the same run starts with it.
int CPictureInfoDlg::s_nSplitPercent = 30;

namespace {

// The same key serves RestorePlacement in OnInitDialog and SavePlacement in done(); with two
// different keys the position would not come back.
const QString kPlacementName = QStringLiteral("PictInfo");
// Also the width of the click area: OnFieldListClick takes an x below this as a click on the
// line's icon.
constexpr int kIconWidth = 16;
constexpr int kIconEmptyBox = 0;  // drawn for a keyword the picture does not carry
// Has to equal the fill colour in IconStrip, since LoadIcons receives it as the colour to mask
// out.
constexpr COLORREF kMaskColor = RGB(0, 255, 255);

// The line icons: an empty box (0), a ticked box (1, 23), a box left as it is (2) and a box not
// applied (22), on the mask colour.
QImage IconStrip(const QPalette &palette) {
  // The strip is indexed by icon number and the highest one used is 23, hence 24 cells. Cells
  // without a drawing stay entirely in the mask colour.
  QImage strip(kIconWidth * 24, kIconWidth, QImage::Format_RGB32);
  strip.fill(QColor(0, 255, 255));
  // Drawn without smoothing: every pixel is the mask colour or a colour of its own.
  QPainter p(&strip);
  const auto box = [&](int index, const QColor &frame) {
    // The frame's one-pixel pen reaches one pixel past the 11 by 11 fill, to 13, so the box stays
    // inside its 16-pixel cell.
    const QRect r(index * kIconWidth + 2, 2, 11, 11);
    p.fillRect(r, palette.color(QPalette::Base));
    p.setPen(frame);
    p.drawRect(r);
    return r;
  };
  // For cell 0 the box runs from 2 to 12, so the tick goes from (4,7) down to (7,10) and up to
  // (10,4), inside the frame.
  const auto tick = [&](const QRect &r, const QColor &colour) {
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygon{QPoint(r.left() + 2, r.center().y()), QPoint(r.left() + 5, r.bottom() - 2),
                            QPoint(r.right() - 2, r.top() + 2)});
  };
  const QColor text = palette.color(QPalette::Text);
  const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
  box(kIconEmptyBox, text);
  tick(box(CPictureInfoDlg::kAssigned, text), text);
  const QRect some = box(CPictureInfoDlg::kLeaveAlone, text);
  p.fillRect(some.adjusted(3, 3, -2, -2), grey);
  box(CPictureInfoDlg::kIconNotApplied, grey);
  tick(box(CPictureInfoDlg::kIconApplied, text), text);
  return strip;
}

// Play commands are kept with CR LF between their lines; the edit shows plain line breaks.
QString PlayForEdit(const QString &stored) { return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Expects bare line feeds, as toPlainText() gives them: "a\nb" is stored as "a\r\nb". Text that
// already held CR LF would get a second CR.
QString PlayForStore(const QString &shown) { return QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

// Sets or clears the bit and tells whether lStatus really changed. The callers add these results
// up to decide whether the album is marked modified, so an equal value must give false.
bool SetBit(MyPicture *picture, std::uint32_t bit, bool on) {
  const std::uint32_t status = on ? (picture->lStatus | bit) : (picture->lStatus & ~bit);
  if (status == picture->lStatus) return false;
  picture->lStatus = status;
  return true;
}

// Like SetBit, reports true only for a real difference, so that writing the same text again does
// not count as a change.
bool SetText(QString &target, const QString &text) {
  if (target == text) return false;
  target = text;
  return true;
}

// Kinds of values the dialog shows but cannot edit: date and time, integer, float.
bool IsKeptKind(int kind) { return kind == 3 || kind == 4 || kind == 5; }

}  // namespace

// The album's modified state is taken here, before navigation can write anything; OnCancel puts it
// back after undoing those writes.
CPictureInfoDlg::CPictureInfoDlg(CQuirvelView *view, MyPicture *picture, bool readOnly, bool selectionMode,
                                 QWidget *parent)
    : CMyDialog(ids::IDD_PICTURE_INFO, parent),
      m_pView(view),
      m_picture(picture),
      m_bReadOnly(readOnly),
      m_bSelection(selectionMode) {
  setWindowTitle(theApp.LoadString(ids::IDD_PICTURE_INFO));
  setSizeGripEnabled(true);
  setAcceptDrops(true);
  if (CQuirvelDoc *album = Album()) m_bAlbumWasModified = album->IsModified();
  BuildControls();
}

CPictureInfoDlg::~CPictureInfoDlg() = default;

CQuirvelDoc *CPictureInfoDlg::Album() const { return m_pView ? m_pView->GetAlbum() : nullptr; }

// Yields the picture only while its handle still resolves and its album is the one the view shows
// now, otherwise nullptr. Callers must test the result, as the album may change while handles are
// held.
MyPicture *CPictureInfoDlg::InAlbum(const PictureHandle &picture) const {
  MyPicture *p = picture.get();
  const CQuirvelDoc *album = Album();
  return p && album && picture.album() == album ? p : nullptr;
}

MyPicture *CPictureInfoDlg::CurrentPicture() const { return InAlbum(m_picture); }

// Collects the pointers into a list before the caller touches a picture, so ApplyToSelection can
// change marks and keywords without disturbing the walk it came from.
QList<MyPicture *> CPictureInfoDlg::SelectedPictures() const {
  QList<MyPicture *> out;
  if (!m_pView) return out;
  const AlbumWalk &walk = m_pView->Walk();
  for (MyPicture *p = walk.GetFirstSelected(); p; p = walk.GetNextSelected(p)) out << p;
  return out;
}

// The line's icon is itself the record of whether a field is applied in selection mode; no
// separate flag exists. In single mode every field counts as applied.
bool CPictureInfoDlg::IsFieldApplied(int line) const {
  return !m_bSelection || (m_pFields && m_pFields->LineIconOf(line) == kIconApplied);
}

// Creates the controls and connections for both modes; OnInitDialog then hides or disables what
// the mode does not use. Nothing is filled in here except the editors' album.
void CPictureInfoDlg::BuildControls() {
  const auto readOnlyEdit = [this](int id) {
    auto *e = WithCtrlId(new QLineEdit(this), id);
    e->setReadOnly(true);
    return e;
  };
  m_pFile = readOnlyEdit(ids::IDC_PI_FILE);
  m_pFile->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
  m_pSize = readOnlyEdit(ids::IDC_PI_SIZE);
  m_pDepth = readOnlyEdit(ids::IDC_PI_DEPTH);
  m_pDate = readOnlyEdit(ids::IDC_PI_DATE);
  m_pFileSize = readOnlyEdit(ids::IDC_PI_FILESIZE);
  m_pFileLabel = WithCtrlId(new QLabel(tr("File:"), this), ids::IDC_PI_FILE_LABEL);
  m_pSizeLabel = WithCtrlId(new QLabel(tr("Size:"), this), ids::IDC_PI_SIZE_LABEL);
  m_pDepthLabel = WithCtrlId(new QLabel(tr("Depth:"), this), ids::IDC_PI_DEPTH_LABEL);
  m_pDateLabel = WithCtrlId(new QLabel(tr("Date:"), this), ids::IDC_PI_DATE_LABEL);
  m_pFileSizeLabel = WithCtrlId(new QLabel(tr("File size:"), this), ids::IDC_PI_FILESIZE_LABEL);

  m_pComment = WithCtrlId(new QLineEdit(this), ids::IDC_PI_COMMENT);
  m_pUrl = WithCtrlId(new QLineEdit(this), ids::IDC_PI_URL);
  m_pPlay = WithCtrlId(new QPlainTextEdit(this), ids::IDC_PI_PLAY);
  m_pPlay->setAcceptDrops(false);  // dropped files become play-command lines (the dialog's drop)
  m_pPlay->setTabChangesFocus(true);
  m_pPlay->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Focus changes seen by the filter make this edit four lines high while in use and one line high
  // otherwise.
  m_pPlay->installEventFilter(this);
  auto *commentLabel = WithCtrlId(new QLabel(tr("&Comment:"), this), ids::IDC_PI_COMMENT_LABEL);
  commentLabel->setBuddy(m_pComment);
  auto *urlLabel = WithCtrlId(new QLabel(tr("&URL:"), this), ids::IDC_PI_URL_LABEL);
  urlLabel->setBuddy(m_pUrl);
  auto *playLabel = WithCtrlId(new QLabel(tr("&Play command:"), this), ids::IDC_PI_PLAY_LABEL);
  playLabel->setBuddy(m_pPlay);
  const auto applyBox = [this](int id) {
    QCheckBox *box = MakeApplyBox(this, id);
    // clicked is sent for the user's action only, not for setChecked(), so code that sets a box
    // has to call OnApplyCheck itself.
    connect(box, &QCheckBox::clicked, this, [this] { OnApplyCheck(); });
    return box;
  };
  m_pApplyComment = applyBox(ids::IDC_PI_APPLY_COMMENT);
  m_pApplyUrl = applyBox(ids::IDC_PI_APPLY_URL);
  m_pApplyPlay = applyBox(ids::IDC_PI_APPLY_PLAY);

  m_pHidden = WithCtrlId(new QCheckBox(tr("Hidd&en"), this), ids::IDC_PI_HIDDEN);
  m_pFlagged = WithCtrlId(new QCheckBox(tr("Fla&gged"), this), ids::IDC_PI_FLAGGED);

  m_pIndex = WithCtrlId(new QLabel(QStringLiteral("0"), this), ids::IDC_PI_INDEX);
  m_pCount = WithCtrlId(new QLabel(this), ids::IDC_PI_COUNT);
  m_pSpin = WithCtrlId(new CUpDownCtrl(this), ids::IDC_PI_SPIN);
  connect(m_pSpin, &CUpDownCtrl::deltaPos, this, [this](int delta) { OnNavigate(delta); });

  m_pKeywords = WithCtrlId(new CReportListBox(this), ids::IDC_PI_KEYWORDS);
  m_pKeywords->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pKeywords->SetHighlightSelection(true);
  // Mouse events of an item view arrive at its viewport and key events at the view itself, so the
  // filter is needed on both.
  m_pKeywords->viewport()->installEventFilter(this);
  m_pKeywords->installEventFilter(this);
  m_pFields = WithCtrlId(new CReportListBox(this), ids::IDC_PI_FIELDS);
  m_pFields->viewport()->installEventFilter(this);
  m_pFields->installEventFilter(this);
  auto *fieldsLabel = WithCtrlId(new QLabel(tr("C&ustom fields:"), this), ids::IDC_PI_FIELDS_LABEL);
  fieldsLabel->setBuddy(m_pFields);
  auto *keywordsLabel = WithCtrlId(new QLabel(tr("&Keywords:"), this), ids::IDC_PI_KEYWORDS_LABEL);
  keywordsLabel->setBuddy(m_pKeywords);
  // The editors work directly on m_values. A committed edit therefore lands there first and
  // reaches a picture only through the Apply methods.
  m_pEditors = new CFieldEditors(m_pFields, &m_values, this);
  m_pEditors->SetAlbum(Album());
  // The editor's commit is the dialog's OK, which takes the value and keeps the dialog open.
  connect(m_pEditors, &CFieldEditors::commitRequested, this, [this] { OnOK(); });

  m_pOk = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  m_pOk->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  // Upper part: the file's facts, the navigation, the texts and the marks.
  m_pUpper = new QWidget(this);
  auto *grid = m_pGrid = new QGridLayout(m_pUpper);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(m_pFileLabel, 0, 0);
  grid->addWidget(m_pFile, 0, 1, 1, 3);
  auto *where = new QHBoxLayout;
  where->addWidget(m_pIndex);
  where->addWidget(m_pCount);
  where->addWidget(m_pSpin);
  where->addStretch();
  grid->addLayout(where, 0, 4);
  grid->addWidget(m_pSizeLabel, 1, 0);
  grid->addWidget(m_pSize, 1, 1);
  grid->addWidget(m_pDepthLabel, 1, 2);
  grid->addWidget(m_pDepth, 1, 3);
  grid->addWidget(m_pHidden, 1, 4);
  grid->addWidget(m_pFileSizeLabel, 2, 0);
  grid->addWidget(m_pFileSize, 2, 1);
  grid->addWidget(m_pDateLabel, 2, 2);
  grid->addWidget(m_pDate, 2, 3);
  grid->addWidget(m_pFlagged, 2, 4);
  grid->addWidget(commentLabel, 3, 0);
  grid->addWidget(m_pComment, 3, 1, 1, 3);
  grid->addWidget(m_pApplyComment, 3, 4);
  grid->addWidget(urlLabel, 4, 0);
  grid->addWidget(m_pUrl, 4, 1, 1, 3);
  grid->addWidget(m_pApplyUrl, 4, 4);
  grid->addWidget(playLabel, 5, 0, Qt::AlignTop);
  grid->addWidget(m_pPlay, 5, 1, 1, 3, Qt::AlignTop);
  grid->addWidget(m_pApplyPlay, 5, 4, Qt::AlignTop);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 3);
  grid->setRowStretch(6, 1);

  // Lower part: the custom fields beside the keywords.
  m_pLower = new QWidget(this);
  auto *lower = new QGridLayout(m_pLower);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->addWidget(fieldsLabel, 0, 0);
  lower->addWidget(keywordsLabel, 0, 1);
  lower->addWidget(m_pFields, 1, 0);
  lower->addWidget(m_pKeywords, 1, 1);
  lower->setColumnStretch(0, 3);
  lower->setColumnStretch(1, 2);
  m_pFields->setMinimumHeight(60);
  m_pKeywords->setMinimumHeight(60);

  m_pSplitter = new CSplitterBar(this);
  m_pSplitter->Create(QRect(0, 0, 200, CSplitterBar::kThickness), this, ids::IDC_PI_SPLITTER);
  m_pSplitter->setFixedHeight(CSplitterBar::kThickness);
  m_pSplitter->setCursor(Qt::SplitVCursor);
  m_pSplitter->installEventFilter(this);
  connect(m_pSplitter, &CSplitterBar::splitterMoved, this,
          [this](int, unsigned, int newPosition, int) { OnSplitterMoved(newPosition); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_pUpper);
  layout->addWidget(m_pSplitter);
  layout->addWidget(m_pLower);
  layout->addLayout(buttons);
}

// The order matters: the keyword and field rows must exist before FillFields walks them, and the
// layout must be settled before the placement is restored.
bool CPictureInfoDlg::OnInitDialog() {
  // Over a running slideshow the dialog lets the picture show through.
  if (theApp.slideshow().nSlideshowMode & 0xFF) setWindowOpacity((theApp.settings().nAlphaPictInfo & 0xFF) / 255.0);
  CMyDialog::OnInitDialog();
  s_nSplitPercent = std::clamp(s_nSplitPercent, 1, 99);
  CQuirvelDoc *album = Album();
  m_nSelected = m_bSelection ? int(SelectedPictures().size()) : 0;

  // These facts and the navigation belong to a single picture. The file size stays visible,
  // because with a selection it shows the total.
  for (QWidget *w : std::initializer_list<QWidget *>{m_pFile, m_pFileLabel, m_pSize, m_pSizeLabel, m_pDepth,
                                                     m_pDepthLabel, m_pDate, m_pDateLabel, m_pIndex, m_pCount, m_pSpin})
    w->setVisible(!m_bSelection);
  for (QCheckBox *b : {m_pApplyComment, m_pApplyUrl, m_pApplyPlay}) b->setVisible(m_bSelection);
  if (m_bSelection) {
    if (theApp.HasLanguageLibrary())
      if (std::optional<QString> label = theApp.m_hLangDll->string(ids::IDS_PI_TOTAL_SIZE_LABEL); label && !label->isEmpty())
        m_pFileSizeLabel->setText(*label);
    setWindowTitle(windowTitle() + QStringLiteral("  (%1)").arg(m_nSelected));
    // The total takes the room of the date, which is not shown.
    m_pGrid->removeWidget(m_pFileSize);
    m_pGrid->addWidget(m_pFileSize, 2, 1, 1, 3);
  }
  const QImage strip = IconStrip(palette());
  m_pKeywords->LoadIcons(kIconWidth, strip, kMaskColor);
  if (m_bSelection) m_pFields->LoadIcons(kIconWidth, strip, kMaskColor);

  const int count = m_pView ? m_pView->GetPictureCount() : 0;
  m_pCount->setText(theApp.LoadString(ids::IDS_OF_COUNT).arg(count));

  m_pKeywords->Clear();
  m_kwState.clear();
  m_kwMark.clear();
  m_kwTouched.clear();
  m_values.clear();
  int widest = 0;
  if (album) {
    // Dynamic keywords get no row, so a row number is not an index into listKeywords. The key id
    // travels in the item's UserRole, and m_kwState, m_kwMark and m_kwTouched grow by one with
    // each row to stay parallel to the list.
    for (const FieldDef &k : album->listKeywords) {
      if (k.IsDynamic()) continue;
      const int line = m_pKeywords->AddLine(k.sName);
      m_pKeywords->item(line)->setData(Qt::UserRole, int(k.nKeyID));
      m_kwState << kNotAssigned;
      m_kwMark << -1;
      m_kwTouched << false;
    }
    const QFontMetrics fm(m_pFields->font());
    for (const FieldDef &f : album->listCustomFields) {
      // One entry per custom field in album order. The rows FillFields adds follow the same order,
      // which lets ApplyToSelection use a row number as an index here.
      m_values << CustomFieldValue(f.nType, f.nKeyID);
      widest = std::max(widest, fm.horizontalAdvance(f.sName));
    }
    // The values start at the same place on every line, after the longest name.
    m_pFields->SetTabStopWidth(fm.horizontalAdvance(QLatin1Char('M')) + widest + (m_bSelection ? 16 : 0) + 4);
  }
  FillFields();

  // Only the low byte holds the mode. The spin control works with mode 0 or 1; any other mode
  // disables it, and OnNavigate checks that state again.
  const bool singlesShow = (theApp.slideshow().nSlideshowMode & 0xFF) && (theApp.slideshow().nSlideshowMode & 0xFF) != 1;
  m_pSpin->setEnabled(!m_bSelection && !singlesShow);
  OnApplyCheck();
  if (m_bReadOnly) {
    for (QWidget *w : std::initializer_list<QWidget *>{m_pComment, m_pPlay, m_pUrl, m_pKeywords, m_pFields, m_pFlagged})
      w->setEnabled(false);
    m_pHidden->hide();
    m_pOk->hide();
    // With OK hidden, Enter needs another default button, so it closes the dialog through Cancel.
    if (auto *cancel = qobject_cast<QPushButton *>(FindControl(this, ids::IDCANCEL))) cancel->setDefault(true);
  }
  ApplySplit();
  // Sizing to the contents comes first so that a restored placement has the last word; the other
  // way round adjustSize() would override it.
  adjustSize();
  RestorePlacement(kPlacementName);
  // The comment is what is edited most; the file's facts are only shown.
  if (!m_bReadOnly && !m_bSelection) m_pComment->setFocus(Qt::OtherFocusReason);
  return true;
}

void CPictureInfoDlg::ShowHelpTopic() {
  help::ShowTopic(this, m_bSelection ? ids::IDH_PICTURE_INFO_SELECTION : ids::IDD_PICTURE_INFO);
}

// The states kAssigned and kLeaveAlone double as icon numbers. Only kNotAssigned has to be mapped,
// to the empty box.
void CPictureInfoDlg::ShowKeywordLine(int line) {
  const int state = m_kwState.value(line, kNotAssigned);
  m_pKeywords->SetLineIcon(line, state == kNotAssigned ? kIconEmptyBox : state);
  m_pKeywords->viewport()->update();
}

// Setting the icon here is what marks a field as applied, since IsFieldApplied reads it back.
// Single mode loads no icons for this list, so nothing is done there.
void CPictureInfoDlg::ShowFieldLine(int line, bool applied) {
  if (!m_bSelection) return;
  m_pFields->SetLineIcon(line, applied ? kIconApplied : kIconNotApplied);
  m_pFields->SetLineColor(line, applied ? CLR_NONE : RefFromColor(palette().color(QPalette::Disabled, QPalette::Text)));
  m_pFields->viewport()->update();
}

// Loads the controls from the current picture, or from the whole selection merged, and discards
// unsaved edits. OnNavigate must therefore write the old picture before calling this.
void CPictureInfoDlg::FillFields() {
  CQuirvelDoc *album = Album();
  MyPicture *picture = CurrentPicture();
  if (!m_bSelection && picture) {
    m_pFile->setText(picture->getFilePath());
    m_pSize->setText(QStringLiteral("%1 x %2").arg(picture->w).arg(picture->h));
    m_pDepth->setText(QString::number(picture->bpp));
    // The m_shown texts are the baseline ApplyToPicture compares with. The play command is kept in
    // its edit form; compared as stored, a command of several lines would look changed every time.
    m_shownComment = picture->sComment;
    m_shownUrl = picture->sURL;
    m_shownPlay = PlayForEdit(picture->sPlayCmd);
    m_pFileSize->setText(QString::number(picture->dwFileSize));
    m_pDate->setText(FormatLocalTime(picture->lFileTime, theApp.settings().strDateTimeFormat, 256));
    ShowTriStateValue(m_pHidden, (picture->lStatus & PictureStatus::Hidden) ? 1 : 0);
    ShowTriStateValue(m_pFlagged, (picture->lStatus & PictureStatus::Ticked) ? 1 : 0);
    for (int i = 0; i < m_kwState.size(); ++i) {
      const auto id = std::uint16_t(m_pKeywords->item(i)->data(Qt::UserRole).toInt());
      m_kwState[i] = picture->keywords.contains(id) ? kAssigned : kNotAssigned;
      ShowKeywordLine(i);
    }
  } else if (m_bSelection) {
    const QList<MyPicture *> selected = SelectedPictures();
    // -1 stands for nothing merged yet. It survives only when no picture is selected, and is
    // raised to 0 before it is shown.
    int hidden = -1, flagged = -1;
    qint64 bytes = 0;
    for (MyPicture *p : selected) {
      MergeTriState(hidden, p->lStatus & PictureStatus::Hidden);
      MergeTriState(flagged, p->lStatus & PictureStatus::Ticked);
      bytes += p->dwFileSize;
    }
    ShowTriStateValue(m_pHidden, std::max(hidden, 0));
    ShowTriStateValue(m_pFlagged, std::max(flagged, 0));
    for (int i = 0; i < m_kwState.size(); ++i) {
      const auto id = std::uint16_t(m_pKeywords->item(i)->data(Qt::UserRole).toInt());
      int carrying = 0;
      for (MyPicture *p : selected) carrying += p->keywords.contains(id) ? 1 : 0;
      // With three pictures selected, a keyword carried by none gives 0, by all three 1, and by
      // one or two 2. Mark 2 becomes kLeaveAlone, so OK without a click leaves each picture's
      // keyword as it is.
      m_kwMark[i] = carrying == 0 ? 0 : (carrying == selected.size() ? 1 : 2);
      m_kwState[i] = m_kwMark[i] == 1 ? kAssigned : m_kwMark[i] == 2 ? kLeaveAlone : kNotAssigned;
      ShowKeywordLine(i);
    }
    const qint64 kb = bytes / 1024;
    // The integer division cuts to tenths before the conversion: 5000000 bytes give 47, shown as
    // 4.7, and the line reads "5000000  (4882 KB,  4.7 MB)". From 2147483647 bytes on, the byte
    // count is left out.
    const double mb = double(bytes * 10 / 1048576) / 10;
    const QString kbmb = QStringLiteral("%1 KB,  %2 MB").arg(kb).arg(mb, 0, 'g', 6);
    m_pFileSize->setText(bytes >= 2147483647 ? kbmb : QStringLiteral("%1  (%2)").arg(bytes).arg(kbmb));
    m_shownComment.clear();
    m_shownUrl.clear();
    m_shownPlay.clear();
  }
  m_pComment->setText(m_shownComment);
  m_pUrl->setText(m_shownUrl);
  m_pPlay->setPlainText(m_shownPlay);
  m_pKeywords->clearSelection();
  if (m_pView) m_pIndex->setText(QString::number(m_pView->CurrentPosition() + 1));

  // The custom fields: every entry empty, then the picture's values by field id.
  m_pFields->Clear();
  // Each entry keeps its field id but loses its value, so nothing of the previous picture shows
  // through. A field the album no longer defines falls back to the text kind.
  for (CustomFieldValue &v : m_values) {
    if (!album) break;
    const FieldDef *f = album->FindCustomField(v.nFieldID);
    v = CustomFieldValue(f ? f->nType : std::uint16_t(kFieldText), v.nFieldID);
  }
  if (!m_bSelection && picture)
    for (const CustomFieldValue &pv : picture->customFields)
      for (CustomFieldValue &v : m_values)
        if (v.nFieldID == pv.nFieldID) {
          // The whole value is copied, its kind included, so an entry can have another kind than
          // the album's definition. ApplyToPicture checks both kinds for that reason.
          v = pv;
          break;
        }
  if (!album) return;
  int i = 0;
  for (const FieldDef &f : album->listCustomFields) {
    if (i >= m_values.size()) break;
    const int line = m_pFields->AddLine(f.sName + QLatin1Char('\t') + m_pEditors->DisplayText(m_values[i]));
    m_pFields->item(line)->setData(kFieldLineRole, qlonglong(PackFieldLine(f.nKeyID, f.nType)));
    // Every field of a selection starts as not applied, so OK writes only those the user has
    // marked.
    ShowFieldLine(line, false);
    ++i;
  }
}

// Changes only m_kwState and the icon; the pictures are written by the Apply methods. A line of
// -1, as from an empty list, is ignored.
void CPictureInfoDlg::OnKeywordClick(int line) {
  if (m_bReadOnly || line < 0 || line >= m_kwState.size()) return;
  int &state = m_kwState[line];
  if (m_bSelection && m_kwMark.value(line) == 2) {
    // A keyword some of the pictures carry goes round all, left alone, none; the first click on
    // its undecided line gives it to all.
    if (!m_kwTouched[line])
      state = kAssigned;
    else
      state = state == kNotAssigned ? kAssigned : state == kAssigned ? kLeaveAlone : kNotAssigned;
    m_kwTouched[line] = true;
  } else
    state = state == kAssigned ? kNotAssigned : kAssigned;
  ShowKeywordLine(line);
}

// In selection mode x decides: on the icon the click switches applied on or off, right of it the
// editor opens, but only for an applied field. In single mode x has no effect.
void CPictureInfoDlg::OnFieldListClick(int line, int x) {
  if (m_bReadOnly || line < 0 || line >= m_pFields->count()) return;
  const auto data = std::uint32_t(m_pFields->item(line)->data(kFieldLineRole).toLongLong());
  if (m_bSelection) {
    // A field without an editor has no value to write.
    if (IsKeptKind(FieldLineType(data))) return;
    if (x < kIconWidth) {
      ShowFieldLine(line, !IsFieldApplied(line));
      return;
    }
    if (!IsFieldApplied(line)) return;
  }
  m_pFields->setCurrentRow(line);
  m_pEditors->Create(data, FieldLineType(data));
}

// A text of the selection can be edited only while its apply box is ticked. Read-only mode returns
// early so that the controls disabled for it are not enabled again.
void CPictureInfoDlg::OnApplyCheck() {
  if (!m_bSelection || m_bReadOnly) return;
  m_pComment->setEnabled(m_pApplyComment->isChecked());
  m_pUrl->setEnabled(m_pApplyUrl->isChecked());
  m_pPlay->setEnabled(m_pApplyPlay->isChecked());
}

void CPictureInfoDlg::ExpandPlayEdit(bool expand) {
  const int line = m_pUrl->sizeHint().height();
  m_pPlay->setFixedHeight(expand ? line * 4 : line);
  // One line high it scrolls with the keys only; the bar would not fit.
  m_pPlay->setVerticalScrollBarPolicy(expand ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  m_bPlayExpanded = expand;
}

void CPictureInfoDlg::ApplySplit() {
  ExpandPlayEdit(m_pPlay->hasFocus());
  if (auto *layout = qobject_cast<QVBoxLayout *>(this->layout())) {
    // The stretch factors share out the height, 30 to 70 at the start. Keeping the percentage
    // within 1 to 99 means neither part gets factor 0, which Qt treats as not stretching.
    layout->setStretchFactor(m_pUpper, s_nSplitPercent);
    layout->setStretchFactor(m_pLower, 100 - s_nSplitPercent);
  }
}

void CPictureInfoDlg::OnSplitterMoved(int newPosition) {
  const int height = std::max(this->height(), 1);
  // Measured against the whole dialog height, buttons included: position 180 in a height of 600
  // gives 30. The height is held at 1 or more to avoid dividing by zero.
  s_nSplitPercent = std::clamp(newPosition * 100 / height, 1, 99);
  ExpandPlayEdit(false);
  ApplySplit();
}

void CPictureInfoDlg::resizeEvent(QResizeEvent *event) {
  if (m_bPlayExpanded && !m_pPlay->hasFocus()) ExpandPlayEdit(false);
  CMyDialog::resizeEvent(event);
}

// Gives the lists, the splitter and the play edit their behaviour without subclasses. Only keys
// handled here return true and stop; mouse and focus events go on to the control, which still
// needs them.
bool CPictureInfoDlg::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (watched == m_pPlay && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
    ExpandPlayEdit(type == QEvent::FocusIn);
  } else if (watched == m_pSplitter && type == QEvent::MouseButtonPress) {
    // The filter runs before the bar handles the press, so the range is in force when the drag
    // begins.
    m_pSplitter->SetDragRange(150, 150);
  } else if (type == QEvent::MouseButtonRelease && (watched == m_pKeywords->viewport() || watched == m_pFields->viewport())) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    if (mouse->button() == Qt::LeftButton) {
      if (watched == m_pKeywords->viewport()) {
        if (QListWidgetItem *item = m_pKeywords->itemAt(at)) OnKeywordClick(m_pKeywords->row(item));
      } else if (QListWidgetItem *item = m_pFields->itemAt(at)) {
        // The press selected the line; the release acts on it.
        OnFieldListClick(m_pFields->row(item), at.x());
      }
    }
  } else if (type == QEvent::KeyPress && (watched == m_pKeywords || watched == m_pFields)) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_pKeywords && key == Qt::Key_Space) {
      OnKeywordClick(m_pKeywords->currentRow());
      return true;
    }
    if (watched == m_pFields && (key == Qt::Key_Space || key == Qt::Key_F2) && m_pFields->currentRow() >= 0) {
      // Space on a line of the selection marks it (as a click on its icon); F2 opens its editor.
      const int line = m_pFields->currentRow();
      m_pFields->currentItem()->setSelected(true);
      // The key is turned into a click position: 0 falls on the icon and switches applied,
      // kIconWidth falls just right of it and opens the editor. In single mode Space opens the
      // editor like F2.
      OnFieldListClick(line, m_bSelection && key == Qt::Key_Space ? 0 : kIconWidth);
      return true;
    }
  }
  return CMyDialog::eventFilter(watched, event);
}

// Files are welcome only while the play command can be edited, the same condition DropFiles checks
// again before it changes the text.
void CPictureInfoDlg::dragEnterEvent(QDragEnterEvent *event) {
  const bool open = !m_bReadOnly && (!m_bSelection || m_pApplyPlay->isChecked());
  if (open && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void CPictureInfoDlg::dropEvent(QDropEvent *event) {
  QStringList paths;
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (DropFiles(paths)) event->acceptProposedAction();
}

// Appends one play-command line per accepted file and then reports each refused one in a message.
// Two files dropped on the text "a" give three lines. Returns true when at least one was added;
// the picture itself changes only on OK or navigation.
bool CPictureInfoDlg::DropFiles(const QStringList &paths) {
  if (m_bReadOnly || (m_bSelection && !m_pApplyPlay->isChecked())) return false;
  QStringList lines;
  QStringList refused;
  for (const QString &path : paths) {
    QString line;
    if (BuildPlayCommandForFile(path, line))
      lines << line;
    else
      refused << path;
  }
  if (!lines.isEmpty()) {
    QString text = m_pPlay->toPlainText();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    m_pPlay->setPlainText(text + lines.join(QLatin1Char('\n')));
  }
  for (const QString &path : refused)
    MessageService::show(theApp.LoadString(ids::IDS_PI_NOT_PLAYABLE).arg(path), windowTitle(),
                         mb::MB_OK | mb::MB_ICONWARNING, this);
  return !lines.isEmpty();
}

// Keeps the first copy only. When the user comes back to a picture, it already holds this dialog's
// edits, and saving it again would make Cancel restore those. It must run before ApplyToPicture.
void CPictureInfoDlg::Remember(MyPicture *picture) {
  for (const Saved &s : m_saved)
    if (s.picture.id() == picture->Id()) return;
  m_saved.push_back({PictureHandle(picture), picture->sComment, picture->sURL, picture->sPlayCmd,
                     picture->lStatus, picture->keywords, picture->customFields});
}

// Writes the controls to one picture and returns whether anything changed. listChanged is only
// ever raised, never cleared, and only for the hidden mark and keywords; the callers use it to
// choose the wider view update.
bool CPictureInfoDlg::ApplyToPicture(MyPicture *picture, bool *listChanged) {
  if (!picture || m_bReadOnly) return false;
  bool changed = false;
  // Only what the user changed is written: a text shown in another form stays as stored.
  if (m_pComment->text() != m_shownComment) changed |= SetText(picture->sComment, m_pComment->text());
  if (m_pUrl->text() != m_shownUrl) changed |= SetText(picture->sURL, m_pUrl->text());
  if (m_pPlay->toPlainText() != m_shownPlay) changed |= SetText(picture->sPlayCmd, PlayForStore(m_pPlay->toPlainText()));
  bool marks = SetBit(picture, PictureStatus::Hidden, TriStateValue(m_pHidden) == 1);
  changed |= marks;
  changed |= SetBit(picture, PictureStatus::Ticked, TriStateValue(m_pFlagged) == 1);

  // The assigned keywords in list order; ids the list does not show (dynamic or unknown keywords)
  // stay with the picture.
  QList<std::uint16_t> keywords;
  QList<std::uint16_t> shown;
  for (int i = 0; i < m_kwState.size(); ++i) {
    const auto id = std::uint16_t(m_pKeywords->item(i)->data(Qt::UserRole).toInt());
    shown << id;
    if (m_kwState[i] == kAssigned) keywords << id;
  }
  // If the list shows 3 and 5 with only 5 ticked and the picture carries 3 and 9, the result is 5,
  // 9: 3 was unticked, while 9 is unknown to the list and stays.
  for (std::uint16_t id : picture->keywords)
    if (!shown.contains(id) && !keywords.contains(id)) keywords << id;
  if (keywords != picture->keywords) {
    picture->keywords = keywords;
    changed = marks = true;
  }

  // Custom fields: each value of the picture meets its entry once.
  QList<bool> handled(m_values.size(), false);
  for (qsizetype v = 0; v < picture->customFields.size();) {
    CustomFieldValue &value = picture->customFields[v];
    qsizetype entry = -1;
    for (qsizetype e = 0; e < m_values.size(); ++e)
      if (!handled[e] && m_values[e].nFieldID == value.nFieldID) {
        entry = e;
        break;
      }
    if (entry < 0) {
      ++v;
      continue;
    }
    handled[entry] = true;
    const CustomFieldValue &edited = m_values[entry];
    if (IsKeptKind(edited.nType) || IsKeptKind(value.nType)) {
      ++v;  // shown, never edited here: kept as it is
    } else if (edited.IsEmpty()) {
      // v is not advanced, because the next value moves into this position and would otherwise be
      // skipped.
      picture->customFields.removeAt(v);
      changed = true;
    } else {
      if (!value.IsEqual(edited)) {
        value = edited;
        changed = true;
      }
      ++v;
    }
  }
  // What found no value in the picture is new and is appended, unless it is empty or of a kind
  // that cannot be edited here.
  for (qsizetype e = 0; e < m_values.size(); ++e)
    if (!handled[e] && !IsKeptKind(m_values[e].nType) && !m_values[e].IsEmpty()) {
      picture->customFields.append(m_values[e]);
      changed = true;
    }
  if (changed)
    if (CQuirvelDoc *album = Album()) album->SetModifiedFlag(true);
  if (listChanged) *listChanged = *listChanged || marks;
  return changed;
}

// Writes to every selected picture only what the user decided: marks not left undecided, keywords
// not left alone, and texts and fields marked as applied. Returns whether anything changed, and
// raises listChanged for hidden marks and keywords.
bool CPictureInfoDlg::ApplyToSelection(bool *listChanged) {
  if (m_bReadOnly) return false;
  const int hidden = TriStateValue(m_pHidden);
  const int flagged = TriStateValue(m_pFlagged);
  bool changed = false;
  bool marks = false;
  for (MyPicture *p : SelectedPictures()) {
    // 2 is the undecided state of the box: each picture then keeps its own mark.
    if (hidden != 2) marks |= SetBit(p, PictureStatus::Hidden, hidden == 1);
    if (flagged != 2) changed |= SetBit(p, PictureStatus::Ticked, flagged == 1);
    for (int i = 0; i < m_kwState.size(); ++i) {
      const auto id = std::uint16_t(m_pKeywords->item(i)->data(Qt::UserRole).toInt());
      // kLeaveAlone matches neither branch, so such a keyword stays with the pictures that have it
      // and is not given to the others.
      if (m_kwState[i] == kAssigned && !p->keywords.contains(id)) {
        p->addKeyword(id);
        marks = true;
      } else if (m_kwState[i] == kNotAssigned && p->keywords.contains(id)) {
        p->removeKeyword(id);
        marks = true;
      }
    }
    if (m_pApplyComment->isChecked()) changed |= SetText(p->sComment, m_pComment->text());
    if (m_pApplyUrl->isChecked()) changed |= SetText(p->sURL, m_pUrl->text());
    if (m_pApplyPlay->isChecked()) changed |= SetText(p->sPlayCmd, PlayForStore(m_pPlay->toPlainText()));
    for (int line = 0; line < m_pFields->count() && line < m_values.size(); ++line) {
      if (!IsFieldApplied(line)) continue;
      CustomFieldValue &entry = m_values[line];
      const auto data = std::uint32_t(m_pFields->item(line)->data(kFieldLineRole).toLongLong());
      const std::uint16_t id = FieldLineId(data);
      const CustomFieldValue *before = p->findCustomField(id);
      // The old value is copied because the setters below may change it in place or move it.
      // Afterwards the pointer is only tested for null, never read through.
      const CustomFieldValue old = before ? *before : CustomFieldValue(0xFFFF, id);
      if (entry.IsEmpty()) {
        // An applied empty value clears the field of every picture.
        changed |= p->removeCustomField(id);
        continue;
      }
      const int type = FieldLineType(data);
      // 86400 is the number of seconds in a day: an lTime of 45000, which is 12:30, passes true,
      // and 86400 or more passes false.
      if (type == kFieldDate || type == kFieldTime)
        p->setCustomFieldTime(id, entry.lTime, entry.lTime < 86400);
      else
        p->setCustomFieldText(id, m_pEditors->DisplayText(entry));
      const CustomFieldValue *after = p->findCustomField(id);
      changed |= !before || !after || !after->IsEqual(old);
    }
  }
  changed |= marks;
  if (changed)
    if (CQuirvelDoc *album = Album()) album->SetModifiedFlag(true);
  if (listChanged) *listChanged = *listChanged || marks;
  return changed;
}

// Writes the picture being left, moves the view and loads the new picture. The steps depend on
// their order: the open editor goes into m_values, Remember copies the old state, and only then
// ApplyToPicture overwrites it.
void CPictureInfoDlg::OnNavigate(int delta) {
  if (!m_pView || m_bSelection || delta == 0 || !m_pSpin->isEnabled()) return;
  // An open editor's value belongs to the picture being left.
  if (m_pEditors->IsOpen()) m_pEditors->Apply();
  CQuirvelDoc *album = Album();
  if (MyPicture *left = CurrentPicture(); left && !m_bReadOnly) {
    Remember(left);
    bool listChanged = false;
    if (ApplyToPicture(left, &listChanged) && album)
      album->UpdateAllViews(nullptr, listChanged ? UpdateHint::ListChanged : UpdateHint::PictureInfo, left);
  }
  // The view moves one picture per call, so a delta of -3 makes three steps back.
  for (int i = 0; i < std::abs(delta); ++i) {
    if (delta < 0)
      m_pView->GoToPreviousPicture(false, false);
    else
      m_pView->GoToNextPicture(false, false);
  }
  MyPicture *now = m_pView->GetPictureAt(m_pView->CurrentPosition());
  // When the position holds no picture, the last one of the walk is shown. If there is none at
  // all, the dialog cancels itself, which also takes back what navigation wrote.
  if (!now) now = m_pView->Walk().GetLastPicture();
  m_picture = PictureHandle(now);
  if (!now) {
    m_pView->Redraw();
    OnCancel();
    return;
  }
  m_pCount->setText(theApp.LoadString(ids::IDS_OF_COUNT).arg(m_pView->GetPictureCount()));
  FillFields();
}

// With a field editor open, OK commits only that value to m_values and the dialog stays; the next
// OK writes the picture or selection and closes.
void CPictureInfoDlg::OnOK() {
  if (m_bReadOnly) return;
  if (m_pEditors->IsOpen()) {
    m_pEditors->Apply();
    return;
  }
  bool listChanged = false;
  if (m_bSelection) {
    ApplyToSelection(&listChanged);
  } else if (MyPicture *picture = CurrentPicture()) {
    ApplyToPicture(picture, &listChanged);
  }
  if (listChanged)
    if (CQuirvelDoc *album = Album()) album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  // Dropping the copies makes the edits written during navigation final.
  m_saved.clear();
  CMyDialog::OnOK();
}

// With a field editor open, only the editor is closed and its text dropped. Otherwise every
// picture written during navigation gets its saved contents back; the picture shown now has not
// been written since it was loaded and needs no undo.
void CPictureInfoDlg::OnCancel() {
  if (m_pEditors->IsOpen()) {
    m_pEditors->Close();
    return;
  }
  // What navigation wrote goes back, and the album is as modified as it was.
  if (!m_saved.empty()) {
    CQuirvelDoc *album = Album();
    bool listChanged = false;
    for (const Saved &s : m_saved) {
      MyPicture *p = InAlbum(s.picture);
      if (!p) continue;
      // Has to be worked out before the assignments below, which make both sides equal. The
      // exclusive or leaves the Hidden bit set only where the present and saved status differ.
      listChanged |= p->keywords != s.keywords || ((p->lStatus ^ s.status) & PictureStatus::Hidden);
      p->sComment = s.comment;
      p->sURL = s.url;
      p->sPlayCmd = s.play;
      // Only the two marks this dialog edits are taken from the copy; other status bits keep their
      // present value, as they may have changed since.
      p->lStatus = (p->lStatus & ~(PictureStatus::Hidden | PictureStatus::Ticked)) |
                   (s.status & (PictureStatus::Hidden | PictureStatus::Ticked));
      p->keywords = s.keywords;
      p->customFields = s.fields;
      if (album) album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, p);
    }
    m_saved.clear();
    if (album) {
      // Comes after the restoring loop so that the album ends with the state it had when the
      // dialog was created.
      album->SetModifiedFlag(m_bAlbumWasModified);
      if (listChanged) album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
    }
  }
  CMyDialog::OnCancel();
}

// QDialog's accept() and reject() both end here, so the placement is saved whichever way the
// dialog closes.
void CPictureInfoDlg::done(int result) {
  SavePlacement(kPlacementName);
  CMyDialog::done(result);
}

// Runs the dialog modally and returns its result. Without a view or picture it returns Rejected
// and shows nothing.
int RunPictureInfoDialog(CQuirvelView *view, MyPicture *picture, bool selectionMode, bool readOnly) {
  if (!view || !picture) return QDialog::Rejected;
  // The selection mode needs a selection; without one the current picture is shown.
  if (selectionMode && !view->Walk().GetFirstSelected()) selectionMode = false;
  CPictureInfoDlg dialog(view, picture, readOnly, selectionMode, view->window());
  return dialog.DoModal();
}
