// The settings table: defaults read from a fresh profile, every row through the profile and back,
// a profile of earlier versions read and saved, values the profile cannot read, and reading and
// writing by key as the setup sheet and the automation properties do.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "core/app.h"
#include "core/settingstable.h"
#include "imaging/codecsettings.h"
#include "platform/profilestore.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;

// A text in the row's form whose value differs from the row's default.
QString otherValueText(const SettingRow &row) {
  const QString def = row.DefaultText();
  switch (row.form) {
    case SettingForm::Number: return QString::number(ProfileStore::parseInt(def) + 7);
    case SettingForm::BitWord: return QString::number(std::uint32_t(ProfileStore::parseInt(def)) ^ 0x80000005u);
    case SettingForm::Text: return def + QStringLiteral(" ; #[x] \u00e9%1");
    case SettingForm::Colour:
      return def == QStringLiteral("12,34,56") ? QStringLiteral("56,34,12") : QStringLiteral("12,34,56");
    case SettingForm::Font: return QStringLiteral("DejaVu Sans,-13,0,700,1,1,0,900,900");
    case SettingForm::Rectangle: return QStringLiteral("-1,-1,799,599");
    case SettingForm::NumberList: {
      QStringList numbers;
      for (int i = 0; i < def.count(QLatin1Char(',')) + 1; ++i) numbers << QString::number(i * 3 + 1);
      return numbers.join(QLatin1Char(','));
    }
  }
  return QString();
}

TEST(SettingsTable, AFreshProfileReadsTheTablesDefaults) {
  for (int monitors : {1, 2}) {
    ScopedProfile profile;
    CQuirvelApp app;
    QList<QRect> screens{QRect(0, 0, 1024, 768)};
    if (monitors == 2) screens << QRect(1024, 0, 800, 600);
    app.BuildMonitorTable(screens);
    app.LoadSettings();
    const AppSettings constructed;
    for (const SettingRow &row : SettingsTable::Rows()) {
      // The defaults are written in the form the profile writes them.
      EXPECT_EQ(row.text(app.settings()), row.DefaultText()) << row.key << " with " << monitors << " monitors";
      EXPECT_EQ(row.text(constructed), row.DefaultText()) << row.key;
      EXPECT_EQ(app.GetSettingText(row.Key()), row.DefaultText()) << row.key;
    }
  }
}

TEST(SettingsTable, EveryRowRoundTripsThroughTheProfileInItsForm) {
  ScopedProfile profile;
  AppSettings changed;
  for (const SettingRow &row : SettingsTable::Rows()) {
    ASSERT_TRUE(row.parse(changed, otherValueText(row))) << row.key;
    ASSERT_NE(row.text(changed), row.DefaultText()) << row.key;
  }
  ASSERT_TRUE(SettingsTable::Save(changed, 2));
  for (const SettingRow &row : SettingsTable::Rows()) {
    // The values written apart are left to the code that owns them.
    if (row.Has(SettingRule::WrittenApart)) {
      EXPECT_FALSE(ProfileStore::instance().contains(row.Section(), row.Key())) << row.key;
      ASSERT_TRUE(SettingsTable::SaveOne(changed, row));
    }
    EXPECT_EQ(ProfileStore::instance().readString(row.Section(), row.Key()), row.text(changed)) << row.key;
  }

  // A second process reading the same file gets every value back.
  ProfileStore::resetInstance(profile.iniPath());
  AppSettings read;
  SettingsTable::Load(read, 2);
  for (const SettingRow &row : SettingsTable::Rows()) EXPECT_EQ(row.text(read), row.text(changed)) << row.key;

  SettingsTable::Reset(read);
  for (const SettingRow &row : SettingsTable::Rows()) EXPECT_EQ(row.text(read), row.DefaultText()) << row.key;
}

