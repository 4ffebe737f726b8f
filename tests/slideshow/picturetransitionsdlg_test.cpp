// The Transitions dialog driven as a user drives it from an album window: the words it writes into
// the pictures of a saved album (delay, display mode, transition bits, duration and class id), the
// undecided boxes of a mixed selection that write nothing unless the user decides them, refused
// numbers, Cancel, the spin through the pictures, the preview between the thumbnails, and the
// commands that open it only when there is something to edit. Leaves a picture of the dialog with
// a preview in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "imaging/qimagebridge.h"
#include "resources/ids.h"
#include "slideshow/picturetransitionsdlg.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitionservices.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;
using view_test::ViewFixture;

// Both bits live in lStatus, beside the picture's kind, so the tests mask with them before
// comparing and never compare the whole word with them.
constexpr std::uint32_t kUse = PictureStatus::PlayTransition;
constexpr std::uint32_t kBack = PictureStatus::TransitionBackwards;

// The controls of the dialog by their ids.
struct Controls {
  // Keeps a reference to the dialog and owns nothing, so it is usable only while the dialog's
  // driving function runs.
  explicit Controls(QDialog &d) : dialog(d) {}
  // A missing control and one of another class both come back as null, since the cast fails either
  // way. The failure is only recorded, so a caller that uses the pointer at once does not get past
  // it.
  template <typename W>
  W *Get(int id) const {
    auto *w = qobject_cast<W *>(FindControl(&dialog, id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  QLineEdit *Delay() const { return Get<QLineEdit>(ids::IDC_TR_DELAY); }
  QLineEdit *Duration() const { return Get<QLineEdit>(ids::IDC_TR_DURATION); }
  QComboBox *Mode() const { return Get<QComboBox>(ids::IDC_TR_MODE); }
  QComboBox *List() const { return Get<QComboBox>(ids::IDC_TR_LIST); }
  QCheckBox *Box(int id) const { return Get<QCheckBox>(id); }
  QString Text(int id) const { return Get<QLabel>(id)->text(); }

  // Goes through key events, as a user's typing does, and not through setText. With an empty text
  // the Delete key alone does the work, which is how a field is emptied.
  void Type(QLineEdit *edit, const QString &text) const {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // A check box takes a click on its box; a button anywhere.
  void Click(int id) const {
    // The assertion leaves only this function: the calling test runs on with the click not made.
    QWidget *w = FindControl(&dialog, id);
    ASSERT_NE(w, nullptr) << "control " << id;
    const QPoint at = qobject_cast<QCheckBox *>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  }
  // A transition of the list by its registry name.
  void ChooseTransition(const char *registryName) const {
    QComboBox *list = List();
    // Entries whose data leads to no transition are stepped over, so the name is compared only
    // where there is one.
    for (int i = 0; i < list->count(); ++i)
      if (const TransitionInfo *e = TransitionFromItemData(list->itemData(i));
          e && e->registryName == QLatin1String(registryName)) {
        list->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "no transition " << registryName;
  }
  // The argument is item data, not an index: -1 looks for the entry of the album's setting. Data
  // that no entry has makes findData return -1, and that clears the choice.
  void ChooseMode(int data) const { Mode()->setCurrentIndex(Mode()->findData(data)); }
  // OK or Cancel; the dialog's answer.
  int Finish(int button) const {
    Click(button);
    // A dialog still visible after the click has refused it. The -1 for that case differs from
    // both Rejected (0) and Accepted (1).
    return dialog.isVisible() ? -1 : dialog.result();
  }

  QDialog &dialog;
};

// Open runs a command and drives the dialog it brings up, SaveAndReopen sends the album through
// its file, and At fetches the pictures to compare. The engine's time comes from the fixture's own
// clock while a test runs.
class TransitionsDialog : public ViewFixture {
 protected:
  void SetUp() override {
    // As the program's start-up does: the engine, its catalogue and the album windows' dialog.
    InstallTransitionServices();
    ViewFixture::SetUp();
    ClearTransitionList();
    // A fatal failure here skips the test's body but not TearDown, which therefore asks again
    // whether there is an engine.
    ASSERT_NE(TheTransitionEngine(), nullptr);
    TheTransitionEngine()->SetClock(&clock);
  }
  void TearDown() override {
    // The engine was given the address of a member of this fixture, so it has to let go of it
    // before the fixture is destroyed.
    if (TheTransitionEngine()) TheTransitionEngine()->SetClock(nullptr);
    ViewFixture::TearDown();
    ClearTransitionList();
  }

  // Runs the command in the album window, driving its dialog with the function; how often a
  // dialog came up.
  int Open(CQuirvelView *view, int command, const std::function<void(CPictureTransitionsDlg &, Controls &)> &drive) {
    // The answer object must exist before the command runs, because the command brings up its
    // dialog and returns only when it has been answered. It also counts the dialogs, so 0 means
    // that none came.
    DialogAnswer answer([&](QDialog &d) {
      auto *dialog = qobject_cast<CPictureTransitionsDlg *>(&d);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return int(QDialog::Rejected);
      // Finish and the check after the drive both judge by visibility, so the dialog has to be on
      // the screen before it is driven.
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      Controls c(d);
      drive(*dialog, c);
      // A failed assertion inside the drive returns early and leaves the dialog open; cancelling
      // it here lets the command end.
      if (d.isVisible()) c.Click(ids::IDCANCEL);
      return d.result();
    });
    view->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().ExecuteFrom(view, command));
    return answer.count;
  }

  // Saves the album under a name in the test's folder, closes its window and opens it again.
  CQuirvelView *SaveAndReopen(CQuirvelView *view) {
    // The name is the same each time, so a later call overwrites the earlier file. The old view
    // and all picture pointers taken from it are stale afterwards: callers go on with the returned
    // view and fetch pictures again.
    const QString path = pictures.file(QStringLiteral("Show.alb"));
    EXPECT_TRUE(view->GetAlbum()->DoSave(path));
    EXPECT_FALSE(view->GetAlbum()->IsModified());
    ActiveChild()->close();
    QApplication::processEvents();
    // With a window left over, ActiveView below could return the old album instead of the one read
    // from the file.
    EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), 0);
    theApp.OpenDocumentFile(path);
    QApplication::processEvents();
    return ActiveView();
  }

  // Positions count from zero, while the dialog shows them from one. The picture belongs to the
  // album.
  static MyPicture *At(CQuirvelView *view, int position) { return view->GetPictureAt(position); }

  transition_test::StepClock clock{100};
};

// The low 16 bits of lTransition are the delay in tenths of a second, with 0xFFFF for the album's
// own; the high 16 bits are the duration. The low byte of lDisplayMode is the mode. Each case
// writes both words, reloads the album so that the dialog shows what the file gave, changes them
// in the dialog and reloads once more.
TEST_F(TransitionsDialog, OnePictureDelayAndModeWordsAsStoredInTheAlbum) {
  struct Case {
    std::uint32_t transitionWord;
    std::int32_t modeWord;
    const char *shownDelay;
    const char *typedDelay;
    int chosenMode;  // item data of the display-mode list
    std::uint32_t expectedDelay;
    std::int32_t expectedMode;
  };
  // 2.55 s would be 25.5 tenths and is cut to 25. 6553.4 s gives 65534, the largest delay that
  // does not read as 0xFFFF. Mode 3 put into 0x105 replaces the low byte only and gives 0x103; the
  // album's setting gives 0x1FF there, but turns a plain 5 into -1, since nothing stands above its
  // 0xFF.
  const Case cases[] = {
      {0xFFFF, -1, "", "2.55", -1, 25, -1},          // the album's delay: empty; 2.55 s are 25 tenths
      {30, 5, "3", "", -1, 0xFFFF, -1},              // emptied: the album's delay; album setting: -1
      {0x00C80000 | 12, -1, "1.2", "0", 1, 0, 1},    // -1 with a mode becomes the mode alone
      {7, 0x105, "0.7", "6553.4", 3, 65534, 0x103},  // higher bits of the mode word stay
      {7, 0x105, "0.7", "0.7", -1, 7, 0x1FF},        // only a bare 0xFF is the album's setting
  };
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(view, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typedDelay);
    MyPicture *p = At(view, 1);
    p->lTransition = c.transitionWord;
    p->lDisplayMode = c.modeWord;
    view = SaveAndReopen(view);
    ASSERT_NE(view, nullptr);
    Click(view, 1);
    // The click needs the reopened window, and the picture set up above went with the old one.
    p = At(view, 1);
    EXPECT_EQ(Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
      EXPECT_EQ(d.Delay()->text(), QLatin1String(c.shownDelay));
      // Only the low byte is compared: -1 and the list's -1 both give 0xFF, and 0x105 gives 5.
      EXPECT_EQ(d.Mode()->currentData().toInt() & 0xFF, c.modeWord & 0xFF);
      EXPECT_EQ(d.Text(ids::IDC_TR_POSITION), QStringLiteral("2"));
      EXPECT_EQ(d.Text(ids::IDC_TR_COUNT), QStringLiteral("of 2"));
      d.Type(d.Delay(), QLatin1String(c.typedDelay));
      d.ChooseMode(c.chosenMode);
      EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
    }), 1);
    EXPECT_EQ(p->lTransition & 0xFFFF, c.expectedDelay);
    EXPECT_EQ(p->lTransition >> 16, c.transitionWord >> 16) << "the duration is left as it was";
    EXPECT_EQ(p->lDisplayMode, c.expectedMode);
    EXPECT_TRUE(view->GetAlbum()->IsModified());
    // What the album file keeps.
    view = SaveAndReopen(view);
    ASSERT_NE(view, nullptr);
    // p points into the album just closed, so the picture is fetched anew.
    EXPECT_EQ(At(view, 1)->lTransition & 0xFFFF, c.expectedDelay);
    EXPECT_EQ(At(view, 1)->lDisplayMode, c.expectedMode);
  }
}

