// The screen saver's settings in the profile: the defaults of an empty section, every setting
// written and read back (but "Visible", which the dialog never writes), the time between two
// pictures from the delay in tenths, and numbers from a hand-edited profile kept in range.
#include <gtest/gtest.h>

#include "platform/profilestore.h"
#include "screensaver/saversettings.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;

// Checks that SaverSettings keeps its values on the way through the profile store and bounds what
// it uses. Read turns the "ScreenSaver" section into a struct and Write puts a struct back. Tests
// that touch the store create a ScopedProfile first and then go through ProfileStore::instance(),
// while the interval test works on plain structs. The expected defaults are literals, so a changed
// default in the program has to be changed here too.
TEST(SaverSettings, AnEmptySectionGivesTheDefaults) {
  ScopedProfile profile;
  const SaverSettings s = SaverSettings::Read(ProfileStore::instance());
  EXPECT_EQ(s.album, QString());
  EXPECT_EQ(s.delay, 50);
  EXPECT_EQ(s.displayComment, 2);
  EXPECT_EQ(s.random, 2);
  EXPECT_EQ(s.shuffle, 0);
  EXPECT_EQ(s.multi, 2);
  EXPECT_EQ(s.multiSubMode, 2);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.skipNonGraphic, 1);
  EXPECT_EQ(s.skipVideo, 0);
  EXPECT_EQ(s.keywordFilter, QString());
  EXPECT_EQ(s.multiX, 4);
  EXPECT_EQ(s.multiY, 3);
  EXPECT_EQ(s.silent, 0);
  EXPECT_EQ(s.useAllVirtSpace, 1);
  EXPECT_EQ(s.setLastAsWallpaper, 0);
}

TEST(SaverSettings, EverySettingButVisibleIsWrittenAndReadBack) {
  ScopedProfile profile;
  ProfileStore &store = ProfileStore::instance();
  // The store holds 1 while the struct written below holds 0, so reading 1 at the end proves that
  // Write left the key alone.
  ASSERT_TRUE(store.writeString(QStringLiteral("ScreenSaver"), QStringLiteral("Visible"), QStringLiteral("1")));
  SaverSettings s;
  s.album = QStringLiteral("/albums/Sea side.alb");
  // The values compared after the read differ from the defaults of an empty section (23 against 50
  // here), so a setting lost by Write or Read shows up as its default.
  s.delay = 23;
  s.displayComment = 0;
  s.random = 1;
  s.shuffle = 0;
  s.multi = 1;
  s.multiSubMode = 0;
  s.visible = 0;
  s.skipNonGraphic = 0;
  s.skipVideo = 1;
  s.keywordFilter = QStringLiteral("beach");
  s.multiX = 5;
  s.multiY = 6;
  s.silent = 1;
  s.useAllVirtSpace = 0;
  s.setLastAsWallpaper = 1;
  ASSERT_TRUE(s.Write(store));
  const SaverSettings back = SaverSettings::Read(store);
  EXPECT_EQ(back.album, s.album);
  EXPECT_EQ(back.delay, 23);
  EXPECT_EQ(back.displayComment, 0);
  EXPECT_EQ(back.random, 1);
  EXPECT_EQ(back.multi, 1);
  EXPECT_EQ(back.multiSubMode, 0);
  EXPECT_EQ(back.skipNonGraphic, 0);
  EXPECT_EQ(back.skipVideo, 1);
  EXPECT_EQ(back.keywordFilter, QStringLiteral("beach"));
  EXPECT_EQ(back.multiX, 5);
  EXPECT_EQ(back.multiY, 6);
  EXPECT_EQ(back.silent, 1);
  EXPECT_EQ(back.useAllVirtSpace, 0);
  EXPECT_EQ(back.setLastAsWallpaper, 1);
  // Not the dialog's to change.
  EXPECT_EQ(back.visible, 1);
  EXPECT_EQ(store.readString(QStringLiteral("ScreenSaver"), QStringLiteral("Delay")), QStringLiteral("23"));
}

// A delay of 23 gives 23 * 100 + 1 = 2301 ms. Negative delays count as 0 and give 1, and large
// ones stop at 6000: 2000000000 times 100 would not fit in a 32-bit int.
TEST(SaverSettings, TheIntervalIsTheDelayInTenthsTimesAHundredAndOne) {
  struct Case {
    int delay, ms;
  } cases[] = {{50, 5001}, {0, 1}, {23, 2301}, {6000, 600001}, {-5, 1}, {2000000000, 600001}};
  for (const Case &c : cases) {
    SaverSettings s;
    s.delay = c.delay;
    EXPECT_EQ(s.PictureIntervalMs(), c.ms) << c.delay;
  }
}

TEST(SaverSettings, AGridFromAHandEditedProfileStaysInTheDialogsRange) {
  ScopedProfile profile;
  ProfileStore &store = ProfileStore::instance();
  // The lower-case section and key must still be found: a lookup that minded case would give the
  // default 4 instead of 99 cut to 20.
  store.writeString(QStringLiteral("screensaver"), QStringLiteral("multix"), QStringLiteral("99"));
  store.writeString(QStringLiteral("ScreenSaver"), QStringLiteral("MultiY"), QStringLiteral("-3"));
  const SaverSettings s = SaverSettings::Read(store);
  EXPECT_EQ(s.multiX, 20);
  EXPECT_EQ(s.multiY, 0);
}

}  // namespace
