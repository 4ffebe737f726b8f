// The program-wide transition list: filled once from the built-in table with the enabled flags of
// the profile, written back by the setup sheet, put into dialog lists, and drawn from at random by
// albums (only among the enabled transitions).
#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/profilestore.h"
#include "slideshow/transitionservices.h"
#include "slideshow/transitiontable.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/testsupport.h"

using namespace transition_test;

namespace {

// A private profile and an empty list for each test; the list is emptied again afterwards.
class TransitionList : public testing::Test {
 protected:
  // EnumerateTransitions fills the list just once, so entries left by an earlier test would keep
  // that test's flags.
  void SetUp() override { ClearTransitionList(); }
  void TearDown() override { ClearTransitionList(); }
  // The keys are display names ("Zoom out"), not registry names ("ZoomOut"). To have an effect on
  // the list, this must run before EnumerateTransitions.
  void Disable(std::initializer_list<const char *> displayNames) {
    for (const char *name : displayNames)
      ProfileStore::instance().writeInt(kTransitionsSection, QLatin1String(name), 0);
  }
  testing_support::ScopedProfile profile;
};

QStringList Texts(const QComboBox &combo) {
  QStringList texts;
  for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
  return texts;
}

}  // namespace

TEST_F(TransitionList, FilledOnceInTableOrderWithTheProfilesFlags) {
  Disable({"Iris", "Zoom out"});
  // The spaces around the name do not matter either. The value 5 shows that the whole number is
  // kept as the flags, not reduced to on or off.
  ProfileStore::instance().writeInt(kTransitionsSection, QStringLiteral("  fade "), 5);  // keys match without case
  EXPECT_EQ(TransitionCount(), 0);
  const int n = EnumerateTransitions();
  const auto table = BuiltInTransitions();
  // The loop indexes the table with i, so a wrong count has to end the test here.
  ASSERT_EQ(n, int(table.size()));
  for (int i = 0; i < n; ++i) {
    const TransitionInfo *entry = TransitionAt(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->classId, table[i].classId);
    EXPECT_EQ(entry->registryName, QLatin1String(table[i].registryName));
    EXPECT_EQ(entry->displayName, QLatin1String(table[i].displayName));
    // Pointers are compared: FindTransition hands out the list's own entry, so flags changed
    // through it change the list itself.
    EXPECT_EQ(FindTransition(entry->classId), entry);
  }
  EXPECT_EQ(FindTransition(IdOf("Iris"))->flags, 0);
  EXPECT_EQ(FindTransition(IdOf("Fade"))->flags, 5);
  EXPECT_EQ(FindTransition(IdOf("Slide"))->flags, 1) << "default 1";
  EXPECT_EQ(TransitionAt(n), nullptr);
  EXPECT_EQ(TransitionAt(-1), nullptr);

  // Enabled transitions in list order, skipping the disabled ones.
  EXPECT_EQ(CTransitionEngine::CountEnabled(), n - 2);
  QStringList enabled;
  // The index counts enabled entries, not list positions, and the null after the last one ends the
  // loop.
  for (int i = 0; const TransitionInfo *entry = CTransitionEngine::GetEnabledTransition(i); ++i)
    enabled << entry->registryName;
  EXPECT_EQ(enabled.size(), n - 2);
  EXPECT_FALSE(enabled.contains(QStringLiteral("Iris")));
  EXPECT_EQ(enabled.indexOf(QStringLiteral("BoxIn")), 7) << "Iris no longer counts before it";
  EXPECT_EQ(CTransitionEngine::GetEnabledTransition(-1), nullptr);

  // Filled once per run: a later change of the profile is not read again.
  Disable({"Fade"});
  EXPECT_EQ(EnumerateTransitions(), n);
  EXPECT_EQ(FindTransition(IdOf("Fade"))->flags, 5);
}

