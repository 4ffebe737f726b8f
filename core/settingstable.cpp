// The settings table: each value form's reading and writing, the rows built from
// core/settingsrows.def, and loading, saving and resetting the whole table.
#include "core/settingstable.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/valueforms.h"
#include "platform/profilestore.h"

namespace {

// A whole decimal number, blanks around it allowed; what a text handed in by the setup sheet or a
// script must be, where the profile itself is read more loosely.
std::optional<qint64> strictNumber(QStringView text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<int> strictInt(QStringView text) {
  const std::optional<qint64> v = strictNumber(text);
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return int(*v);
}

// Exactly count numbers separated by commas (and, where allowed, blanks).
std::optional<QList<int>> strictNumbers(const QString &text, int count, const QString &separators) {
  const QStringList parts = SplitTokens(text, separators);
  if (parts.size() != count) return std::nullopt;
  QList<int> out;
  for (const QString &p : parts) {
    const std::optional<int> v = strictInt(p);
    if (!v) return std::nullopt;
    out << *v;
  }
  return out;
}

// The number lists as arrays of numbers, whatever the member that holds them.
template <class T> struct NumberListOf;
template <> struct NumberListOf<RECT> {
  static constexpr int kCount = 4;
  static std::array<int, 4> get(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }
  static RECT make(const std::array<int, 4> &v) { return RECT{v[0], v[1], v[2], v[3]}; }
};
template <std::size_t N> struct NumberListOf<std::array<int, N>> {
  static constexpr int kCount = int(N);
  static std::array<int, N> get(const std::array<int, N> &v) { return v; }
  static std::array<int, N> make(const std::array<int, N> &v) { return v; }
};

// Per form and member type: the profile's reading (given the default, which a number list keeps
// for its missing numbers), the strict reading, and the text the profile is written with. A row
// whose type does not fit its form does not compile.
template <SettingForm F, class T> struct Codec;

template <> struct Codec<SettingForm::Number, int> {
  static int fromProfile(const QString &text, const int &) { return ProfileStore::parseInt(text); }
  static std::optional<int> parse(const QString &text) { return strictInt(text); }
  static QString text(int v) { return QString::number(v); }
};

template <> struct Codec<SettingForm::BitWord, std::uint32_t> {
  static std::uint32_t fromProfile(const QString &text, const std::uint32_t &) {
    return std::uint32_t(ProfileStore::parseInt(text));
  }
  // Written unsigned; a negative number is its 32-bit pattern, as the profile reads it.
  static std::optional<std::uint32_t> parse(const QString &text) {
    const std::optional<qint64> v = strictNumber(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::uint32_t>::max())
      return std::nullopt;
    return std::uint32_t(*v);
  }
  static QString text(std::uint32_t v) { return QString::number(v); }
};

template <> struct Codec<SettingForm::Text, QString> {
  static QString fromProfile(const QString &text, const QString &) { return text; }
  static std::optional<QString> parse(const QString &text) { return text; }
  static QString text(const QString &v) { return v; }
};

template <> struct Codec<SettingForm::Colour, COLORREF> {
  static COLORREF fromProfile(const QString &text, const COLORREF &) { return StringToColor(text); }
  static std::optional<COLORREF> parse(const QString &text) {
    const std::optional<QList<int>> c = strictNumbers(text, 3, QStringLiteral(" ,"));
    if (!c) return std::nullopt;
    for (int v : *c)
      if (v < 0 || v > 255) return std::nullopt;
    return RGB((*c)[0], (*c)[1], (*c)[2]);
  }
  static QString text(COLORREF v) { return ColorToString(v); }
};

template <> struct Codec<SettingForm::Font, LOGFONT> {
  static LOGFONT fromProfile(const QString &text, const LOGFONT &) { return StringToLogFont(text); }
  // A face name, then six numbers, or eight with escapement and orientation; the flags are bytes.
  static std::optional<LOGFONT> parse(const QString &text) {
    const QStringList parts = SplitTokens(text, QStringLiteral(","));
    if (parts.size() != 7 && parts.size() != 9) return std::nullopt;
    if (parts[0].trimmed().isEmpty() || parts[0].size() >= LOGFONT::kFaceSize || text.size() > 255) return std::nullopt;
    for (int i = 1; i < parts.size(); ++i) {
      const std::optional<int> v = strictInt(parts[i]);
      if (!v || (i >= 4 && i <= 6 && (*v < 0 || *v > 255))) return std::nullopt;
    }
    return StringToLogFont(text);
  }
  static QString text(const LOGFONT &v) { return LogFontToString(v); }
};

template <> struct Codec<SettingForm::Rectangle, RECT> {
  static RECT fromProfile(const QString &text, const RECT &) { return StringToRect(text); }
  static std::optional<RECT> parse(const QString &text) {
    const std::optional<QList<int>> v = strictNumbers(text, 4, QStringLiteral(","));
    if (!v) return std::nullopt;
    return RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
  }
  static QString text(const RECT &v) { return RectToString(v); }
};

template <class T> struct Codec<SettingForm::NumberList, T> {
  using List = NumberListOf<T>;
  static T fromProfile(const QString &text, const T &def) {
    auto values = List::get(def);
    StringToNumbers(text, values.data(), List::kCount);
    return List::make(values);
  }
  static std::optional<T> parse(const QString &text) {
    const std::optional<QList<int>> v = strictNumbers(text, List::kCount, QStringLiteral(","));
    if (!v) return std::nullopt;
    decltype(List::get(T{})) values{};
    for (int i = 0; i < List::kCount; ++i) values[std::size_t(i)] = (*v)[i];
    return List::make(values);
  }
  static QString text(const T &v) {
    QStringList parts;
    for (int n : List::get(v)) parts << QString::number(n);
    return parts.join(QLatin1Char(','));
  }
};

template <class T> T withRules(T value, unsigned rules) {
  if constexpr (std::is_same_v<T, int>) {
    if (rules & SettingRule::LowByte) value &= 0xFF;
    if (rules & SettingRule::CacheMegabytes) value = std::clamp(value, 1, 1 << 16);
  }
  return value;
}

template <SettingForm F, class T> T defaultValue(const char *def, unsigned rules) {
  return withRules(Codec<F, T>::fromProfile(QString::fromUtf8(def), T{}), rules);
}

template <SettingForm F, class T> T readValue(const QString *text, const char *def, unsigned rules) {
  const T fallback = defaultValue<F, T>(def, rules);
  return text ? withRules(Codec<F, T>::fromProfile(*text, fallback), rules) : fallback;
}

template <SettingForm F, class T> bool parseValue(const QString &text, unsigned rules, T *member) {
  const std::optional<T> v = Codec<F, T>::parse(text);
  if (!v) return false;
  *member = withRules(*v, rules);
  return true;
}

#define QUIRVEL_SETTING(section, key, form, type, member, def, rules)                      \
  SettingRow{                                                                              \
      SettingId::key, #section, #key, SettingForm::form, def, rules, #member,              \
      [](AppSettings &s, const QString *text) {                                            \
        s.member = readValue<SettingForm::form, type>(text, def, rules);                   \
      },                                                                                   \
      [](const AppSettings &s) { return Codec<SettingForm::form, type>::text(s.member); }, \
      [](AppSettings &s, const QString &text) {                                            \
        return parseValue<SettingForm::form, type>(text, rules, &s.member);                \
      }},

constexpr SettingRow kRows[] = {
#include "core/settingsrows.def"
};
#undef QUIRVEL_SETTING

// Row(id) indexes the rows by id, and Find matches keys without case: both need the table as the
// rows file wrote it, with each key once.
constexpr bool lowerEqual(const char *a, const char *b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}
constexpr bool wellFormed() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].id != SettingId(i)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (lowerEqual(kRows[i].key, kRows[j].key)) return false;
  }
  return true;
}
static_assert(wellFormed(), "every settings row is in id order and has a key of its own");