// A profile as earlier versions of the program left it: every key of the Settings section in the
// form those versions wrote, a few values edited by hand (key case, blanks, a negative bit word, a
// font with zero angles spelt out), and lines of other sections, comments and keys the table does
// not own. Per value: the key as the file spells it, the text there, and the value as read, in the
// form the program writes it (null: the same text).
struct LegacyValue {
  const char *key, *text, *reads;
};
constexpr LegacyValue kLegacyProfile[] = {
    {"FirstStarted", "0", nullptr},
    {"thumbsize", " 120", "120"},
    {"SlideSize", "160", nullptr},
    {"SlideSizePrt", "35", nullptr},
    {"EditorApp", "gimp-2.10 --new-instance \"%1\"", nullptr},
    {"LineScroll", "4", nullptr},
    {"PageScroll", "40", nullptr},
    {"WheelScroll", "120", nullptr},
    {"JoystickScroll", "80", nullptr},
    {"JPEGQuality", "92", nullptr},
    {"JPEGProgressive", "1", nullptr},
    {"JPEGNoChromaSubsampling", "1", nullptr},
    {"GIFInterlaced", "1", nullptr},
    {"PNGInterlaced", "0", nullptr},
    {"DateTimeFormat", "%d.%m.%Y %H:%M", nullptr},
    {"StretchMode", "100", nullptr},
    {"AlphaPictInfo", "200", nullptr},
    {"MaxMemoryLevel", "80", nullptr},
    {"ThumbCacheSize", "32", nullptr},
    {"FontPrtTh", "DejaVu Sans,-11,0,400,0,0,0,0,0", "DejaVu Sans,-11,0,400,0,0,0"},
    {"FontPrtCmt", "DejaVu Serif,-32,0,700,1,0,0", nullptr},
    {"FontPrtFooter", "Liberation Mono,-9,0,400,0,1,1,900,900", nullptr},
    {"Margins", "15, 12, 15, 20", "15,12,15,20"},
    {"PrintTitleDS", "%AN (%PN pictures)", nullptr},
    {"PrintPageNumDS", "- %PC -", nullptr},
    {"PrintThDS", "%FN %FS", nullptr},
    {"PrintUseTh", "0", nullptr},
    {"UseTranspBackgroundPrt", "1", nullptr},
    {"PosterMargins", "5,5,5,5,2,2", nullptr},
    {"ZoomFactor", "3", nullptr},
    {"MultiX", "5", nullptr},
    {"MultiY", "4", nullptr},
    {"MultiPercentage", "90", nullptr},
    {"MultiSubMode", "3", nullptr},
    {"AutoOptimizeTh", "0", nullptr},
    {"FileTypes", "-2147483642", "2147483654"},  // kinds 1, 2 and 31, written as a signed number
    {"UseNavigation", "1099", nullptr},
    {"FuzzySizePic", "24", nullptr},
    {"FuzzyThreshold", "40", nullptr},
    {"FuzzyMaxDiff", "60", nullptr},
    {"ColorThBk", "32 32 48", "32,32,48"},
    {"ColorThSelBk", "255,200,0", nullptr},
    {"ColorThText", "230,230,230", nullptr},
    {"ColorThCurTxt", "0,255,0", nullptr},
    {"DefaultCFTemplate", "1002", nullptr},
    {"Debug", "1", nullptr},
    {"AutoHideMouse", "5", nullptr},
    {"NumJoystick", "1", nullptr},
    {"ScriptFont", "DejaVu Sans Mono,14,0,400,0,0,0", nullptr},
    {"ColorScriptNormal", "10,10,10", nullptr},
    {"ColorScriptBk", "250,250,240", nullptr},
    {"ColorScriptComment", "0,100,0", nullptr},
    {"ColorScriptKeyword", "0,0,160", nullptr},
    {"ColorScriptString", "160,0,160", nullptr},
    {"ColorScriptNumber", "160,80,0", nullptr},
    {"HTMLExtension", ".htm", nullptr},
    {"FullScreenRect", "-1,-1, 1279,1023", "-1,-1,1279,1023"},  // typed by the user: a save leaves it
    {"UseMonitorType", "1", nullptr},
    {"UseTheseMonitors", "2", nullptr},
    {"TrackRectInfoType", "2", nullptr},
    {"TrackRectInfoSize", "-50", nullptr},
    {"SmartFactor", "5", nullptr},
    {"NoWizNewFile", "3.1", nullptr},
};

QByteArray legacyProfileText() {
  QByteArray text = "; written by an earlier version\n[Recent File List]\nFile1=/home/u/pictures/holidays.alb\n[Settings]\n";
  for (const LegacyValue &v : kLegacyProfile) text += QByteArray(v.key) + '=' + v.text + '\n';
  text += "Joy1CmdBtn0=16\n[CustomTools]\nCount=0\n";
  return text;
}