TEST_F(TransitionList, SetupSheetFlagsGoBackToTheProfileAndAreReadNextTime) {
  EnumerateTransitions();
  // Writes straight into the list entry; the profile does not change until SaveTransitionFlags.
  FindTransition(IdOf("Checkerboard"))->flags = 0;
  FindTransition(IdOf("Pixelate"))->flags = 0;
  ASSERT_TRUE(SaveTransitionFlags());
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(ProfileStore::instance().readInt(kTransitionsSection, QStringLiteral("Checkerboard"), -1), 0);
  // Entries nobody changed are written too, here with the default 1 they got when the list was
  // filled.
  EXPECT_EQ(ProfileStore::instance().readInt(kTransitionsSection, QStringLiteral("Random dissolve"), -1), 1);
  EXPECT_EQ(ProfileStore::instance().keys(kTransitionsSection).size(), TransitionCount());
  // Without emptying the list, the next EnumerateTransitions would keep the entries in memory, and
  // the checks below would not show that the flags came from the profile.
  ClearTransitionList();
  EnumerateTransitions();
  EXPECT_FALSE(FindTransition(IdOf("Checkerboard"))->IsEnabled());
  EXPECT_FALSE(FindTransition(IdOf("Pixelate"))->IsEnabled());
  EXPECT_TRUE(FindTransition(IdOf("Fade"))->IsEnabled());
}

TEST_F(TransitionList, DialogListsGetNamesWithTheListIndexAsItemData) {
  // An empty list: nothing is added, and nothing is enabled.
  QComboBox empty;
  EXPECT_EQ(CTransitionEngine::FillList(&empty, true, -1), 0);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(CTransitionEngine::CountEnabled(), 0);
  EXPECT_EQ(CTransitionEngine::GetEnabledTransition(0), nullptr);

  Disable({"Fade", "Blinds vertical"});
  const int n = EnumerateTransitions();
  // Mask 1 adds only the enabled ones but still answers the whole list's size.
  QComboBox combo;
  combo.addItem(QStringLiteral("<random transition>"));
  // The answer is n although n - 2 entries are added, so it cannot be used as the number of new
  // rows.
  EXPECT_EQ(CTransitionEngine::FillList(&combo, true, 1), n);
  ASSERT_EQ(combo.count(), 1 + n - 2);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Wipe from left"));
  // The item data holds the position in the whole list, because rows and positions drift apart
  // once disabled entries are skipped or a random entry stands in front.
  EXPECT_EQ(TransitionFromItemData(combo.itemData(1)), FindTransition(IdOf("WipeFromLeft")));
  EXPECT_EQ(TransitionFromItemData(combo.itemData(0)), nullptr);
  EXPECT_FALSE(Texts(combo).contains(QStringLiteral("Fade")));

  // Registry names, every entry; and a sorted combo box keeps its random entry first.
  QComboBox names, sorted;
  // Qt applies the insert policy to text typed by the user, not to addItem, so the sorted order
  // checked below is the work of FillList.
  sorted.setInsertPolicy(QComboBox::InsertAlphabetically);
  sorted.addItem(QStringLiteral("<random transition>"));
  // Mask -1 takes the two disabled entries as well, although their flags are 0.
  EXPECT_EQ(CTransitionEngine::FillList(&names, false, -1), n);
  EXPECT_EQ(names.count(), n);
  EXPECT_EQ(names.itemText(0), QStringLiteral("Fade"));
  EXPECT_EQ(names.itemText(1), QStringLiteral("WipeFromLeft"));
  CTransitionEngine::FillList(&sorted, true, -1);
  QStringList texts = Texts(sorted);
  EXPECT_EQ(texts.takeFirst(), QStringLiteral("<random transition>"));
  QStringList expected = texts;
  std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(texts, expected);
  // Sorting must move the item data along with the text. Row 0 is left out because the random
  // entry has no data and gives null.
  for (int i = 1; i < sorted.count(); ++i)
    EXPECT_EQ(TransitionFromItemData(sorted.itemData(i))->displayName, sorted.itemText(i));

  QListWidget list;
  EXPECT_EQ(CTransitionEngine::FillList(&list, true, -1), n);
  ASSERT_EQ(list.count(), n);
  EXPECT_EQ(TransitionFromItemData(list.item(3)->data(Qt::UserRole))->registryName, QStringLiteral("WipeFromTop"));
  // Converted to an int this text gives 0, a valid position, so a failed conversion has to be told
  // apart from a real 0.
  EXPECT_EQ(TransitionFromItemData(QVariant(QStringLiteral("junk"))), nullptr);
  EXPECT_EQ(TransitionFromItemData(QVariant(n)), nullptr);
}

