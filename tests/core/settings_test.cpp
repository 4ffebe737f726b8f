// The Settings section read at start-up, the monitor table and full-screen area, the joystick map
// and the default list columns.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <sys/stat.h>
#include <tuple>

#include "core/app.h"
#include "core/listviewcolumn.h"
#include "core/thumbnailcache.h"
#include "core/valueforms.h"
#include "imaging/codecsettings.h"
#include "platform/profilestore.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;

// Writes go through the process-wide ProfileStore, so a test needs its ScopedProfile in place
// first, and the values must be written before the load that should see them. Keys and values pass
// as Latin-1, so a text outside that set cannot be given here.
void writeSettings(const QList<std::pair<const char *, const char *>> &values, const QString &section = "Settings") {
  for (const auto &[k, v] : values) ProfileStore::instance().writeString(section, QLatin1String(k), QLatin1String(v));
}

TEST(Settings, EveryKeyHasItsDefault) {
  ScopedProfile profile;
  CQuirvelApp app;
  // The number of monitors decides whether UseMonitorType and UseTheseMonitors are read at all, so
  // the table is built before the settings are loaded. With one monitor both keep their defaults,
  // 0 and -1.
  app.BuildMonitorTable({QRect(0, 0, 1024, 768)});
  app.LoadSettings();
  EXPECT_EQ(app.settings().nFirstStarted, 1);
  EXPECT_EQ(app.settings().nThumbSize, 80);
  EXPECT_EQ(app.settings().nSlideSize, 96);
  EXPECT_EQ(app.settings().nSlideSizePrt, 20);
  EXPECT_EQ(app.settings().strEditorApp, QString());
  EXPECT_EQ(app.settings().nLineScroll, 1);
  EXPECT_EQ(app.settings().nPageScroll, 10);
  EXPECT_EQ(app.settings().nWheelScroll, 50);
  EXPECT_EQ(app.settings().nJoystickScroll, 50);
  EXPECT_EQ(app.settings().nJPEGQuality, 75);
  EXPECT_EQ(app.settings().nJPEGProgressive, 0);
  EXPECT_EQ(app.settings().nJPEGNoChromaSubsampling, 0);
  EXPECT_EQ(app.settings().nGIFInterlaced, 0);
  EXPECT_EQ(app.settings().nPNGInterlaced, 0);
  EXPECT_EQ(app.settings().strDateTimeFormat, QStringLiteral("%Y/%m/%d - %H:%M:%S"));
  EXPECT_EQ(app.settings().nStretchMode, 4);
  EXPECT_EQ(app.settings().nAlphaPictInfo, 255);
  EXPECT_EQ(app.settings().nMaxMemoryLevel, 96);
  EXPECT_EQ(app.settings().nThumbCacheSize, 64);
  // Comparing the font as text checks the whole record at once: face name, height and, in fourth
  // place, weight. The two angles are left out of the text when they are zero, hence seven fields
  // and not nine.
  EXPECT_EQ(LogFontToString(app.settings().lfFontPrtTh), QStringLiteral("Arial,8,0,400,0,0,0"));
  EXPECT_EQ(LogFontToString(app.settings().lfFontPrtCmt), QStringLiteral("Arial,24,0,400,0,0,0"));
  EXPECT_EQ(LogFontToString(app.settings().lfFontPrtFooter), QStringLiteral("Arial,8,0,400,0,0,0"));
  EXPECT_EQ(app.settings().rcMargins, (RECT{10, 10, 10, 10}));
  EXPECT_EQ(app.settings().strPrintTitleDS, QStringLiteral("%AN - %AC"));
  EXPECT_EQ(app.settings().strPrintPageNumDS, QStringLiteral("Page %PC/%PN"));
  EXPECT_EQ(app.settings().strPrintThDS, QStringLiteral("%FN"));
  EXPECT_EQ(app.settings().nPrintUseTh, 1);
  EXPECT_EQ(app.settings().nUseTranspBackgroundPrt, 0);
  EXPECT_EQ(app.settings().nPosterMargins, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(app.settings().nZoomFactor, 2);
  EXPECT_EQ(app.settings().nMultiX, 4);
  EXPECT_EQ(app.settings().nMultiY, 3);
  EXPECT_EQ(app.settings().nMultiPercentage, 98);
  EXPECT_EQ(app.settings().nMultiSubMode, 1);
  EXPECT_EQ(app.settings().nAutoOptimizeTh, 1);
  // 2147484158 is 0x800001FE, that is bits 1 to 8 and bit 31, where bit n stands for file kind n.
  // The value exceeds a signed int, so the field and the literal are unsigned.
  EXPECT_EQ(app.settings().nFileTypes, 2147484158u);
  EXPECT_EQ(app.settings().nUseNavigation, 3);
  EXPECT_EQ(app.settings().nFuzzySizePic, 20);
  EXPECT_EQ(app.settings().nFuzzyThreshold, 35);
  EXPECT_EQ(app.settings().nFuzzyMaxDiff, 80);
  EXPECT_EQ(app.settings().clrColorThBk, RGB(192, 192, 192));
  EXPECT_EQ(app.settings().clrColorThSelBk, RGB(0, 0, 255));
  EXPECT_EQ(app.settings().clrColorThText, RGB(0, 0, 0));
  EXPECT_EQ(app.settings().clrColorThCurTxt, RGB(255, 0, 0));
  EXPECT_EQ(app.settings().nDefaultCFTemplate, 0);
  EXPECT_EQ(app.settings().nDebug, 0);
  EXPECT_EQ(app.settings().nAutoHideMouse, 3);
  EXPECT_EQ(app.settings().nJoystick, 0);
  EXPECT_EQ(LogFontToString(app.settings().lfScriptFont), QStringLiteral("Courier New,16,0,400,0,0,0"));
  EXPECT_EQ(app.settings().clrColorScriptNormal, RGB(0, 0, 0));
  EXPECT_EQ(app.settings().clrColorScriptBk, RGB(255, 255, 255));
  EXPECT_EQ(app.settings().clrColorScriptComment, RGB(0, 128, 0));
  EXPECT_EQ(app.settings().clrColorScriptKeyword, RGB(0, 0, 255));
  EXPECT_EQ(app.settings().clrColorScriptString, RGB(255, 0, 255));
  EXPECT_EQ(app.settings().clrColorScriptNumber, RGB(128, 0, 0));
  EXPECT_EQ(app.settings().strHTMLExtension, QStringLiteral(".html"));
  EXPECT_TRUE(app.settings().rcFullScreen.isNull());
  EXPECT_EQ(app.settings().nUseMonitorType, 0);
  EXPECT_EQ(app.settings().nUseTheseMonitors, -1);
  EXPECT_EQ(app.settings().nTrackRectInfoType, 0);
  EXPECT_EQ(app.settings().nTrackRectInfoSize, -75);
  EXPECT_EQ(app.settings().nSmartFactor, 3);
  // LoadSettings also builds the joystick map and the list columns. A fresh profile has no custom
  // tools, so only the 17 built-in commands are counted.
  EXPECT_EQ(app.input().nJoyCommands, 17);
  EXPECT_EQ(app.m_listColumns.size(), 7);
}

TEST(Settings, TheProfileOverridesAndMalformedValuesReadPartly) {
  ScopedProfile profile;
  // Nearly every value here strains its form in its own way: trailing letters, too few or too many
  // numbers, blanks for commas, a number beyond 8 bits, no number at all.
  writeSettings({{"ThumbSize", "120"}, {"EditorApp", "gimp"}, {"JPEGQuality", "90x"}, {"AlphaPictInfo", "300"},
                 {"FontPrtTh", "DejaVu Sans,12"}, {"Margins", "1,2"}, {"PosterMargins", "5,6,7,8,9,10,11"},
                 {"FileTypes", "6"}, {"ColorThBk", "1 2 3"}, {"Debug", "17"}, {"DateTimeFormat", "%d.%m.%Y"},
                 {"SmartFactor", "junk"}, {"FullScreenRect", "-1,-1,799,599"}, {"ThumbCacheSize", "8"}});
  // Loading the settings changes the limit of the cache shared by the whole process, so the old
  // limit is kept here and put back below, or later tests would run with 8 MB.
  const std::size_t cacheLimit = ThumbnailCache::instance().limit();
  CQuirvelApp app;
  app.BuildMonitorTable({QRect(0, 0, 1024, 768)});
  app.LoadSettings();
  EXPECT_EQ(app.settings().nThumbSize, 120);
  EXPECT_EQ(app.settings().strEditorApp, QStringLiteral("gimp"));
  EXPECT_EQ(app.settings().nJPEGQuality, 90);           // leading digits
  EXPECT_EQ(app.settings().nAlphaPictInfo, 300 & 0xFF); // kept in 8 bits
  EXPECT_EQ(app.settings().lfFontPrtTh.lfFaceName, QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(app.settings().lfFontPrtTh.lfHeight, 12);
  // A font text replaces the whole record: a field it lacks becomes 0 and does not keep the
  // default weight of 400. Margins behave differently, since each missing number there keeps its
  // former value.
  EXPECT_EQ(app.settings().lfFontPrtTh.lfWeight, 0);
  EXPECT_EQ(app.settings().rcMargins, (RECT{1, 2, 10, 10}));  // missing numbers keep their values
  // The seventh number, 11, has no place in the six margins and is dropped.
  EXPECT_EQ(app.settings().nPosterMargins, (std::array<int, 6>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(app.settings().nFileTypes, 6u);
  EXPECT_EQ(app.settings().clrColorThBk, RGB(1, 2, 3));
  EXPECT_EQ(app.settings().nDebug, 17);
  EXPECT_EQ(app.settings().strDateTimeFormat, QStringLiteral("%d.%m.%Y"));
  // A text without leading digits reads as 0. The default of 3 applies only when the key is
  // missing.
  EXPECT_EQ(app.settings().nSmartFactor, 0);
  // The thumbnail cache holds what the setting gives it, in megabytes.
  EXPECT_EQ(ThumbnailCache::instance().limit(), std::size_t(8) << 20);
  ThumbnailCache::instance().setLimit(cacheLimit);
  // The picture writers follow the settings, bit 4 of Debug keeps partly decoded JPEG pictures.
  EXPECT_EQ(codecSettings().jpegQuality, 90);
  // Debug is 17, which is 16 + 1, so bit 4 is set.
  EXPECT_TRUE(codecSettings().keepPartialJpeg);
  // A fixed rectangle wins over the monitor choice at start-up; -1,-1 means a size at the origin.
  RECT r;
  app.GetFullScreenRect(&r);
  // Right and bottom are exclusive, so the size is 799 - (-1) = 800 by 599 - (-1) = 600, moved to
  // the origin.
  EXPECT_EQ(r, (RECT{0, 0, 800, 600}));
}

TEST(Settings, FirstStartIsWrittenBackAtOnce) {
  ScopedProfile profile;
  CQuirvelApp first;
  first.LoadSettings();
  EXPECT_EQ(first.settings().nFirstStarted, 1);  // the plug-in loader still sees the first start
  // The names are given in lower case on purpose: sections and keys are found whatever their case.
  // The profile already holds 0 while the running program still has 1 in memory.
  EXPECT_EQ(ProfileStore::instance().readString("settings", "firststarted"), QStringLiteral("0"));
  // Later starts find it written and leave the profile untouched: a write waits for the disk.
  auto fileState = [] {
    struct stat st {};
    ::stat(QFile::encodeName(ProfileStore::instance().filePath()).constData(), &st);
    // The inode changes when a save replaces the file with a new one, and the modification time,
    // taken to the nanosecond, changes when it is rewritten in place. Together they reveal a write
    // even if the content stays the same.
    return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  };
  const auto before = fileState();
  CQuirvelApp second;
  second.LoadSettings();
  EXPECT_EQ(second.settings().nFirstStarted, 0);
  EXPECT_EQ(fileState(), before);
}

// The album viewer reads the main program's settings but those of the main program alone, and
// writes none of them back.
TEST(Settings, TheViewerLeavesTheMainProgramsOwnSettingsAlone) {
  ScopedProfile profile;
  // FirstStarted=1 is the value that makes the main program write 0 back at once, so the byte
  // comparison at the end shows that the viewer does not do this. The other main-program keys hold
  // values unlike their defaults, so reading them by mistake would show.
  const QByteArray ini = "[Settings]\nFirstStarted=1\nSlideSizePrt=55\nColorScriptBk=1,2,3\nHTMLExtension=.htm\n"
                         "ThumbSize=120\nDebug=3\n";
  ASSERT_TRUE(profile.dir().write(QStringLiteral("Corvantis/Quirvel.ini"), ini));
  // The file was written past the store, so the store is opened anew to make it read these lines.
  ProfileStore::resetInstance(ProfileStore::defaultPath());
  CQuirvelApp viewer;
  // The flag must be set before LoadSettings, because it decides which keys are read and whether
  // anything is written back.
  viewer.SetViewerProgram(true);
  viewer.LoadSettings();
  EXPECT_EQ(viewer.settings().nThumbSize, 120);
  EXPECT_EQ(viewer.settings().nDebug, 3);
  const AppSettings defaults;
  EXPECT_EQ(viewer.settings().nFirstStarted, defaults.nFirstStarted);
  EXPECT_EQ(viewer.settings().nSlideSizePrt, defaults.nSlideSizePrt);
  EXPECT_EQ(viewer.settings().clrColorScriptBk, defaults.clrColorScriptBk);
  EXPECT_EQ(viewer.settings().strHTMLExtension, defaults.strHTMLExtension);
  EXPECT_EQ(profile.dir().read(QStringLiteral("Corvantis/Quirvel.ini")), ini) << "nothing written back";
  EXPECT_EQ(viewer.LogFileName(), QStringLiteral("QuirvelViewer.log"));
}

TEST(Settings, MonitorTableFromScreens) {
  CQuirvelApp app;
  app.BuildMonitorTable({QRect(0, 0, 1920, 1080), QRect(1920, -200, 1280, 1024)});
  ASSERT_EQ(app.monitors().nMonitors, 2);
  ASSERT_EQ(app.monitors().pMonitorRects.size(), 3u);  // one spare zeroed entry
  EXPECT_EQ(app.monitors().pMonitorRects[0], (RECT{0, 0, 1920, 1080}));
  // QRect takes a width and a height while RECT holds exclusive right and bottom edges: 1920 +
  // 1280 = 3200 and -200 + 1024 = 824. A monitor above the main one keeps its negative top.
  EXPECT_EQ(app.monitors().pMonitorRects[1], (RECT{1920, -200, 3200, 824}));
  EXPECT_TRUE(app.monitors().pMonitorRects[2].isNull());

  // No screen reported: one monitor whose rectangle is unknown.
  app.BuildMonitorTable(QList<QRect>{});
  EXPECT_EQ(app.monitors().nMonitors, 1);
  // The spare entry is kept in this case too: one monitor and one spare.
  EXPECT_EQ(app.monitors().pMonitorRects.size(), 2u);

  // From the toolkit's own screens (one on the offscreen platform).
  app.LoadOptionalEntryPoints();
  app.BuildMonitorTable();
  EXPECT_GE(app.monitors().nMonitors, 1);
  EXPECT_FALSE(app.monitors().pMonitorRects[0].isEmpty());
}

TEST(Settings, MonitorChoiceIsReadOnlyWithSeveralMonitors) {
  ScopedProfile profile;
  // UseTheseMonitors is a bit mask with bit 0 for the first monitor, so 2 selects the second one
  // alone. Both programs below read this same stored choice.
  writeSettings({{"UseMonitorType", "1"}, {"UseTheseMonitors", "2"}});
  CQuirvelApp one;
  one.BuildMonitorTable({QRect(0, 0, 1024, 768)});
  one.LoadSettings();
  EXPECT_EQ(one.settings().nUseMonitorType, 0);
  EXPECT_EQ(one.settings().nUseTheseMonitors, -1);
  // The mask in the settings is -1, with every bit set, yet GetMonitors reports 0 as long as the
  // monitor choice is not in use.
  EXPECT_EQ(one.GetMonitors(), 0u);

  CQuirvelApp two;
  two.BuildMonitorTable({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)});
  two.LoadSettings();
  EXPECT_EQ(two.settings().nUseMonitorType, 1);
  // The area is that of the second monitor alone: left 1024, right 1024 + 800 = 1824, bottom 600.
  EXPECT_EQ(two.settings().rcFullScreen, (RECT{1024, 0, 1824, 600}));
  EXPECT_EQ(two.GetMonitors(), 2u);
}

TEST(Settings, MonitorsPropertyReplacesAFixedRectangle) {
  CQuirvelApp app;
  app.BuildMonitorTable({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600), QRect(0, 768, 640, 480)});
  app.settings().rcFullScreen = RECT{10, 10, 20, 20};
  app.ApplyMonitorSelection(false);
  EXPECT_EQ(app.settings().rcFullScreen, (RECT{10, 10, 20, 20}));  // a fixed rectangle wins without force

  app.SetMonitors(0b101);  // monitors 0 and 2
  EXPECT_EQ(app.settings().nUseMonitorType, 1);
  // The area is the smallest rectangle around the chosen monitors: the first ends at 1024 x 768
  // and the third spans 0 to 640 across and 768 to 1248 down. Monitor 1, to the right of 1024, is
  // not chosen and does not widen it. Unlike ApplyMonitorSelection(false), SetMonitors replaces
  // the fixed rectangle.
  EXPECT_EQ(app.settings().rcFullScreen, (RECT{0, 0, 1024, 1248}));
  EXPECT_EQ(app.GetMonitors(), 0b101u);

  app.SetMonitors(0);
  EXPECT_EQ(app.settings().nUseMonitorType, 0);
  EXPECT_TRUE(app.settings().rcFullScreen.isNull());
  RECT r;
  app.GetFullScreenRect(&r);  // all zero: the whole virtual screen
  EXPECT_FALSE(r.isEmpty());
}

TEST(Settings, JPEGNoChromaSubsamplingPropertyReachesTheWriter) {
  CQuirvelApp app;
  app.SetJPEGNoChromaSubsampling(true);
  EXPECT_TRUE(app.GetJPEGNoChromaSubsampling());
  EXPECT_TRUE(codecSettings().jpegNoChromaSubsampling);
  // The codec settings are shared by the whole process. Switching back checks the other direction
  // and leaves them at the value a fresh profile gives.
  app.SetJPEGNoChromaSubsampling(false);
  EXPECT_FALSE(codecSettings().jpegNoChromaSubsampling);
}

TEST(Settings, JoystickMapHasOneEntryPerCommandAndTool) {
  ScopedProfile profile;
  CQuirvelApp app;
  EXPECT_EQ(app.LoadJoystickCommandMap(0), 17);
  const std::uint32_t defaults[17] = {1, 2, 3, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(app.input().pJoyCommands[std::size_t(i)].nCommand, i);
    EXPECT_EQ(app.input().pJoyCommands[std::size_t(i)].dwButtons, defaults[i]) << i;
  }

  writeSettings({{"Count", "3"}}, "CustomTools");
  // Key names hold the joystick number and then the command number. The value 99 belongs to
  // joystick 0 and must not turn up in the map of joystick 1, which is loaded next.
  writeSettings({{"Joy1CmdBtn102", "64"}, {"Joy1CmdBtn0", "16"}, {"Joy0CmdBtn0", "99"}});
  EXPECT_EQ(app.LoadJoystickCommandMap(1), 20);
  EXPECT_EQ(app.input().nJoyCommands, 20);
  EXPECT_EQ(app.input().pJoyCommands[0], (JoyCommand{0, 16}));     // joystick 1's own value
  // Tools follow the 17 built-in commands and are numbered from 100, so three tools take the
  // indexes 17 to 19 with the commands 100 to 102. A tool without a key of its own gets no
  // buttons, as entry 17 shows.
  EXPECT_EQ(app.input().pJoyCommands[19], (JoyCommand{102, 64}));  // the third tool
  EXPECT_EQ(app.input().pJoyCommands[17], (JoyCommand{100, 0}));

  // A damaged tool count builds a map for no more tools than there can be.
  writeSettings({{"Count", "2000000000"}}, "CustomTools");
  EXPECT_EQ(app.LoadJoystickCommandMap(0), 17 + kMaxCustomTools);
  // The last command number follows from the limited count and not from the number stored in the
  // profile.
  EXPECT_EQ(app.input().pJoyCommands.back().nCommand, 100 + kMaxCustomTools - 1);
}

TEST(Settings, ListColumnsParseAndFallBackToTheBuiltInOnes) {
  ScopedProfile profile;
  CQuirvelApp app;
  app.LoadListViewCols();
  ASSERT_EQ(app.m_listColumns.size(), 7);
  EXPECT_EQ(app.m_listColumns[5]->sHeader, QStringLiteral("Comment"));
  EXPECT_EQ(app.m_listColumns[5]->sDisplayString, QStringLiteral("%FC"));
  EXPECT_EQ(app.m_listColumns[5]->nWidth, 500);
  EXPECT_EQ(app.m_listColumns[5]->nFormat, 17);
  EXPECT_EQ(app.m_listColumns[5]->sEditDisplayString, QStringLiteral("%FC"));
  // The fifth field, the edit string, is optional. A column without one has an empty string here.
  EXPECT_EQ(app.m_listColumns[0]->sEditDisplayString, QString());

  struct Case { const char *text; bool parses; } cases[] = {
      {"Name|%FN|10|1", true},
      {"Name|%FN|10|1|%FN", true},
      {"Name||10|1", false},      // an empty display string leaves three fields
      {"Name|%FN|ten|1", false},  // width and format are numbers
      {"Name|%FN|10", false},
      {"", false},
  };
  for (const Case &c : cases) {
    // Each case gets a program of its own, so the column count tells whether this text alone added
    // a column.
    CQuirvelApp a;
    EXPECT_EQ(a.ParseListViewColumn(QString::fromUtf8(c.text)), c.parses) << c.text;
    EXPECT_EQ(a.m_listColumns.size(), c.parses ? 1 : 0) << c.text;
  }

  // The profile's columns replace the built-in ones; those that do not parse are skipped.
  writeSettings({{"Count", "3"}, {"Col_0", "A|%FN|5|1"}, {"Col_1", "bad"}, {"Col_2", "C|%%|7|2|%FC"}}, "ListViewCols");
  app.LoadListViewCols();
  // Col_1 does not parse and leaves no gap, so Col_2 ends up at index 1. The seven built-in
  // columns loaded earlier are gone.
  ASSERT_EQ(app.m_listColumns.size(), 2);
  EXPECT_EQ(app.m_listColumns[1]->sHeader, QStringLiteral("C"));

  // Saving writes what reading reads back, texts with "%1" unchanged.
  app.m_listColumns[0]->sHeader = QStringLiteral("Col %1");
  app.SaveListViewCols();
  // An empty edit string is still written, which gives the closing bar. Reading drops empty
  // fields, so four remain and the column parses as before.
  EXPECT_EQ(ProfileStore::instance().readString("ListViewCols", "Col_0"), QStringLiteral("Col %1|%FN|5|1|"));
  CQuirvelApp again;
  again.LoadListViewCols();
  ASSERT_EQ(again.m_listColumns.size(), 2);
  // The list holds pointers, so the columns themselves are compared and not their addresses.
  EXPECT_EQ(*again.m_listColumns[0], *app.m_listColumns[0]);
  EXPECT_EQ(*again.m_listColumns[1], *app.m_listColumns[1]);
}

TEST(Settings, ColoursAreWrittenAsThreeNumbers) {
  ScopedProfile profile;
  CQuirvelApp app;
  app.WriteProfileColor(QStringLiteral("ColorThBk"), RGB(12, 34, 56));
  // A colour value packs red in its lowest byte, here 0x0038220C, while the text gives red, green
  // and blue in that order.
  EXPECT_EQ(ProfileStore::instance().readString("Settings", "ColorThBk"), QStringLiteral("12,34,56"));
}

TEST(RecentFileList, NewestFirstWithoutDuplicatesAndWrittenWhole) {
  ScopedProfile profile;
  // This key lies beyond the three entries of the list below. It must vanish when the list is
  // written, or a stale album would stay in the section.
  ProfileStore::instance().writeString("Recent File List", "File7", "/stale.alb");
  RecentFileList list(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 3, 30);
  list.Add("/a.alb");
  list.Add("/b.alb");
  list.Add("/a.alb");
  list.Add("/c.alb");
  list.Add("/d.alb");
  // Adding a file again moves it to the front. The list grows from b, a to a, b, then c, a, b, and
  // adding d pushes b out because only three entries are kept.
  EXPECT_EQ(list.Files(), (QStringList{"/d.alb", "/c.alb", "/a.alb"}));
  ASSERT_TRUE(list.WriteList());
  EXPECT_EQ(ProfileStore::instance().keys("Recent File List"), (QStringList{"File1", "File2", "File3"}));
  EXPECT_EQ(ProfileStore::instance().readString("Recent File List", "File1"), QStringLiteral("/d.alb"));

  RecentFileList favourites(QStringLiteral("FavoriteAlbums"), QStringLiteral("FA_%02d"), 8, 30);
  favourites.Add("/x.alb");
  favourites.WriteList();
  // Keys are numbered from 1 though the list is indexed from 0, and the pattern pads the number to
  // two digits.
  EXPECT_EQ(ProfileStore::instance().readString("FavoriteAlbums", "FA_01"), QStringLiteral("/x.alb"));
  RecentFileList read(QStringLiteral("FavoriteAlbums"), QStringLiteral("FA_%02d"), 8, 30);
  read.ReadList();
  EXPECT_EQ(read.Files(), QStringList{"/x.alb"});

  RecentFileList shortNames(QStringLiteral("S"), QStringLiteral("F%d"), 2, 20);
  shortNames.Add("/home/someone/pictures/holidays/summer.alb");
  // Index 0 is the newest file. The last constructor argument limits the displayed length: this
  // shortened name has exactly 20 characters, with the middle folders replaced by dots and the
  // file name kept whole.
  EXPECT_EQ(shortNames.DisplayName(0), QStringLiteral("/home/.../summer.alb"));
  shortNames.Add("/a.alb");
  EXPECT_EQ(shortNames.DisplayName(0), QStringLiteral("/a.alb"));
}

}  // namespace