// Three openings of the dialog on the same picture: an unchanged OK, a full choice of transition,
// duration and direction, and, after a reload, the way back to the random entry.
TEST_F(TransitionsDialog, OnePictureTransitionChoiceBitsAndDuration) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(view, nullptr);
  Click(view, 2);
  MyPicture *p = At(view, 2);
  // Cleared after the click, so that a flag found set later comes from the dialog.
  view->GetAlbum()->SetModifiedFlag(false);
  // Opened and closed with OK without a change: nothing is written.
  EXPECT_EQ(Open(view, ids::ID_CURRENT_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
    EXPECT_EQ(d.List()->currentIndex(), 0) << "no class id: the random transition";
    EXPECT_FALSE(d.List()->isEnabled()) << "no transition is used";
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  }), 1);
  EXPECT_FALSE(view->GetAlbum()->IsModified());
  // A new picture's word: no duration in the high half, and the album's delay, 0xFFFF, in the low
  // one.
  EXPECT_EQ(p->lTransition, 0xFFFFu);

  Open(view, ids::ID_CURRENT_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
    d.Click(ids::IDC_TR_USE);
    EXPECT_TRUE(d.List()->isEnabled());
    d.ChooseTransition("BoxOut");
    d.Click(ids::IDC_TR_DEFAULT_DURATION);
    EXPECT_NE(d.Duration()->text(), QStringLiteral("0")) << "the transition's own duration";
    d.Type(d.Duration(), QStringLiteral("1.5"));
    d.Click(ids::IDC_TR_BACKWARDS);
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  });
  EXPECT_EQ(p->lStatus & (kUse | kBack), kUse | kBack);
  // 1.5 s are 15 tenths in the high half; the delay was not touched and stays 0xFFFF.
  EXPECT_EQ(p->lTransition, (15u << 16) | 0xFFFF);
  EXPECT_EQ(p->transitionID, transition_test::IdOf("BoxOut"));
  EXPECT_TRUE(view->GetAlbum()->IsModified());

  // Shown again as stored; the random entry gives the picture no class id of its own.
  view = SaveAndReopen(view);
  ASSERT_NE(view, nullptr);
  Click(view, 2);
  p = At(view, 2);
  Open(view, ids::ID_CURRENT_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
    EXPECT_EQ(d.Box(ids::IDC_TR_USE)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Box(ids::IDC_TR_BACKWARDS)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Duration()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(TransitionFromItemData(d.List()->currentData())->registryName, QStringLiteral("BoxOut"));
    d.List()->setCurrentIndex(0);
    d.Click(ids::IDC_TR_BACKWARDS);
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  });
  // One click took the ticked backwards box off again, and choosing the random entry did not
  // switch the use of a transition off.
  EXPECT_EQ(p->lStatus & (kUse | kBack), kUse);
  EXPECT_EQ(p->transitionID, GUID());
}

