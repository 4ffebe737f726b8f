// The Transitions dialog of the album windows: the slideshow settings of one picture or of the
// selected pictures, with the preview of the transition through the program's engine.
#include "slideshow/picturetransitionsdlg.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/stockbitmaps.h"
#include "core/waitcursor.h"
#include "platform/globalmem.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitionservices.h"
#include "windows/controls/updownctrl.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

// The name under which the dialog's size and place are kept between runs.
const QString kPlacementKey = QStringLiteral("Transitions");

// The only status bits this dialog edits. RememberPicture saves just these and OnCancel restores
// just these, so the other bits of lStatus are left alone.
constexpr std::uint32_t kTransitionBits = PictureStatus::PlayTransition | PictureStatus::TransitionBackwards;

// Like the other setters here, it returns true only when the value really changed; the callers add
// up these results to decide whether the album becomes modified.
bool SetBit(MyPicture *picture, std::uint32_t bit, bool on) {
  const std::uint32_t status = on ? (picture->lStatus | bit) : (picture->lStatus & ~bit);
  if (status == picture->lStatus) return false;
  picture->lStatus = status;
  return true;
}

bool IsZero(const GUID &id) { return id == GUID(); }

bool SetClassId(MyPicture *picture, const GUID &id) {
  if (id == picture->transitionID) return false;
  picture->transitionID = id;
  return true;
}

// The duration in seconds into the high word, as a truncated count of tenths.
bool SetDuration(MyPicture *picture, double seconds) {
  // The low word holds the picture's delay and must survive. Example: 0x000A0032 with 1.25 seconds
  // gives 12 tenths, so the word becomes 0x000C0032.
  const std::uint32_t word = (picture->lTransition & 0xFFFF) | (std::uint32_t(seconds * 10) << 16);
  if (word == picture->lTransition) return false;
  picture->lTransition = word;
  return true;
}

}  // namespace

CPictureTransitionsDlg::CPictureTransitionsDlg(CQuirvelView *view, MyPicture *picture, bool several, QWidget *parent)
    : CMyDialog(ids::IDD_PICTURE_TRANSITIONS, parent), m_pView(view), m_pPicture(picture), m_bSeveral(several) {
  setWindowTitle(theApp.LoadString(ids::IDD_PICTURE_TRANSITIONS));
  setSizeGripEnabled(true);
  // Taken before anything is edited, because the spin can write to pictures while the dialog is
  // open; OnCancel puts this state back.
  if (CQuirvelDoc *album = view ? view->GetAlbum() : nullptr) m_bAlbumWasModified = album->IsModified();
  BuildControls();
}

CPictureTransitionsDlg::~CPictureTransitionsDlg() = default;