TEST(SettingsTable, AProfileOfEarlierVersionsReadsAsBeforeAndSurvivesASave) {
  ScopedProfile profile;
  ASSERT_TRUE(QDir().mkpath(QFileInfo(profile.iniPath()).path()));
  QFile file(profile.iniPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(legacyProfileText());
  file.close();
  const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};

  CQuirvelApp app;
  app.BuildMonitorTable(screens);
  app.LoadSettings();
  // The values as those versions read them.
  const AppSettings &s = app.settings();
  EXPECT_EQ(s.nThumbSize, 120);
  EXPECT_EQ(s.strEditorApp, QStringLiteral("gimp-2.10 --new-instance \"%1\""));
  EXPECT_EQ(s.nStretchMode, 100);
  EXPECT_EQ(s.nAlphaPictInfo, 200);
  EXPECT_EQ(s.lfFontPrtTh.lfFaceName, QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(s.lfFontPrtTh.lfHeight, -11);
  EXPECT_EQ(s.lfFontPrtCmt.lfWeight, 700);
  EXPECT_EQ(s.lfFontPrtCmt.lfItalic, 1);
  EXPECT_EQ(s.lfFontPrtFooter.lfStrikeOut, 1);
  EXPECT_EQ(s.lfFontPrtFooter.lfEscapement, 900);
  EXPECT_EQ(s.rcMargins, (RECT{15, 12, 15, 20}));
  EXPECT_EQ(s.nPosterMargins, (IntList6{5, 5, 5, 5, 2, 2}));
  EXPECT_EQ(s.nFileTypes, 0x80000006u);
  EXPECT_EQ(s.nUseNavigation, 0x44B);
  EXPECT_EQ(s.clrColorThBk, RGB(32, 32, 48));
  EXPECT_EQ(s.clrColorScriptNumber, RGB(160, 80, 0));
  EXPECT_EQ(s.strHTMLExtension, QStringLiteral(".htm"));
  EXPECT_EQ(s.rcFullScreen, (RECT{-1, -1, 1279, 1023}));
  EXPECT_EQ(s.nUseMonitorType, 1);
  EXPECT_EQ(s.nUseTheseMonitors, 2);
  EXPECT_EQ(s.nTrackRectInfoSize, -50);
  EXPECT_EQ(s.strNoWizNewFile, QStringLiteral("3.1"));
  EXPECT_EQ(s.nFirstStarted, 0);
  EXPECT_EQ(app.input().pJoyCommands[0].dwButtons, 16u);
  // Every row is in the fixture, and every value reads as the text says.
  ASSERT_EQ(std::size(kLegacyProfile), SettingsTable::Rows().size());
  for (const LegacyValue &v : kLegacyProfile) {
    const SettingRow *row = SettingsTable::Find(QString::fromLatin1(v.key));
    ASSERT_NE(row, nullptr) << v.key;
    EXPECT_EQ(row->text(s), QString::fromUtf8(v.reads ? v.reads : v.text)) << v.key;
  }

  // A save writes each value back under the key the file already had, in the form it had; only the
  // hand-made spellings become the program's own, and what is written apart stays as it was.
  ASSERT_TRUE(app.SaveSettings());
  ProfileStore::resetInstance(profile.iniPath());
  ProfileStore &store = ProfileStore::instance();
  for (const LegacyValue &v : kLegacyProfile) {
    const bool apart = SettingsTable::Find(QString::fromLatin1(v.key))->Has(SettingRule::WrittenApart);
    EXPECT_EQ(store.readString("Settings", QLatin1String(v.key)), QString::fromUtf8(v.reads && !apart ? v.reads : v.text))
        << v.key;
  }
  EXPECT_EQ(store.keys("Settings").size(), qsizetype(std::size(kLegacyProfile)) + 1) << "no key twice";
  EXPECT_EQ(store.readString("Recent File List", "File1"), QStringLiteral("/home/u/pictures/holidays.alb"));
  EXPECT_EQ(store.readString("Settings", "Joy1CmdBtn0"), QStringLiteral("16"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("; written by an earlier version\n[Recent File List]\n"));

  // And the next start reads every value as this one did.
  CQuirvelApp next;
  next.BuildMonitorTable(screens);
  next.LoadSettings();
  for (const SettingRow &row : SettingsTable::Rows()) EXPECT_EQ(row.text(next.settings()), row.text(s)) << row.key;
}

TEST(SettingsTable, TheChosenMonitorsAreNotSavedAsAFixedRectangle) {
  // Start-up turns the monitor choice into the full-screen area; a save must keep the choice, not
  // today's area, or the next start with the monitors arranged anew would show on the old area.
  ScopedProfile profile;
  ProfileStore::instance().writeString("Settings", "UseMonitorType", "1");
  ProfileStore::instance().writeString("Settings", "UseTheseMonitors", "3");
  CQuirvelApp app;
  app.BuildMonitorTable({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)});
  app.LoadSettings();
  ASSERT_EQ(app.settings().rcFullScreen, (RECT{0, 0, 1824, 768}));
  ASSERT_TRUE(app.SaveSettings());
  EXPECT_FALSE(ProfileStore::instance().contains("Settings", "FullScreenRect"));

  CQuirvelApp next;
  next.BuildMonitorTable({QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)});
  next.LoadSettings();
  EXPECT_EQ(next.settings().rcFullScreen, (RECT{0, 0, 1920, 2160}));
}