// A refused number must stop the whole OK, not just its own field. The use box is ticked in each
// case, so a dialog that wrote field by field would show up in lStatus.
TEST_F(TransitionsDialog, RefusedNumbersKeepTheDialogOpenAndPicturesUnchanged) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  Click(view, 0);
  MyPicture *p = At(view, 0);
  p->lTransition = (10u << 16) | 20;
  view->GetAlbum()->SetModifiedFlag(false);
  QStringList messages;
  // Takes the message boxes for the rest of the test, answers each with OK and keeps the texts, so
  // no real box waits for a user.
  ScopedMessageHandler boxes([&](const MessageRequest &r) {
    messages << r.text;
    return mb::IDOK;
  });
  // Each field gets a number too large, a negative one and a word. 20.5 s is above what a duration
  // may be, and 7000 s would be 70000 tenths, which do not fit the 16 bits of the delay.
  const struct {
    int edit;
    const char *text;
  } refused[] = {{ids::IDC_TR_DURATION, "20.5"}, {ids::IDC_TR_DURATION, "-1"}, {ids::IDC_TR_DURATION, "soon"},
                 {ids::IDC_TR_DELAY, "-2"},      {ids::IDC_TR_DELAY, "7000"}, {ids::IDC_TR_DELAY, "two"}};
  for (const auto &r : refused) {
    SCOPED_TRACE(r.text);
    messages.clear();
    Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
      d.Click(ids::IDC_TR_USE);
      d.Type(d.Get<QLineEdit>(r.edit), QLatin1String(r.text));
      EXPECT_EQ(d.Finish(ids::IDOK), -1) << "the dialog stays open";
      EXPECT_EQ(messages.size(), 1);
      EXPECT_EQ(d.Finish(ids::IDCANCEL), QDialog::Rejected);
    });
    EXPECT_EQ(p->lTransition, (10u << 16) | 20);
    EXPECT_EQ(p->lStatus & kUse, 0u);
    EXPECT_FALSE(view->GetAlbum()->IsModified());
  }
  // last() must not be called on an empty list. The last case was a delay, so its message has to
  // name the delay and not the duration.
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().contains(QStringLiteral("delay"))) << messages.last().toStdString();
}