void CPictureTransitionsDlg::BuildControls() {
  m_delay = WithCtrlId(new QLineEdit(this), ids::IDC_TR_DELAY);
  m_applyDelay = MakeApplyBox(this, ids::IDC_TR_APPLY_DELAY);
  m_position = WithCtrlId(new QLabel(QStringLiteral("0"), this), ids::IDC_TR_POSITION);
  m_count = WithCtrlId(new QLabel(tr("of 0"), this), ids::IDC_TR_COUNT);
  m_spin = WithCtrlId(new CUpDownCtrl(this), ids::IDC_TR_SPIN);
  connect(m_spin, &CUpDownCtrl::deltaPos, this, [this](int delta) { OnDeltaPosSpin(delta); });

  m_mode = WithCtrlId(new QComboBox(this), ids::IDC_TR_MODE);
  m_applyMode = MakeApplyBox(this, ids::IDC_TR_APPLY_MODE);
  m_use = WithCtrlId(new QCheckBox(tr("&Use a transition before displaying the picture"), this), ids::IDC_TR_USE);
  m_listLabel = WithCtrlId(new QLabel(tr("&Available transitions:"), this), ids::IDC_TR_LIST_LABEL);
  m_list = WithCtrlId(new QComboBox(this), ids::IDC_TR_LIST);
  m_list->setInsertPolicy(QComboBox::InsertAlphabetically);
  m_listLabel->setBuddy(m_list);
  m_applyTransition = MakeApplyBox(this, ids::IDC_TR_APPLY_TRANSITION);
  m_testForward = WithCtrlId(new QPushButton(tr("&Test >>>"), this), ids::IDC_TR_TEST_FORWARD);
  m_testBackward = WithCtrlId(new QPushButton(tr("<<< T&est"), this), ids::IDC_TR_TEST_BACKWARD);
  m_preview = WithCtrlId(new CTransitionPreview(this), ids::IDC_TR_PREVIEW);
  m_preview->setMinimumSize(160, 120);
  m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_durationLabel = WithCtrlId(new QLabel(tr("&Duration:"), this), ids::IDC_TR_DURATION_LABEL);
  m_duration = WithCtrlId(new QLineEdit(this), ids::IDC_TR_DURATION);
  m_durationLabel->setBuddy(m_duration);
  m_defaultDuration = WithCtrlId(new QPushButton(tr("Default du&ration"), this), ids::IDC_TR_DEFAULT_DURATION);
  m_applyDuration = MakeApplyBox(this, ids::IDC_TR_APPLY_DURATION);
  m_backwards = WithCtrlId(new QCheckBox(tr("Play transition &backwards"), this), ids::IDC_TR_BACKWARDS);
  auto *delayLabel = WithCtrlId(new QLabel(tr("&Picture delay:"), this), ids::IDC_TR_DELAY_LABEL);
  delayLabel->setBuddy(m_delay);
  auto *modeLabel = WithCtrlId(new QLabel(tr("Display &mode:"), this), ids::IDC_TR_MODE_LABEL);
  modeLabel->setBuddy(m_mode);
  auto *ok = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  auto *grid = new QGridLayout;
  grid->addWidget(delayLabel, 0, 0);
  grid->addWidget(m_delay, 0, 1);
  grid->addWidget(m_applyDelay, 0, 2);
  auto *where = new QHBoxLayout;
  where->addWidget(m_position);
  where->addWidget(m_count);
  where->addWidget(m_spin);
  where->addStretch();
  grid->addLayout(where, 0, 3);
  grid->addWidget(modeLabel, 1, 0);
  grid->addWidget(m_mode, 1, 1, 1, 1);
  grid->addWidget(m_applyMode, 1, 2);
  grid->addWidget(m_use, 2, 0, 1, 4);
  grid->addWidget(m_listLabel, 3, 0);
  grid->addWidget(m_list, 3, 1);
  grid->addWidget(m_applyTransition, 3, 2);
  auto *tests = new QHBoxLayout;
  tests->addWidget(m_testForward);
  tests->addWidget(m_testBackward);
  tests->addStretch();
  grid->addLayout(tests, 3, 3);
  grid->addWidget(m_preview, 4, 0, 1, 4);
  grid->addWidget(m_durationLabel, 5, 0);
  grid->addWidget(m_duration, 5, 1);
  grid->addWidget(m_applyDuration, 5, 2);
  grid->addWidget(m_defaultDuration, 5, 3, Qt::AlignLeft);
  grid->addWidget(m_backwards, 6, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // clicked comes from the user only, not from setChecked, so code that sets the boxes itself has
  // to call OnUseTransition afterwards, as ShowPictureValues does.
  connect(m_use, &QCheckBox::clicked, this, [this] { OnUseTransition(); });
  for (QCheckBox *box : {m_applyDelay, m_applyMode, m_applyTransition, m_applyDuration})
    connect(box, &QCheckBox::clicked, this, [this] { OnUseTransition(); });
  connect(m_testForward, &QPushButton::clicked, this, [this] { OnTest(false); });
  connect(m_testBackward, &QPushButton::clicked, this, [this] { OnTest(true); });
  connect(m_defaultDuration, &QPushButton::clicked, this, [this] { OnDefaultDuration(); });
}

void CPictureTransitionsDlg::FillDisplayModes() {
  m_mode->clear();
  // The data -1 has the low byte 0xFF, the byte ShowPictureValues and ApplyDisplayMode compare and
  // store for the album's setting. As entry 0 it is also the fallback for a mode the list does not
  // have.
  m_mode->addItem(theApp.LoadString(ids::IDS_USE_ALBUM_SETTING), -1);
  AddDisplayModes(m_mode);
}

void CPictureTransitionsDlg::FillTransitions() {
  m_list->clear();
  // The transitions are enumerated only if that has not yet produced any. If there are still none,
  // the list stays empty and m_bNoTransitions keeps the transition settings from being offered or
  // written.
  if (TransitionCount() == 0) EnumerateTransitions();
  m_bNoTransitions = TransitionCount() == 0;
  if (m_bNoTransitions) return;
  // The random entry carries no data, so SelectedClassId returns the zero GUID for it, and a zero
  // GUID in a picture is shown as entry 0. It has to stay first: ShowPictureValues searches for
  // named transitions from entry 1.
  m_list->addItem(theApp.LoadString(ids::IDS_RANDOM_TRANSITION));
  CTransitionEngine::FillList(m_list, true, TransitionInfo::kEnabled);
}

bool CPictureTransitionsDlg::OnInitDialog() {
  m_applyDelay->setVisible(m_bSeveral);
  m_applyMode->setVisible(m_bSeveral);
  m_applyTransition->setVisible(m_bSeveral);
  m_applyDuration->setVisible(m_bSeveral);
  m_position->setVisible(!m_bSeveral);
  m_spin->setVisible(!m_bSeveral);
  FillDisplayModes();
  FillTransitions();
  const CQuirvelView *view = m_pView;
  const int current = view ? view->CurrentPosition() : 0;
  if (m_bSeveral)
    m_strCount = QString::number(view ? view->Walk().GetSelectedCount() : 0);
  else
    m_strCount = theApp.LoadString(ids::IDS_OF_COUNT).arg(view ? view->GetPictureCount() : 0);
  // Positions count from 0 in the view and from 1 on the screen.
  m_strPosition = QString::number(current + 1);
  m_count->setText(m_strCount);
  m_position->setText(m_strPosition);
  CMyDialog::OnInitDialog();
  ShowPictureValues();
  RestorePlacement(kPlacementKey);
  return true;
}

void CPictureTransitionsDlg::ShowDuration() { m_duration->setText(QString::number(m_dDuration, 'g', 6)); }

// Fills the controls from the pictures. For a selection it merges the two check box states over
// the pictures that can take a transition; for one picture it shows that picture's own values. It
// runs when the dialog opens and after each step of the spin.
void CPictureTransitionsDlg::ShowPictureValues() {
  if (m_bSeveral) {
    // -1 means that no picture has contributed a state yet. If it is still there after the walk,
    // the transition box is disabled.
    m_nUseTransition = m_nBackwards = -1;
    if (m_bNoTransitions) {
      m_use->setEnabled(false);
      m_applyTransition->setEnabled(false);
    } else if (m_pView) {
      for (MyPicture *p = m_pView->Walk().GetFirstSelected(); p; p = m_pView->Walk().GetNextSelected(p)) {
        if (!p->hasBitmapContent()) continue;
        MergeTriState(m_nUseTransition, p->lStatus & PictureStatus::PlayTransition);
        MergeTriState(m_nBackwards, p->lStatus & PictureStatus::TransitionBackwards);
      }
    }
    // No selected picture can take a transition: nothing to decide.
    if (m_nUseTransition < 0) m_use->setEnabled(false);
    if (m_mode->currentIndex() < 0) m_mode->setCurrentIndex(0);
  } else if (MyPicture *p = m_pPicture.get()) {
    // The low word is the delay in tenths of a second, and 0xFFFF means that the picture has none
    // of its own, shown as an empty field. Example: 25 is shown as 2.5.
    const std::uint32_t delay = p->lTransition & 0xFFFF;
    m_delay->setText(delay == 0xFFFF ? QString() : QString::number(delay * 0.1, 'g', 6));
    // Only the low byte names the mode, so the higher bytes are masked off on both sides of the
    // comparison.
    int mode = 0;
    for (int i = 0; i < m_mode->count(); ++i)
      if ((m_mode->itemData(i).toInt() & 0xFF) == (p->lDisplayMode & 0xFF)) {
        mode = i;
        break;
      }
    m_mode->setCurrentIndex(mode);
    // m_dDuration is left as it was in this case; ApplyToPicture does not write it to such a
    // picture.
    if (!p->hasBitmapContent() || m_bNoTransitions) {
      m_use->setEnabled(false);
      m_nUseTransition = m_nBackwards = kOff;
    } else {
      m_use->setEnabled(true);
      m_nUseTransition = (p->lStatus & PictureStatus::PlayTransition) ? kOn : kOff;
      m_nBackwards = (p->lStatus & PictureStatus::TransitionBackwards) ? kOn : kOff;
      m_dDuration = (p->lTransition >> 16) * 0.1;
    }
    // -1 leaves the list without a choice, which happens when the picture's transition is not
    // among the entries. ApplyToPicture takes that as a sign to keep the picture's class ID.
    int item = -1;
    if (IsZero(p->transitionID)) {
      item = m_list->count() > 0 ? 0 : -1;
    } else {
      for (int i = 1; i < m_list->count(); ++i)
        if (const TransitionInfo *entry = TransitionFromItemData(m_list->itemData(i));
            entry && entry->classId == p->transitionID) {
          item = i;
          break;
        }
    }
    m_list->setCurrentIndex(item);
    m_strPosition = QString::number((m_pView ? m_pView->GetPictureIndex(p) : 0) + 1);
  }
  m_position->setText(m_strPosition);
  // The -1 of an undecided state is raised to 0 before it reaches the check box.
  ShowTriStateValue(m_use, std::max(m_nUseTransition, 0));
  ShowTriStateValue(m_backwards, std::max(m_nBackwards, 0));
  ShowDuration();
  // Must come after the check boxes are set, since it works out from them which controls are
  // enabled.
  OnUseTransition();
  m_preview->Clear();
}

// Moves the controls into the members and checks the two numbers. On a bad number it shows a
// message, selects the field and returns false. Some members may have changed by then, but no
// picture has, because the callers apply the values only after true.
bool CPictureTransitionsDlg::ReadControls() {
  m_nUseTransition = m_use->isEnabled() || m_bSeveral ? TriStateValue(m_use) : kOff;
  // For a selection a disabled box means that the state is to be left alone, so it becomes -1,
  // which ApplyToSelected skips. For a single picture it counts as off.
  if (m_bSeveral && !m_use->isEnabled()) m_nUseTransition = -1;
  m_nBackwards = TriStateValue(m_backwards);
  if (m_bSeveral && !m_use->isEnabled()) m_nBackwards = -1;

  const QString delay = m_delay->text().trimmed();
  if (delay.isEmpty()) {
    // The same mark that ShowPictureValues turns into an empty field, so a picture without a delay
    // of its own passes through the dialog unchanged.
    m_nDelayTenths = 0xFFFF;
  } else if (m_delay->isEnabled() || !m_bSeveral) {
    bool ok = false;
    const double seconds = delay.toDouble(&ok);
    const double tenths = ok && std::isfinite(seconds) ? std::trunc(seconds * 10) : -1;
    if (tenths < 0 || tenths > kMaxDelayTenths) {
      MessageService::show(theApp.LoadString(ids::IDS_DELAY_INVALID).arg(kMaxDelayTenths / 10.0), windowTitle(),
                           mb::MB_OK | mb::MB_ICONWARNING, this);
      m_delay->setFocus();
      m_delay->selectAll();
      return false;
    }
    m_nDelayTenths = std::uint32_t(tenths);
  }

  bool ok = false;
  const double duration = m_duration->text().trimmed().toDouble(&ok);
  // This is checked even while the field is disabled, so the field must hold a valid number
  // whenever the controls are read; ShowDuration puts one there.
  if (!ok || !std::isfinite(duration) || duration < 0 || duration > kMaxDuration) {
    MessageService::show(theApp.LoadString(ids::IDS_DURATION_RANGE).arg(0).arg(kMaxDuration), windowTitle(),
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    m_duration->setFocus();
    m_duration->selectAll();
    return false;
  }
  m_dDuration = duration;
  return true;
}

// Works out from the boxes which controls are enabled. The first loop switches everything that
// depends on the transition; for a selection, the lines after it narrow this by the apply boxes,
// so they have to run last.
void CPictureTransitionsDlg::OnUseTransition() {
  // A mixed state counts as in use, because some of the selected pictures do play a transition.
  const bool use = TriStateValue(m_use) != kOff && m_use->isEnabled();
  for (QWidget *w : {static_cast<QWidget *>(m_listLabel), static_cast<QWidget *>(m_list),
                     static_cast<QWidget *>(m_testForward), static_cast<QWidget *>(m_testBackward),
                     static_cast<QWidget *>(m_preview), static_cast<QWidget *>(m_durationLabel),
                     static_cast<QWidget *>(m_duration), static_cast<QWidget *>(m_backwards),
                     static_cast<QWidget *>(m_defaultDuration)})
    w->setEnabled(use);
  if (!m_bSeveral) return;
  m_applyTransition->setEnabled(use && !m_bNoTransitions);
  m_applyDuration->setEnabled(use);
  m_delay->setEnabled(m_applyDelay->isChecked());
  m_mode->setEnabled(m_applyMode->isChecked());
  const bool transition = use && m_applyTransition->isChecked();
  m_list->setEnabled(transition);
  // With the transition not applied, the list shows no choice, so it does not suggest a transition
  // shared by the whole selection.
  if (!transition) m_list->setCurrentIndex(-1);
  const bool duration = use && m_applyDuration->isChecked();
  m_duration->setEnabled(duration);
  m_defaultDuration->setEnabled(duration);
}

GUID CPictureTransitionsDlg::SelectedClassId() const {
  const TransitionInfo *entry = TransitionFromItemData(m_list->currentData());
  return entry ? entry->classId : GUID();
}

bool CPictureTransitionsDlg::ApplyDelay(MyPicture *picture) const {
  // Replaces the low word only; the high word is the duration. Example: 0x000A0032 with a delay of
  // 25 tenths becomes 0x000A0019.
  const std::uint32_t word = (picture->lTransition & 0xFFFF0000u) | m_nDelayTenths;
  if (word == picture->lTransition) return false;
  picture->lTransition = word;
  return true;
}

// Changes the low byte and keeps the rest, except around the album's setting, which is stored as
// -1. Choosing mode 3 for -1 first gives 0xFFFFFF03, which is cut to 3. Choosing the album's
// setting for a plain 3 gives 0xFF, which is widened to -1.
bool CPictureTransitionsDlg::ApplyDisplayMode(MyPicture *picture) const {
  if (m_mode->currentIndex() < 0) return false;
  const std::uint32_t old = std::uint32_t(picture->lDisplayMode);
  std::uint32_t word = (old & ~0xFFu) | (std::uint32_t(m_mode->currentData().toInt()) & 0xFF);
  // Choosing the mode already stored must end here, before the rewriting below: an untouched -1
  // would otherwise be cut to 0xFF and count as a change.
  if (word == old) return false;
  // A word that said "the album's setting" becomes the mode alone; the mode 0xFF is that setting.
  if ((old & 0xFFFFFF00u) == 0xFFFFFF00u)
    word &= 0xFF;
  else if (word == 0xFF)
    word = 0xFFFFFFFFu;
  if (std::int32_t(word) == picture->lDisplayMode) return false;
  picture->lDisplayMode = std::int32_t(word);
  return true;
}

bool CPictureTransitionsDlg::ApplyToPicture(MyPicture *picture) {
  if (!picture) return false;
  // Each result is added with |=, which always makes the call; with || the first change would keep
  // the later settings from being written.
  bool changed = ApplyDelay(picture);
  changed |= ApplyDisplayMode(picture);
  // A picture that cannot take a transition keeps what it has.
  if (picture->hasBitmapContent() && !m_bNoTransitions) {
    changed |= SetBit(picture, PictureStatus::PlayTransition, m_nUseTransition == kOn);
    changed |= SetBit(picture, PictureStatus::TransitionBackwards, m_nBackwards == kOn);
    // Unequal values can still mean the same tenths: 3 * 0.1 is slightly more than the 0.3 read
    // from the field. SetDuration then builds the same word and reports no change.
    if (m_dDuration != (picture->lTransition >> 16) * 0.1) changed |= SetDuration(picture, m_dDuration);
    // A transition the list does not offer (turned off in the setup) stays the picture's.
    if (m_list->currentIndex() >= 0) changed |= SetClassId(picture, SelectedClassId());
  }
  if (changed && picture->pAlbum) picture->pAlbum->SetModifiedFlag(true);
  return changed;
}

// Writes to the selected pictures only what the user decided: delay, mode, transition and duration
// when their apply box is ticked, the two status bits when their state is plainly on or off.
bool CPictureTransitionsDlg::ApplyToSelected() {
  if (!m_pView) return false;
  bool changed = false;
  for (MyPicture *p = m_pView->Walk().GetFirstSelected(); p; p = m_pView->Walk().GetNextSelected(p)) {
    if (m_applyDelay->isChecked()) changed |= ApplyDelay(p);
    if (m_applyMode->isChecked()) changed |= ApplyDisplayMode(p);
    // The delay and the display mode come before this test because they also apply to pictures
    // that cannot take a transition.
    if (!p->hasBitmapContent()) continue;
    // A mixed box, or the -1 from ReadControls, matches neither value, so each picture keeps its
    // own bit.
    if (m_nUseTransition == kOn || m_nUseTransition == kOff)
      changed |= SetBit(p, PictureStatus::PlayTransition, m_nUseTransition == kOn);
    if (m_nBackwards == kOn || m_nBackwards == kOff)
      changed |= SetBit(p, PictureStatus::TransitionBackwards, m_nBackwards == kOn);
    if (m_applyTransition->isChecked() && m_applyTransition->isEnabled()) changed |= SetClassId(p, SelectedClassId());
    if (m_applyDuration->isChecked() && m_applyDuration->isEnabled()) changed |= SetDuration(p, m_dDuration);
  }
  // The album is marked once after the walk, not for each picture.
  if (changed)
    if (CQuirvelDoc *album = m_pView->GetAlbum()) album->SetModifiedFlag(true);
  return changed;
}

// Must run before ApplyToPicture. Only the first call for a picture saves anything, so stepping
// away and back keeps the values from before the dialog and not those of an earlier step.
void CPictureTransitionsDlg::RememberPicture(MyPicture *picture) {
  for (const Saved &s : m_saved)
    if (s.picture.id() == picture->Id()) return;
  m_saved.push_back({PictureHandle(picture), picture->lStatus & kTransitionBits, picture->lDisplayMode, picture->lTransition,
                     picture->transitionID});
}

// Writes the shown picture's values, then moves the view's current picture and loads the new one
// into the controls. If the shown picture has been deleted, nothing is written and only the move
// takes place.
void CPictureTransitionsDlg::OnDeltaPosSpin(int delta) {
  if (!m_pView || m_bSeveral) return;
  if (MyPicture *picture = m_pPicture.get()) {
    // An invalid number keeps the dialog on this picture, so the text can be corrected and is not
    // lost.
    if (!ReadControls()) return;
    RememberPicture(picture);
    if (ApplyToPicture(picture))
      if (CQuirvelDoc *album = m_pView->GetAlbum()) album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, picture);
  }
  // The view's current picture moves; its selection stays as it is.
  const int count = m_pView->GetPictureCount();
  // The inner max keeps the upper bound at 0 in an empty album, where count - 1 would be -1 and
  // below the lower bound, which std::clamp does not allow. Example: in five pictures, one step on
  // from position 4 stays at 4.
  const int position = std::clamp(m_pView->CurrentPosition() + delta, 0, std::max(count - 1, 0));
  if (MyPicture *target = m_pView->GetPictureAt(position)) {
    m_pView->SetCurrentPicture(target);
    m_pView->EnsureVisible(target);
    m_pView->Redraw();
  }
  MyPicture *now = m_pView->GetPictureAt(m_pView->CurrentPosition());
  if (!now) now = m_pView->Walk().GetLastPicture();
  // The last picture stands in when the current position has none. If that is missing too, there
  // is nothing left to edit, and the dialog closes through OnCancel.
  m_pPicture = PictureHandle(now);
  if (now) {
    ShowPictureValues();
  } else {
    m_pView->Redraw();
    OnCancel();
  }
}

// Gives the engine its two pictures: the previous one goes to the input named by first and the
// current one to the other. Without an engine or a current picture the inputs stay as they are.
void CPictureTransitionsDlg::SetTestInputs(bool first) {
  CTransitionEngine *engine = TheTransitionEngine();
  MyPicture *current = m_pPicture.get();
  if (!engine || !current) return;
  // The previous picture's thumbnail, or the stock picture before the first one.
  MyPicture *previous = m_pView ? m_pView->Walk().GetPrevPicture(current) : nullptr;
  const ThumbnailRef previousThumbnail = previous ? previous->thumbnail() : ThumbnailRef();
  const ThumbnailRef currentThumbnail = current->thumbnail();
  HDIB stock = nullptr;
  // The stock picture is made only when a thumbnail is missing, and at most once, even when both
  // inputs need it.
  const auto orStock = [&stock](HDIB thumbnail) -> HDIB {
    if (thumbnail) return thumbnail;
    if (!stock) stock = StockBitmap(StockBitmapId::NoPicture);
    return stock;
  };
  engine->SetInputPicture(first, orStock(previousThumbnail.get()));
  engine->SetInputPicture(!first, orStock(currentThumbnail.get()));
  // The one stock handle may have gone to both inputs, so it is freed here, after the second call,
  // and not inside the lambda.
  if (stock) GlobalFree(stock);
}

void CPictureTransitionsDlg::OnTest(bool otherDirection) {
  WaitCursor wait;
  // The test plays what is in the controls, so they have to be valid first; no picture is changed.
  if (!ReadControls() || !m_pPicture) return;
  CTransitionEngine *engine = TheTransitionEngine();
  if (!engine || engine->IsRunning()) return;
  const bool backwards = m_nBackwards == kOn;
  SetTestInputs(!backwards);
  // The colour's own alpha is masked off and replaced by 0xFF, so the background is fully opaque.
  engine->m_argbBackground = 0xFF000000u | (palette().color(QPalette::Dark).rgb() & 0xFFFFFFu);
  // The forward button passes the same value that chose the input for the previous picture, and
  // the other button passes its opposite. Example: with "backwards" off, the previous picture goes
  // to input true; the forward test plays with true and the backward test with false.
  engine->PlaySelected(m_list, m_preview, m_dDuration, otherDirection ? backwards : !backwards);
}

void CPictureTransitionsDlg::OnDefaultDuration() {
  const TransitionInfo *entry = TransitionFromItemData(m_list->currentData());
  CTransitionEngine *engine = TheTransitionEngine();
  // The random entry and an empty choice have no TransitionInfo, so there is no default to ask for
  // and the field keeps its number.
  if (!entry || !engine || engine->IsRunning()) return;
  // A transform that cannot be created gives 0. The cap on the next line keeps the result within
  // the range that ReadControls accepts.
  m_dDuration = engine->CreateTransform(entry->classId) ? engine->Duration() : 0;
  m_dDuration = std::min(m_dDuration, kMaxDuration);
  ShowDuration();
}

// On invalid input it returns before the base class is called, so the dialog stays open. Pictures
// written earlier by the spin keep their new values, since only OnCancel uses m_saved. The views
// are told only if something changed.
void CPictureTransitionsDlg::OnOK() {
  if (!ReadControls()) return;
  if (m_bSeveral) {
    if (ApplyToSelected() && m_pView)
      if (CQuirvelDoc *album = m_pView->GetAlbum()) album->UpdateAllViews(nullptr, UpdateHint::General);
  } else if (MyPicture *picture = m_pPicture.get(); picture && ApplyToPicture(picture) && m_pView) {
    if (CQuirvelDoc *album = m_pView->GetAlbum()) album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, picture);
  }
  CMyDialog::OnOK();
}