TEST(SettingsTable, ValuesTheProfileCannotReadGiveTheFormsFallback) {
  // Texts with nothing of their form in them: a number reads as 0, a colour as black, a font as an
  // empty record and a rectangle as zeros, as the profile always read them; a number list keeps
  // the defaults of the numbers it lacks, and a missing value is the default.
  struct Case { SettingForm form; const char *text; } unreadable[] = {
      {SettingForm::Number, "junk"}, {SettingForm::BitWord, "-"},        {SettingForm::Colour, ""},
      {SettingForm::Font, ""},       {SettingForm::Rectangle, ",,"},     {SettingForm::NumberList, ",,"},
  };
  ScopedProfile profile;
  for (const SettingRow &row : SettingsTable::Rows())
    for (const Case &c : unreadable)
      if (c.form == row.form) ProfileStore::instance().writeString(row.Section(), row.Key(), QString::fromLatin1(c.text));
  AppSettings read;
  SettingsTable::Load(read, 2);
  const AppSettings defaults;
  for (const SettingRow &row : SettingsTable::Rows()) {
    const QString value = row.text(read);
    switch (row.form) {
      case SettingForm::Number:
      case SettingForm::BitWord:
        // A cache size is never below one megabyte.
        EXPECT_EQ(value, (row.rules & SettingRule::CacheMegabytes) ? QStringLiteral("1") : QStringLiteral("0")) << row.key;
        break;
      case SettingForm::Colour: EXPECT_EQ(value, QStringLiteral("0,0,0")) << row.key; break;
      case SettingForm::Font: EXPECT_EQ(value, QStringLiteral(",0,0,0,0,0,0")) << row.key; break;
      case SettingForm::Rectangle: EXPECT_EQ(value, QStringLiteral("0,0,0,0")) << row.key; break;
      case SettingForm::NumberList:
      case SettingForm::Text: EXPECT_EQ(value, row.text(defaults)) << row.key; break;
    }
  }

  // A list with some numbers unreadable keeps the defaults of those it lacks.
  ProfileStore::instance().writeString("Settings", "Margins", "4,,5");
  SettingsTable::LoadOne(read, SettingsTable::Row(SettingId::Margins), 1);
  EXPECT_EQ(read.rcMargins, (RECT{4, 5, 10, 10}));
}

TEST(SettingsTable, RulesOfSingleRowsHoldForLoadAndSave) {
  ScopedProfile profile;
  ProfileStore &store = ProfileStore::instance();
  store.writeString("Settings", "UseMonitorType", "1");
  store.writeString("Settings", "UseTheseMonitors", "6");
  store.writeString("Settings", "AlphaPictInfo", "-1");

  // With one monitor the stored choice is neither read nor overwritten by a save.
  AppSettings one;
  SettingsTable::Load(one, 1);
  EXPECT_EQ(one.nUseMonitorType, 0);
  EXPECT_EQ(one.nUseTheseMonitors, -1);
  EXPECT_EQ(one.nAlphaPictInfo, 255);  // only the low 8 bits
  ASSERT_TRUE(SettingsTable::Save(one, 1));
  EXPECT_EQ(store.readString("Settings", "UseMonitorType"), QStringLiteral("1"));
  EXPECT_EQ(store.readString("Settings", "UseTheseMonitors"), QStringLiteral("6"));
  EXPECT_EQ(store.readString("Settings", "AlphaPictInfo"), QStringLiteral("255"));

  // A save never turns the next start into a first start.
  CQuirvelApp app;
  app.BuildMonitorTable({QRect(0, 0, 640, 480)});
  app.LoadSettings();
  EXPECT_EQ(app.settings().nFirstStarted, 1);
  ASSERT_TRUE(app.SaveSettings());
  EXPECT_EQ(store.readString("Settings", "FirstStarted"), QStringLiteral("0"));
}