// Four of five pictures are selected; the fifth shows that nothing outside the selection is
// written. One dialog after the other works on the words the one before left.
TEST_F(TransitionsDialog, SeveralPicturesUndecidedBoxesWriteOnlyWhatTheUserSet) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  ASSERT_NE(view, nullptr);
  // Two of three pictures with a transition, one of them backwards.
  At(view, 0)->lStatus |= kUse;
  At(view, 1)->lStatus |= kUse | kBack;
  const GUID boxOut = transition_test::IdOf("BoxOut");
  // The duration is the same in all four, 5 tenths, while the delays differ, 10 to 13 tenths; a
  // delay written to all is thus visible in each picture.
  for (int i : {0, 1, 2, 3}) {
    At(view, i)->lTransition = 0x00050000u | std::uint32_t(10 + i);
    At(view, i)->transitionID = boxOut;
  }
  view = SaveAndReopen(view);
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = view->GetAlbum();
  // The fourth is a page, which cannot take a transition: its bits stay what they are.
  MyPicture *page = At(view, 3);
  // Turned into a page only after the reload, in memory. It has the backwards bit but not the use
  // bit, so a write to either would be noticed.
  page->lStatus = (page->lStatus & ~PictureStatus::KindMask) | PictureKind::Html | kBack;
  album->SetModifiedFlag(false);
  Click(view, 0);
  Click(view, 3, Qt::ShiftModifier);
  ASSERT_EQ(view->Walk().GetSelectedCount(), 4);
  const auto words = [&] {
    // Two entries for each picture: status and transition word packed into one, then the display
    // mode. The fifth picture's therefore begin at entry 8, where the comparison further down cuts
    // the list.
    QList<std::uint64_t> w;
    for (int i = 0; i < 5; ++i)
      w << ((std::uint64_t(At(view, i)->lStatus) << 32) | At(view, i)->lTransition) << std::uint64_t(At(view, i)->lDisplayMode);
    return w;
  };
  const auto before = words();

  // Untouched, the undecided box decides nothing.
  EXPECT_EQ(Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &dialog, Controls &d) {
    EXPECT_EQ(dialog.CurrentPicture(), At(view, view->CurrentPosition()));
    EXPECT_EQ(d.Text(ids::IDC_TR_COUNT), QStringLiteral("4"));
    EXPECT_FALSE(FindControl(&dialog, ids::IDC_TR_SPIN)->isVisible());
    EXPECT_TRUE(d.Box(ids::IDC_TR_APPLY_DELAY)->isVisible());
    EXPECT_TRUE(d.Box(ids::IDC_TR_USE)->isTristate());
    EXPECT_EQ(d.Box(ids::IDC_TR_USE)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(d.Box(ids::IDC_TR_BACKWARDS)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(d.Delay()->isEnabled()) << "not applied";
    EXPECT_FALSE(d.List()->isEnabled());
    // Nothing is chosen although all four pictures have the same class id: the transition is not
    // ticked to be applied.
    EXPECT_EQ(d.List()->currentIndex(), -1);
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  }), 1);
  EXPECT_EQ(words(), before);
  EXPECT_FALSE(album->IsModified());

  // The delay set for all; "use" decided on, backwards left undecided; the rest not ticked.
  album->SetModifiedFlag(false);
  Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
    d.Click(ids::IDC_TR_APPLY_DELAY);
    EXPECT_TRUE(d.Delay()->isEnabled());
    d.Type(d.Delay(), QStringLiteral("4"));
    d.Click(ids::IDC_TR_USE);
    EXPECT_EQ(d.Box(ids::IDC_TR_USE)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  });
  EXPECT_TRUE(album->IsModified());
  for (int i : {0, 1, 2, 3}) {
    SCOPED_TRACE(i);
    // 4 s are 40 tenths in the low half, and the 5 tenths of duration stay in the high half. The
    // page is among the four: a delay applies to it too.
    EXPECT_EQ(At(view, i)->lTransition, 0x00050000u | 40u) << "the delay, the duration kept";
    EXPECT_EQ(At(view, i)->transitionID, boxOut);
    EXPECT_EQ(At(view, i)->lDisplayMode, -1);
  }
  // Use is now on in all three pictures, while the undecided backwards box left each its own bit,
  // which only the second one has.
  EXPECT_EQ(At(view, 0)->lStatus & (kUse | kBack), kUse);
  EXPECT_EQ(At(view, 1)->lStatus & (kUse | kBack), kUse | kBack);
  EXPECT_EQ(At(view, 2)->lStatus & (kUse | kBack), kUse);
  EXPECT_EQ(page->lStatus & (kUse | kBack), kBack) << "the page keeps its bits";
  EXPECT_EQ(words().mid(8), before.mid(8)) << "the unselected picture";

  // Transition, duration, display mode and backwards ticked for all.
  Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &, Controls &d) {
    // The page still lacks the use bit, yet the box is no longer undecided: a picture that takes
    // no transition does not count in the comparison.
    EXPECT_EQ(d.Box(ids::IDC_TR_USE)->checkState(), Qt::Checked) << "now the same in all";
    EXPECT_FALSE(d.Box(ids::IDC_TR_USE)->isTristate());
    d.Click(ids::IDC_TR_APPLY_TRANSITION);
    d.List()->setCurrentIndex(0);
    d.Click(ids::IDC_TR_APPLY_DURATION);
    d.Type(d.Duration(), QStringLiteral("2"));
    d.Click(ids::IDC_TR_APPLY_MODE);
    d.ChooseMode(5);
    d.Click(ids::IDC_TR_BACKWARDS);  // undecided -> on
    EXPECT_EQ(d.Box(ids::IDC_TR_BACKWARDS)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Finish(ids::IDOK), QDialog::Accepted);
  });
  for (int i : {0, 1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(At(view, i)->lStatus & (kUse | kBack), kUse | kBack);
    EXPECT_EQ(At(view, i)->lTransition, (20u << 16) | 40u);
    EXPECT_EQ(At(view, i)->transitionID, GUID());
    EXPECT_EQ(At(view, i)->lDisplayMode, 5);
  }
  EXPECT_EQ(page->lStatus & (kUse | kBack), kBack);
  EXPECT_EQ(page->lTransition, 0x00050000u | 40u) << "the page takes no transition";
  EXPECT_EQ(page->transitionID, boxOut);
  EXPECT_EQ(page->lDisplayMode, 5) << "but its display mode";

  // Nothing selected: F9 cannot be chosen; run anyway, it says why.
  Click(view, 4);
  // The second click, with Ctrl, takes the picture out of the selection again but leaves it the
  // current one, which is why the command for the current picture stays enabled.
  Click(view, 4, Qt::ControlModifier);
  ASSERT_EQ(view->Walk().GetSelectedCount(), 0);
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_PICTURE_TRANSITIONS));
  EXPECT_TRUE(CommandRouter::Instance().IsEnabled(ids::ID_CURRENT_PICTURE_TRANSITIONS)) << "the current picture";
  DialogAnswer none([](QDialog &) { return int(QDialog::Rejected); });
  // Called on the view itself, past the router, which has the command disabled.
  view->OnCommand(ids::ID_PICTURE_TRANSITIONS);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), theApp.LoadString(ids::IDS_TRANSITIONS_NOTHING));
}

