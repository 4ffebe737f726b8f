// The Color and Appearance page of the album information sheet: sizes, fonts, colours, comment
// options, gamma, stretch mode and display strings of the album.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/services.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/albuminfosheet.h"
#include "windows/controls/colorbutton.h"
#include "windows/ctrlid.h"
#include "windows/fontchooser.h"
#include "windows/mydialog.h"

namespace {

// Sizes a thumbnail or a slide may have, in pixels.
constexpr int kMinSize = 16;
// Both limits are themselves allowed: ReadControls refuses 15 and 2049 but takes 16 and 2048.
constexpr int kMaxSize = 2048;

using albuminfo::Control;

using albuminfo::SetFlag;

// The slider counts in hundredths, so position 220 reads "2.2". %g drops trailing zeros, which
// makes 100 read "1" and 0 read "0".
QString GammaText(int position) { return QString::asprintf("%g", position * 0.01); }

// Control ids in the order of fontTexts and fontNames in the constructor: thumbnails, tabs,
// comments. OnChooseFont tells the fonts apart by these same numbers, so an id changed here has to
// change there too.
const int kFontButtons[] = {1014, 1373, 1017};
// The place of an id in this table is the index into m_strDS. LoadFrom and Store use the same
// order, so the three must be reordered together.
const int kDisplayStringButtons[] = {1320, 1321, 1322, 1347, 1387};

}  // namespace