TEST(SettingsTable, ReadAndWriteByKeyAsText) {
  ScopedProfile profile;
  CQuirvelApp app;
  const CodecSettings oldCodec = codecSettings();

  struct Case { const char *key; const char *text; bool accepted; const char *reads; } cases[] = {
      {"thumbsize", "120", true, "120"},        // keys match without case
      {" ThumbSize ", " -3 ", true, "-3"},       // and without surrounding blanks
      {"ThumbSize", "12x", false, "-3"},         // a text not in the form changes nothing
      {"ThumbSize", "4294967296", false, "-3"},  // nor does a number beyond 32 bits
      {"FileTypes", "4294967295", true, "4294967295"},
      {"FileTypes", "-2", true, "4294967294"},   // a negative word is its bit pattern
      {"AlphaPictInfo", "300", true, "44"},      // kept in 8 bits, as the profile keeps it
      {"EditorApp", "  gimp --new ", true, "  gimp --new "},
      {"ColorThBk", "1 2 3", true, "1,2,3"},
      {"ColorThBk", "1,2", false, "1,2,3"},
      {"ColorThBk", "1,2,256", false, "1,2,3"},
      {"FontPrtTh", "Serif,-12,0,700,1,0,0", true, "Serif,-12,0,700,1,0,0"},
      {"FontPrtTh", "Serif,-12", false, "Serif,-12,0,700,1,0,0"},
      {"FontPrtTh", ",-12,0,700,1,0,0", false, "Serif,-12,0,700,1,0,0"},
      {"FontPrtTh", "Serif,-12,0,700,300,0,0", false, "Serif,-12,0,700,1,0,0"},
      {"FullScreenRect", "-1,-1,799,599", true, "-1,-1,799,599"},
      {"FullScreenRect", "1,2,3", false, "-1,-1,799,599"},
      {"Margins", "1,2,3,4", true, "1,2,3,4"},
      {"Margins", "1,2,x,4", false, "1,2,3,4"},
      {"PosterMargins", "1,2,3,4,5", false, "0,0,0,0,0,0"},
      {"NoSuchKey", "1", false, nullptr},
  };
  for (const Case &c : cases) {
    const QString what = QStringLiteral("%1 = %2").arg(QLatin1String(c.key), QLatin1String(c.text));
    EXPECT_EQ(app.SetSettingText(QLatin1String(c.key), QString::fromUtf8(c.text)), c.accepted) << qPrintable(what);
    const std::optional<QString> now = app.GetSettingText(QLatin1String(c.key));
    if (c.reads) {
      EXPECT_EQ(now, QString::fromUtf8(c.reads)) << qPrintable(what);
    } else {
      EXPECT_FALSE(now.has_value()) << qPrintable(what);
    }
  }
  EXPECT_EQ(app.settings().nThumbSize, -3);
  EXPECT_EQ(app.settings().lfFontPrtTh.lfFaceName, QStringLiteral("Serif"));

  // The picture writers follow a change at once.
  ASSERT_TRUE(app.SetSettingText(QStringLiteral("JPEGQuality"), QStringLiteral("33")));
  EXPECT_EQ(codecSettings().jpegQuality, 33);

  // Nothing reaches the profile before a save; a reset brings the defaults back in memory only.
  EXPECT_FALSE(ProfileStore::instance().contains("Settings", "ThumbSize"));
  ASSERT_TRUE(app.SaveSetting(QStringLiteral("thumbsize")));
  EXPECT_EQ(ProfileStore::instance().readString("Settings", "ThumbSize"), QStringLiteral("-3"));
  EXPECT_FALSE(app.SaveSetting(QStringLiteral("NoSuchKey")));
  app.ResetSettings();
  EXPECT_EQ(app.settings().nThumbSize, 80);
  EXPECT_EQ(codecSettings().jpegQuality, 75);
  EXPECT_EQ(ProfileStore::instance().readString("Settings", "ThumbSize"), QStringLiteral("-3"));

  // The list the setup sheet shows: every row once, in table order, with its current value.
  ASSERT_TRUE(app.SetSettingText(QStringLiteral("ColorThText"), QStringLiteral("9,8,7")));
  const QList<SettingEntry> entries = app.EnumerateSettings();
  ASSERT_EQ(entries.size(), qsizetype(SettingsTable::Rows().size()));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const SettingRow &row = SettingsTable::Rows()[std::size_t(i)];
    EXPECT_EQ(entries[i].key, row.Key());
    EXPECT_EQ(entries[i].section, QStringLiteral("Settings"));
    EXPECT_EQ(entries[i].form, row.form);
    EXPECT_EQ(entries[i].defaultText, row.DefaultText());
    EXPECT_FALSE(SettingsTable::FormName(row.form).isEmpty());
    if (entries[i].key == QStringLiteral("ColorThText")) {
      EXPECT_EQ(entries[i].valueText, QStringLiteral("9,8,7"));
    } else {
      EXPECT_EQ(entries[i].valueText, row.DefaultText()) << row.key;
    }
  }
  codecSettings() = oldCodec;
}

}  // namespace