// The same steps are done twice, first cancelled and then accepted. Cancel comes first because it
// has to leave the untouched album the second round starts from.
TEST_F(TransitionsDialog, SpinMovesThroughThePicturesAndCancelPutsEverythingBack) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(view, nullptr);
  Click(view, 0);
  CQuirvelDoc *album = view->GetAlbum();
  album->SetModifiedFlag(false);
  for (int button : {ids::IDCANCEL, ids::IDOK}) {
    SCOPED_TRACE(button);
    Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &dialog, Controls &d) {
      auto *up = dialog.findChild<QToolButton *>(QStringLiteral("spinUp"));
      auto *down = dialog.findChild<QToolButton *>(QStringLiteral("spinDown"));
      ASSERT_TRUE(up && down);
      d.Type(d.Delay(), QStringLiteral("1"));
      QTest::mouseClick(up, Qt::LeftButton);
      EXPECT_EQ(dialog.CurrentPicture(), At(view, 1));
      EXPECT_EQ(view->CurrentPosition(), 1);
      EXPECT_EQ(d.Text(ids::IDC_TR_POSITION), QStringLiteral("2"));
      // 1 s is 10 tenths. The dialog is still open here: the spin writes the picture it leaves, so
      // Cancel has to undo pictures already written.
      EXPECT_EQ(At(view, 0)->lTransition & 0xFFFF, 10u) << "written when the spin moved on";
      EXPECT_EQ(d.Delay()->text(), QString()) << "the next picture's own values";
      d.Click(ids::IDC_TR_USE);
      QTest::mouseClick(up, Qt::LeftButton);
      QTest::mouseClick(up, Qt::LeftButton);  // past the last picture: stays on it
      EXPECT_EQ(dialog.CurrentPicture(), At(view, 2));
      QTest::mouseClick(down, Qt::LeftButton);
      EXPECT_EQ(dialog.CurrentPicture(), At(view, 1));
      // Ticked before the spin moved away, written then, and read back on the return.
      EXPECT_EQ(d.Box(ids::IDC_TR_USE)->checkState(), Qt::Checked);
      d.Type(d.Delay(), QStringLiteral("3"));
      EXPECT_EQ(d.Finish(button), button == ids::IDOK ? QDialog::Accepted : QDialog::Rejected);
    });
    EXPECT_EQ(SelectedPositions(view), (QList<int>{0})) << "the selection stays";
    if (button == ids::IDCANCEL) {
      for (int i : {0, 1, 2}) {
        EXPECT_EQ(At(view, i)->lTransition, 0xFFFFu) << i;
        EXPECT_EQ(At(view, i)->lStatus & kUse, 0u) << i;
      }
      EXPECT_FALSE(album->IsModified());
      // The next round expects its first spin to lead to the second picture, so it must start from
      // the first.
      view->SetCurrentPicture(At(view, 0));
    } else {
      EXPECT_EQ(At(view, 0)->lTransition & 0xFFFF, 10u);
      EXPECT_EQ(At(view, 1)->lTransition & 0xFFFF, 30u);
      EXPECT_TRUE(At(view, 1)->lStatus & kUse);
      // The spin visited the third picture without a change, and a visit alone writes nothing.
      EXPECT_EQ(At(view, 2)->lTransition, 0xFFFFu);
      EXPECT_TRUE(album->IsModified());
    }
  }
}

