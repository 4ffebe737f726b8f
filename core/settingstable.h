// The application's settings as one typed table: per setting its profile section and key, its
// value form, its default (in the profile's text form) and the member of AppSettings it fills.
// The table loads the settings from the profile, saves them back, resets them to their defaults,
// and reads and writes one of them by key as text, for the setup sheet and the automation
// properties. The rows themselves are in core/settingsrows.def.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <array>
#include <cstdint>
#include <span>

#include "platform/dibtypes.h"
#include "platform/logfont.h"

// The value forms of the profile.
enum class SettingForm {
  Number,      // a 32-bit integer: leading digits count, anything else reads as 0
  BitWord,     // a 32-bit bit word in the number form, written unsigned
  Text,        // the text as it stands
  Colour,      // "r,g,b"
  Font,        // "Face,height,width,weight,italic,underline,strikeout[,escapement,orientation]"
  Rectangle,   // "left,top,right,bottom", missing numbers 0
  NumberList,  // numbers separated by commas, a missing number keeps its default
};

// Special rules of a row, as bits.
namespace SettingRule {
enum : unsigned {
  LowByte = 0x1,          // only the low 8 bits of the number are kept
  SeveralMonitors = 0x2,  // read and saved only when there are two monitors or more; else the default
  WrittenApart = 0x4,     // never saved with the others: the code that owns it writes it
  CacheMegabytes = 0x8,   // a cache size in megabytes, kept between 1 and 65536
};
}

using IntList6 = std::array<int, 6>;

// One member per row, named as the row says.
struct AppSettings {
  // Every member at its default.
  AppSettings();

#define QUIRVEL_SETTING(section, key, form, type, member, def, rules) type member;
#include "core/settingsrows.def"
#undef QUIRVEL_SETTING
};

// The rows by name, in table order.
enum class SettingId {
#define QUIRVEL_SETTING(section, key, form, type, member, def, rules) key,
#include "core/settingsrows.def"
#undef QUIRVEL_SETTING
};

// One row of the table.
struct SettingRow {
  SettingId id;
  const char *section;
  const char *key;
  SettingForm form;
  const char *defaultText;
  unsigned rules;
  const char *member;

  // The member from the profile's text; a missing text (null) gives the default.
  void (*read)(AppSettings &settings, const QString *text);
  // The member as the profile writes it.
  QString (*text)(const AppSettings &settings);
  // The member from a text in the form; false (and the member unchanged) when the text is not one.
  bool (*parse)(AppSettings &settings, const QString &text);

  QString Section() const { return QString::fromLatin1(section); }
  QString Key() const { return QString::fromLatin1(key); }
  QString DefaultText() const { return QString::fromUtf8(defaultText); }
  bool Has(unsigned rule) const { return (rules & rule) != 0; }
};

// What the setup sheet and the automation properties list of one setting.
struct SettingEntry {
  QString section;
  QString key;
  SettingForm form;
  QString defaultText;
  QString valueText;
};

namespace SettingsTable {

std::span<const SettingRow> Rows();
const SettingRow &Row(SettingId id);
// The row of a key, compared as the profile compares names (no case, no surrounding blanks);
// null when there is none.
const SettingRow *Find(QStringView key);

// Every row from the profile. monitors is the size of the monitor table, which decides whether the
// monitor choice is read.
void Load(AppSettings &settings, int monitors);
void LoadOne(AppSettings &settings, const SettingRow &row, int monitors);
// Every row but those written apart (and the monitor choice with fewer than two monitors), under
// one lock and one replacement of the profile file. False when the profile could not be written.
bool Save(const AppSettings &settings, int monitors);
bool SaveOne(const AppSettings &settings, const SettingRow &row);
void Reset(AppSettings &settings);
void ResetOne(AppSettings &settings, const SettingRow &row);

QList<SettingEntry> Entries(const AppSettings &settings);
// The name of a form as the setup sheet shows it ("number", "colour"...).
QString FormName(SettingForm form);

}  // namespace SettingsTable