// Builds the controls and their layout without any album value. LoadFrom has to fill the members
// before OnInitDialog runs, because Fill shows what it finds in them.
CAlbumInfoColorPage::CAlbumInfoColorPage(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_COLOR, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("Color and Appearance"));
  m_thumbSize = Control(new QLineEdit(this), 1024, "thumbSize");
  m_slideSize = Control(new QLineEdit(this), 1034, "slideSize");
  // The rows stand in the order of m_colors, which LoadFrom, Fill, ReadControls and Store address
  // by index.
  const struct {
    int id;
    const char *text, *name;
  } colors[] = {{1134, "&Background", "background"},
                {1135, "&Comment background", "commentBackground"},
                {1136, "Co&mment text", "commentText"},
                {1137, "F&ull comment background", "fullCommentBackground"},
                {1138, "Full comment te&xt", "fullCommentText"}};
  for (int i = 0; i < 5; ++i) {
    m_colorButtons[i] = Control(new CColorButton(this), colors[i].id, colors[i].name);
    m_colorButtons[i]->setText(QString::fromLatin1(colors[i].text));
    // Room for the swatch beside the whole text.
    m_colorButtons[i]->setMinimumWidth(m_colorButtons[i]->sizeHint().width() + m_colorButtons[i]->sizeHint().height() + 8);
    // The handler runs long after the loop has ended, so it captures this pointer by value.
    CColorButton *button = m_colorButtons[i];
    connect(button, &QPushButton::clicked, this, [this, button] { button->ChooseColor(this); });
  }
  const char *fontTexts[] = {"Thumbnail &Font", "Tabs Font", "Comm&ent Font"};
  const char *fontNames[] = {"thumbnailFont", "tabsFont", "commentFont"};
  QPushButton *fontButtons[3];
  for (int i = 0; i < 3; ++i) {
    fontButtons[i] = Control(new QPushButton(QString::fromLatin1(fontTexts[i]), this), kFontButtons[i], fontNames[i]);
    const int id = kFontButtons[i];
    connect(fontButtons[i], &QPushButton::clicked, this, [this, id] { OnChooseFont(id); });
  }
  // The choices of a drawing surface and of a video player have no counterpart here: the show always
  // draws through its own back buffer and plays videos through the one media back end. Their album
  // flags are kept as the album holds them.
  m_stretch = Control(new QComboBox(this), 1389, "stretchMode");
  // The order matters: an entry's index plus one is the stretch mode the album stores, from 1 for
  // BLACKONWHITE to 4 for HALFTONE.
  for (const char *mode : {"BLACKONWHITE", "WHITEONBLACK", "COLORONCOLOR", "HALFTONE"}) m_stretch->addItem(QString::fromLatin1(mode));
  m_gamma = Control(new QSlider(Qt::Horizontal, this), 1325, "gamma");
  // Hundredths again, so the range covers gamma 0 to 4.
  m_gamma->setRange(0, 400);
  m_gammaText = Control(new QLabel(this), 1326, "gammaText");
  // A fixed minimum width keeps the slider from changing its length while the text switches
  // between "1" and "1.25".
  m_gammaText->setMinimumWidth(m_gammaText->fontMetrics().horizontalAdvance(QStringLiteral("0.000")));
  m_gammaLabel = Control(new QLabel(QStringLiteral("&Gamma correction (0: none):"), this), 1327, "gammaLabel");
  m_gammaLabel->setBuddy(m_gamma);
  connect(m_gamma, &QSlider::valueChanged, this, &CAlbumInfoColorPage::OnGammaMoved);
  m_displayComments = Control(new QCheckBox(QStringLiteral("D&isplay comments"), this), 1015, "displayComments");
  m_transparent = Control(new QCheckBox(QStringLiteral("T&ransparent"), this), 1139, "transparent");
  m_shadowed = Control(new QCheckBox(QStringLiteral("Shado&wed"), this), 1345, "shadowed");
  m_position = Control(new QComboBox(this), 1346, "position");
  // clicked comes from the user and not from setChecked, which is why Fill calls OnTransparent
  // itself.
  connect(m_transparent, &QCheckBox::clicked, this, &CAlbumInfoColorPage::OnTransparent);
  const char *dsTexts[] = {"for the t&humbnails", "for fu&ll-screen display", "for the toolti&ps", "for the full comment",
                           "for the picture info"};
  const char *dsNames[] = {"dsThumbnail", "dsFullScreen", "dsToolTip", "dsFullComment", "dsPictureInfo"};
  QPushButton *dsButtons[5];
  for (int i = 0; i < 5; ++i) {
    dsButtons[i] = Control(new QPushButton(QString::fromLatin1(dsTexts[i]), this), kDisplayStringButtons[i], dsNames[i]);
    const int id = kDisplayStringButtons[i];
    connect(dsButtons[i], &QPushButton::clicked, this, [this, id] { OnDisplayString(id); });
  }

  auto *sizes = new QGroupBox(QStringLiteral("Sizes and fonts"), this);
  auto *sg = new QGridLayout(sizes);
  sg->addWidget(new QLabel(QStringLiteral("&Thumbnail size:"), sizes), 0, 0);
  sg->addWidget(m_thumbSize, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral("&Slide size:"), sizes), 1, 0);
  sg->addWidget(m_slideSize, 1, 1);
  for (int i = 0; i < 3; ++i) sg->addWidget(fontButtons[i], i, 2);
  // The labels were added without being kept in variables, so they are fetched back by their grid
  // cell. The cast relies on column 0 of these two rows holding a QLabel.
  static_cast<QLabel *>(sg->itemAtPosition(0, 0)->widget())->setBuddy(m_thumbSize);
  static_cast<QLabel *>(sg->itemAtPosition(1, 0)->widget())->setBuddy(m_slideSize);

  auto *colorBox = new QGroupBox(QStringLiteral("Colors"), this);
  auto *cg = new QGridLayout(colorBox);
  // Fills column by column with three buttons each: index 3 lands in row 0 of column 1.
  for (int i = 0; i < 5; ++i) cg->addWidget(m_colorButtons[i], i % 3, i / 3);

  auto *display = new QGroupBox(QStringLiteral("Display"), this);
  auto *dg = new QGridLayout(display);
  dg->addWidget(new QLabel(QStringLiteral("Shrinking/enlarging mode:"), display), 0, 0);
  dg->addWidget(m_stretch, 0, 1);
  dg->addWidget(m_gammaLabel, 1, 0, 1, 2);
  // This row has no parent widget while it is being filled; adding it to the grid of the group box
  // makes the slider and the text children of that box.
  auto *gammaRow = new QHBoxLayout;
  gammaRow->addWidget(m_gamma, 1);
  gammaRow->addWidget(m_gammaText);
  dg->addLayout(gammaRow, 2, 0, 1, 2);

  auto *comments = new QGroupBox(QStringLiteral("Comments"), this);
  auto *mg = new QGridLayout(comments);
  mg->addWidget(m_displayComments, 0, 0);
  mg->addWidget(m_transparent, 1, 0);
  mg->addWidget(m_shadowed, 2, 0);
  mg->addWidget(new QLabel(QStringLiteral("Position:"), comments), 3, 0);
  mg->addWidget(m_position, 4, 0);

  auto *strings = new QGroupBox(QStringLiteral("Display strings"), this);
  auto *tg = new QGridLayout(strings);
  for (int i = 0; i < 5; ++i) tg->addWidget(dsButtons[i], i % 3, i / 3);

  auto *grid = new QGridLayout(this);
  grid->addWidget(sizes, 0, 0);
  grid->addWidget(colorBox, 0, 1);
  grid->addWidget(display, 1, 0);
  grid->addWidget(comments, 1, 1);
  grid->addWidget(strings, 2, 0, 1, 2);
  // Row 3 is empty and takes the spare height, so the boxes keep together at the top.
  grid->setRowStretch(3, 1);
}