void CPictureTransitionsDlg::OnCancel() {
  // What the spin wrote goes back, and the album is as modified as it was.
  if (!m_saved.empty()) {
    CQuirvelDoc *album = m_pView ? m_pView->GetAlbum() : nullptr;
    for (const Saved &s : m_saved) {
      MyPicture *picture = s.picture.get();
      if (!picture) continue;  // deleted while the dialog was open
      // Only the two transition bits go back; other status bits that changed while the dialog was
      // open are kept.
      picture->lStatus = (picture->lStatus & ~kTransitionBits) | s.status;
      picture->lDisplayMode = s.displayMode;
      picture->lTransition = s.transition;
      picture->transitionID = s.classId;
      if (album) album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, picture);
    }
    // With the list empty, a second call would restore nothing again.
    m_saved.clear();
    // ApplyToPicture marked the album as modified, so the state from the constructor is put back;
    // an album that already had unsaved changes stays modified.
    if (album) album->SetModifiedFlag(m_bAlbumWasModified);
  }
  CMyDialog::OnCancel();
}

// Qt's accept() and reject() both end in done(), so the placement is saved here once for either
// way of closing.
void CPictureTransitionsDlg::done(int result) {
  SavePlacement(kPlacementKey);
  CMyDialog::done(result);
}

void InstallPictureTransitionsDialog() {
  CQuirvelView::SetTransitionsDialog([](CQuirvelView &view, MyPicture *picture, bool several) {
    // The dialog lives on the callback's stack and DoModal returns only when it closes, so it does
    // not outlast the call that supplied the view.
    CPictureTransitionsDlg dialog(&view, picture, several, view.window());
    dialog.DoModal();
  });
}