TEST_F(TransitionList, TheEngineFreesTheListWhenItGoes) {
  {
    CTransitionEngine engine;
    // The engine's destructor empties the shared list, so TransitionInfo pointers must not be used
    // after an engine has gone, even one that did not fill the list.
    EnumerateTransitions();
    EXPECT_GT(TransitionCount(), 0);
  }
  EXPECT_EQ(TransitionCount(), 0);
}

TEST_F(TransitionList, AlbumsPickAtRandomOnlyAmongEnabledTransitions) {
  InstallTransitionServices();
  // The program's own engine is set aside, which gives the state without an engine for the first
  // check, and is put back at the end.
  std::unique_ptr<TransitionEngine> saved(theApp.m_pTransitions.release());
  CQuirvelDoc album;
  auto *previous = new MyPicture(&album, QString(), PictureKind::Jpeg);
  auto *next = new MyPicture(&album, QString(), PictureKind::Jpeg);
  album.AppendPicture(previous);
  album.AppendPicture(next);
  GUID out;
  EXPECT_FALSE(album.ChooseTransition(previous, next, &out)) << "no engine yet";

  theApp.m_pTransitions.reset(Services().createTransitionEngine());
  ASSERT_NE(TheTransitionEngine(), nullptr);
  // Everything but three transitions disabled.
  for (const TransitionEffect &effect : BuiltInTransitions())
    ProfileStore::instance().writeInt(kTransitionsSection, QLatin1String(effect.displayName), 0);
  // Nothing here calls EnumerateTransitions: the list is filled on the way to the first pick, so
  // the flags must be in the profile before the loop.
  for (const char *name : {"Fade", "Iris", "Zoom in"})
    ProfileStore::instance().writeInt(kTransitionsSection, QLatin1String(name), 1);
  QSet<QString> picked;
  QString last;
  // Enough draws to see all three names: if the two names other than the last are equally likely,
  // a missing third one has a chance of about 1 in 2^58.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(album.ChooseTransition(previous, next, &out));
    const TransitionInfo *entry = FindTransition(out);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsEnabled());
    EXPECT_NE(entry->displayName, last) << "no repeat while two or more are enabled";
    last = entry->displayName;
    picked << entry->displayName;
  }
  EXPECT_EQ(picked, (QSet<QString>{QStringLiteral("Fade"), QStringLiteral("Iris"), QStringLiteral("Zoom in")}));

  // The picture's own transition wins.
  next->transitionID = IdOf("Checkerboard");
  // Checkerboard is disabled at this point and still chosen: the flags limit the random pick, not
  // a transition set on the next picture.
  ASSERT_TRUE(album.ChooseTransition(previous, next, &out));
  EXPECT_EQ(out, IdOf("Checkerboard"));

  // With nothing enabled there is no random transition.
  next->transitionID = GUID();
  // The flags are cleared in the list itself, since a change in the profile would not be read
  // again.
  for (const char *name : {"Fade", "Iris", "ZoomIn"}) FindTransition(IdOf(name))->flags = 0;
  EXPECT_FALSE(album.ChooseTransition(previous, next, &out));

  // Destroys the test's engine and with it the list; the two hooks are then cleared so that later
  // tests start without them.
  theApp.m_pTransitions.reset(saved.release());
  TheAlbumServices().transitions = nullptr;
  Services().createTransitionEngine = nullptr;
}