// Takes copies and touches no control. What the user changes stays in these members until Store
// writes it to the album, so a sheet that is not stored leaves these album values as they were.
void CAlbumInfoColorPage::LoadFrom(const CQuirvelDoc &album) {
  m_nThumbSize = album.nThumbSize;
  m_nSlideSize = album.nSlideSize;
  m_fontThumbnail = album.fontThumbnail;
  m_fontTabs = album.fontTabs;
  m_fontComment = album.fontComment;
  const COLORREF colors[5] = {album.clrBackground, album.clrCommentBack, album.clrCommentText, album.clrFullCommentBack,
                              album.clrFullCommentText};
  std::copy(std::begin(colors), std::end(colors), m_colors);
  m_nFlags = album.FlagsLow();
  // The album's flag says "no comments", the check box says "display", hence the negation here and
  // again in Store.
  m_bDisplayComments = !(m_nFlags & AlbumFlag::NoComments);
  m_nCommentFlags = album.lCommentFlags;
  // The comment flags pack three values: bit 0 is transparent, bit 1 shadowed and bits 8 to 15 the
  // position. For example 0x0403 means transparent, shadowed and position 4.
  m_bTransparent = m_nCommentFlags & 1;
  m_bShadowed = m_nCommentFlags & 2;
  m_nPosition = (m_nCommentFlags >> 8) & 0xFF;
  // Stored modes start at 1 and combo entries at 0. A stored 0 becomes -1, which Fill shows as no
  // selection.
  m_nStretchIndex = album.nStretchMode - 1;
  // A gamma of 2.2 becomes position 220. Values outside the slider's range are held at its ends,
  // so 5.0 becomes 400.
  m_nGammaPosition = std::clamp(int(album.dGamma * 100), 0, 400);
  const QString ds[5] = {album.sDSThumbnail, album.sDSFullScreen, album.sDSToolTip, album.sDSFullComment,
                         album.sDSPictureInfo};
  std::copy(std::begin(ds), std::end(ds), m_strDS);
}

bool CAlbumInfoColorPage::OnInitDialog() {
  Fill();
  return CAlbumInfoPage::OnInitDialog();
}