TEST_F(TransitionsDialog, PreviewPlaysBetweenTheThumbnailsThroughTheEngine) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(view, nullptr);
  Click(view, 1);
  // The references are held in variables for the whole test, because the conversion below gets
  // only the bare pointers out of them.
  const ThumbnailRef previousThumbnail = At(view, 0)->thumbnail(), currentThumbnail = At(view, 1)->thumbnail();
  const QImage previous = DIBToQImage(previousThumbnail.get());
  const QImage current = DIBToQImage(currentThumbnail.get());
  ASSERT_FALSE(previous.isNull());
  ASSERT_FALSE(current.isNull());
  Open(view, ids::ID_PICTURE_TRANSITIONS, [&](CPictureTransitionsDlg &dialog, Controls &d) {
    auto *preview = qobject_cast<CTransitionPreview *>(FindControl(&dialog, ids::IDC_TR_PREVIEW));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isEnabled()) << "no transition is used yet";
    d.Click(ids::IDC_TR_USE);
    d.ChooseTransition("WipeFromLeft");
    d.Type(d.Duration(), QStringLiteral("0.5"));
    CTransitionEngine *engine = TheTransitionEngine();
    const QPoint inside(2, 2);
    // Forward ends on the current picture, the other direction on the previous one.
    for (const auto &[button, expected] : {std::pair{ids::IDC_TR_TEST_FORWARD, &current},
                                           std::pair{ids::IDC_TR_TEST_BACKWARD, &previous}}) {
      d.Click(button);
      EXPECT_GT(engine->m_dFrameRate, 0.0) << "frames were played";
      // The engine's target rectangle says where in the preview the thumbnail lies. The same
      // offset from its corner is then the same pixel in the preview and in the thumbnail.
      const QPoint at = engine->m_rcTarget.topLeft() + inside;
      EXPECT_EQ(preview->Shown().pixel(at), expected->pixel(inside)) << button;
    }
    d.Click(ids::IDC_TR_TEST_FORWARD);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(480, 420)));
    QApplication::processEvents();
    // Played again after the resize, so that the picture saved below shows a preview in the
    // dialog's new size.
    d.Click(ids::IDC_TR_TEST_FORWARD);
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("transitions-dialog.png"))));
    EXPECT_EQ(d.Finish(ids::IDCANCEL), QDialog::Rejected);
  });
}

}  // namespace