bool monitorChoiceUnread(const SettingRow &row, int monitors) {
  return row.Has(SettingRule::SeveralMonitors) && monitors < 2;
}

}  // namespace

AppSettings::AppSettings() { SettingsTable::Reset(*this); }

namespace SettingsTable {

std::span<const SettingRow> Rows() { return kRows; }

const SettingRow &Row(SettingId id) { return kRows[std::size_t(id)]; }

const SettingRow *Find(QStringView key) {
  const QStringView name = key.trimmed();
  for (const SettingRow &row : kRows)
    if (QLatin1String(row.key).compare(name, Qt::CaseInsensitive) == 0) return &row;
  return nullptr;
}

void LoadOne(AppSettings &settings, const SettingRow &row, int monitors) {
  // A monitor choice means something only where there is a choice.
  if (monitorChoiceUnread(row, monitors)) {
    row.read(settings, nullptr);
    return;
  }
  const std::optional<QString> text = ProfileStore::instance().value(row.Section(), row.Key());
  row.read(settings, text ? &*text : nullptr);
}

void Load(AppSettings &settings, int monitors) {
  for (const SettingRow &row : kRows) LoadOne(settings, row, monitors);
}

bool Save(const AppSettings &settings, int monitors) {
  QList<ProfileStore::Change> changes;
  for (const SettingRow &row : kRows) {
    // A choice this machine could not read stays as it was made for the machine that could.
    if (row.Has(SettingRule::WrittenApart) || monitorChoiceUnread(row, monitors)) continue;
    changes.append(ProfileStore::Change{row.Section(), row.Key(), row.text(settings)});
  }
  return ProfileStore::instance().apply(changes);
}

bool SaveOne(const AppSettings &settings, const SettingRow &row) {
  return ProfileStore::instance().writeString(row.Section(), row.Key(), row.text(settings));
}

void ResetOne(AppSettings &settings, const SettingRow &row) { row.read(settings, nullptr); }

void Reset(AppSettings &settings) {
  for (const SettingRow &row : kRows) ResetOne(settings, row);
}

QList<SettingEntry> Entries(const AppSettings &settings) {
  QList<SettingEntry> out;
  for (const SettingRow &row : kRows)
    out.append(SettingEntry{row.Section(), row.Key(), row.form, row.DefaultText(), row.text(settings)});
  return out;
}

QString FormName(SettingForm form) {
  switch (form) {
    case SettingForm::Number: return QStringLiteral("number");
    case SettingForm::BitWord: return QStringLiteral("bitword");
    case SettingForm::Text: return QStringLiteral("text");
    case SettingForm::Colour: return QStringLiteral("colour");
    case SettingForm::Font: return QStringLiteral("font");
    case SettingForm::Rectangle: return QStringLiteral("rectangle");
    case SettingForm::NumberList: return QStringLiteral("numberlist");
  }
  return QString();
}

}  // namespace SettingsTable