void CAlbumInfoColorPage::Fill() {
  m_thumbSize->setText(QString::number(m_nThumbSize));
  m_slideSize->setText(QString::number(m_nSlideSize));
  for (int i = 0; i < 5; ++i) m_colorButtons[i]->SetColor(m_colors[i]);
  m_displayComments->setChecked(m_bDisplayComments);
  m_transparent->setChecked(m_bTransparent);
  m_shadowed->setChecked(m_bShadowed);
  // A mode the combo does not offer shows as no selection. ReadControls then reads -1, and Store
  // leaves the album's mode alone.
  m_stretch->setCurrentIndex(m_nStretchIndex >= 0 && m_nStretchIndex < m_stretch->count() ? m_nStretchIndex : -1);
  // Must follow the setChecked calls above, since it derives the state of the shadow box and the
  // background button from the transparent box.
  OnTransparent();
  {
    // The text is set directly below instead of through the signal, because setValue emits nothing
    // when the value stays the same and the label would then remain empty.
    const QSignalBlocker block(m_gamma);
    m_gamma->setValue(m_nGammaPosition);
  }
  m_gammaText->setText(GammaText(m_gamma->value()));
  m_position->clear();
  // The nine texts have consecutive resource ids, and the position number travels as item data.
  for (int i = 0; i < 9; ++i) m_position->addItem(theApp.LoadString(ids::IDS_COMMENT_POSITION_FIRST + i), i);
  // A stored position outside 0 to 8, say 12, is not found and leaves nothing selected; it then
  // survives Store unchanged.
  m_position->setCurrentIndex(m_position->findData(m_nPosition));
}

// A shadow goes with transparent comments and a background colour with opaque ones. Turning
// transparency off therefore also clears the shadow box, and turning it on again does not bring
// the check back.
void CAlbumInfoColorPage::OnTransparent() {
  const bool transparent = m_transparent->isChecked();
  m_colorButtons[1]->Enable(!transparent);
  m_shadowed->setEnabled(transparent);
  if (!transparent) m_shadowed->setChecked(false);
}

// Updates the text alone; the value itself is picked up by ReadControls.
void CAlbumInfoColorPage::OnGammaMoved(int position) { m_gammaText->setText(GammaText(position)); }

// The reference points at the page's own copy, so the chosen font reaches the album through Store
// and a cancelled dialog changes nothing. An id other than the first two means the comment font.
void CAlbumInfoColorPage::OnChooseFont(int button) {
  LOGFONT &font = button == 1014 ? m_fontThumbnail : button == 1373 ? m_fontTabs : m_fontComment;
  // The album keeps pixel heights; the chooser gives points back.
  const int dpi = logicalDpiY();
  CFontChooserDlg dialog(font, nullptr, dpi, this);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return;
  LOGFONT chosen = dialog.ChosenFont();
  // A negative lfHeight asks for a character height in pixels. 12 points at 96 dpi give 12 * 96 /
  // 72 = 16, stored as -16.
  chosen.lfHeight = -std::lround(double(chosen.lfHeight) * dpi / 72.0);
  font = chosen;
  // Without this mark Store skips the tabs font.
  if (button == 1373) Sheet()->m_bTabsChanged = true;
}

// Turns the button id into the index of its string: 1347 gives 3, the full comment. An id missing
// from the table gives 5 and is ignored.
void CAlbumInfoColorPage::OnDisplayString(int button) {
  const int index = int(std::find(std::begin(kDisplayStringButtons), std::end(kDisplayStringButtons), button) -
                        std::begin(kDisplayStringButtons));
  if (index >= 5) return;
  // There may be no view, in which case no picture is passed on. The string handed over is the
  // page's copy, not the album's.
  CView *view = Sheet()->View();
  EditDisplayStringIn(this, view, &Sheet()->Album(), view ? view->GetCurrentPicture() : nullptr, m_strDS[index]);
}

