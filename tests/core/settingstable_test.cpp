// The settings table: defaults read from a fresh profile, every row through the profile and back,
// values the profile cannot read, and reading and writing by key as the setup sheet and the
// automation properties do.
#include <gtest/gtest.h>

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
      case SettingForm::BitWord: EXPECT_EQ(value, QStringLiteral("0")) << row.key; break;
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