// Reads the controls into the members and returns false when a size is refused. An unopened page
// keeps the values from LoadFrom, since its controls were not filled.
bool CAlbumInfoColorPage::ReadControls() {
  if (!IsOpened()) return true;
  int sizes[2];
  QLineEdit *edits[2] = {m_thumbSize, m_slideSize};
  for (int i = 0; i < 2; ++i) {
    bool ok = false;
    // Blanks around the number are accepted; an empty text or "12.5" fails the conversion.
    sizes[i] = edits[i]->text().trimmed().toInt(&ok);
    if (!ok) {
      RefuseInput(edits[i], theApp.LoadString(ids::IDS_ENTER_INTEGER));
      return false;
    }
    if (sizes[i] < kMinSize || sizes[i] > kMaxSize) {
      RefuseInput(edits[i], theApp.LoadString(ids::IDS_SIZE_RANGE).arg(kMinSize).arg(kMaxSize));
      return false;
    }
  }
  // Members change from here on, after both sizes have passed, so a refused input leaves the
  // former values complete.
  m_nThumbSize = sizes[0];
  m_nSlideSize = sizes[1];
  for (int i = 0; i < 5; ++i) m_colors[i] = m_colorButtons[i]->m_Color;
  m_bDisplayComments = m_displayComments->isChecked();
  m_bTransparent = m_transparent->isChecked();
  m_bShadowed = m_shadowed->isChecked();
  // -1 tells Store to keep the position bits of the album.
  m_nPosition = m_position->currentIndex() >= 0 ? m_position->currentData().toInt() : -1;
  m_nStretchIndex = m_stretch->currentIndex();
  m_nGammaPosition = m_gamma->value();
  return true;
}

// Writes the members to the album, so ReadControls has to succeed first for the latest input to
// count.
void CAlbumInfoColorPage::Store(CQuirvelDoc &album) {
  // The comparison needs the album's old size and so must come before the assignments below. An
  // album without pictures raises no question, and answering No still stores the new size.
  if (m_nThumbSize != album.nThumbSize && album.pFirstPicture) {
    if (MessageService::show(theApp.LoadString(ids::IDS_REBUILD_THUMBNAILS), theApp.messages().strCaptionCaution,
                             mb::MB_YESNO | mb::MB_ICONQUESTION, this) == mb::IDYES) {
      // Rebuilt by the album window once the sheet has closed.
      if (g_pMainFrame) PostCommandMessage(g_pMainFrame->GetMessageTarget(), ids::ID_UPDATE_ALL_THUMBNAILS);
    }
  }
  album.nThumbSize = m_nThumbSize;
  album.nSlideSize = m_nSlideSize;
  album.fontThumbnail = m_fontThumbnail;
  album.fontComment = m_fontComment;
  // The flag belongs to the sheet and is also set by changes on the Keywords page; in that case
  // the font written is the one LoadFrom took over.
  if (Sheet()->m_bTabsChanged) album.fontTabs = m_fontTabs;
  album.clrBackground = m_colors[0];
  album.clrCommentBack = m_colors[1];
  album.clrCommentText = m_colors[2];
  album.clrFullCommentBack = m_colors[3];
  album.clrFullCommentText = m_colors[4];
  // Starts from the album's current value, so bits this page does not know are preserved.
  std::int32_t comment = album.lCommentFlags;
  comment = m_bTransparent ? comment | 1 : comment & ~1;
  comment = m_bShadowed ? comment | 2 : comment & ~2;
  // Clears bits 8 to 15 before putting the position in: position 4 becomes 0x0400.
  if (m_nPosition >= 0) comment = (comment & ~0xFF00) | (m_nPosition << 8);
  album.lCommentFlags = comment;
  album.sDSThumbnail = m_strDS[0];
  album.sDSFullScreen = m_strDS[1];
  album.sDSToolTip = m_strDS[2];
  album.sDSFullComment = m_strDS[3];
  album.sDSPictureInfo = m_strDS[4];
  album.dGamma = m_nGammaPosition * 0.01;
  // The gamma is kept a second time as text, 2.2 as "G:2.2", so both have to be written together.
  album.sICMInfo = QString::asprintf("G:%g", album.dGamma);
  if (m_nStretchIndex >= 0) album.nStretchMode = m_nStretchIndex + 1;
  // Read afresh instead of using m_nFlags, so that one bit changes and the other flags stay as the
  // album has them now.
  std::uint32_t flags = album.FlagsLow();
  SetFlag(flags, AlbumFlag::NoComments, !m_bDisplayComments);
  album.SetFlagsLow(flags);
}
