// The path, link and conversion helpers.
#include "core/helpers.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>
#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <cmath>

#include "core/app.h"

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

qsizetype lastSeparator(const QString &text) {
  for (qsizetype i = text.size() - 1; i >= 0; --i)
    if (isSeparator(text[i])) return i;
  return -1;
}

// "C:" or "C:\..." : a path written on a system with drive letters.
bool hasDriveLetter(const QString &path) {
  return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
}

// The longest path the system takes.
constexpr int kMaxPath = PATH_MAX - 1;

// Whether the path lies in the base folder: the base is a leading part of it that ends at a
// folder boundary ("/web" holds "/web/a", not "/website/a").
bool liesIn(const QString &path, const QString &base, Qt::CaseSensitivity cs) {
  if (base.isEmpty() || !path.startsWith(base, cs)) return false;
  return path.size() == base.size() || isSeparator(path[base.size()]);
}

}  // namespace

bool CreateDirectoryPath(const QString &path, bool isFilePath) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (isFilePath) {
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
    p = p.left(cut);
  }
  // A drive root of a path written elsewhere counts as existing, as does any existing folder.
  if (hasDriveLetter(p) && (p.size() == 2 || (p.size() == 3 && p[2] == QLatin1Char('/')))) return true;
  if (!p.isEmpty() && QFileInfo(p).isDir()) return true;
  if (p.size() < 3 || p.size() > kMaxPath) return false;
  qsizetype start = 0;
  if (hasDriveLetter(p) && p.size() > 2 && p[2] == QLatin1Char('/')) start = 3;
  else if (p.startsWith(QLatin1Char('/'))) start = 1;
  QDir dir;
  for (qsizetype i = start; i < p.size(); ++i) {
    if (p[i] != QLatin1Char('/')) continue;
    const QString prefix = p.left(i);
    if (!QFileInfo(prefix).isDir() && !dir.mkdir(prefix)) return false;
  }
  return QFileInfo(p).isDir() || dir.mkdir(p);
}

QString ExtractFileName(const QString &path) {
  const qsizetype cut = lastSeparator(path);
  return cut < 0 ? path : path.mid(cut + 1);
}

int &AbsoluteLinkCount() {
  static int count = 0;
  return count;
}

QString &MakeRelativeURL(QString &path, const QString &baseFolder, bool escape) {
  bool absolute = false;
  path = RelativeURL(path, baseFolder, escape, &absolute);
  if (absolute) ++AbsoluteLinkCount();
  return path;
}

QString RelativeURL(const QString &path, const QString &baseFolder, bool escape, bool *absolute) {
  if (absolute) *absolute = false;
  QString prefix;
  QString rest = path;
  if (!baseFolder.isEmpty()) {
    // Names written on a system with drive letters compare without case, as they did there.
    const Qt::CaseSensitivity cs =
        hasDriveLetter(baseFolder) || hasDriveLetter(path) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString base = baseFolder;
    while (base.size() > 1 && isSeparator(base.back())) base.chop(1);
    for (;;) {
      if (liesIn(rest, base, cs)) {
        rest.remove(0, base.size());
        if (!rest.isEmpty() && isSeparator(rest[0])) rest.remove(0, 1);
        break;
      }
      const qsizetype cut = lastSeparator(base);
      if (cut <= 0) {  // no folder left to go up to: the path stays whole
        prefix.clear();
        break;
      }
      prefix += QStringLiteral("../");
      base = base.left(cut);
    }
  }
  QString result = prefix + rest;
  result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  int start = 0;
  if (result.size() > 2 && result[1] == QLatin1Char(':')) {
    // C:/x/y.jpg becomes file:///C|/x/y.jpg; escaping spares the "file:///C|" unless asked.
    result = QStringLiteral("file:///") + result[0] + QLatin1Char('|') + result.mid(2);
    if (absolute) *absolute = true;
    start = escape ? 0 : 10;
  } else if (result.startsWith(QLatin1Char('/'))) {
    result = QStringLiteral("file://") + result;
    if (absolute) *absolute = true;
    start = escape ? 0 : 7;
  }
  EscapeURL(result, escape, start);
  return result;
}

void EscapeURL(QString &text, bool flag, int start) {
  Q_UNUSED(flag);
  // The escape set as a table of the ASCII codes: every link of an export passes here.
  static constexpr auto escaped = [] {
    std::array<bool, 128> table{};
    for (const char c : std::string_view(" ;?:@&=+$,%\"<>#{}|\\^[]`")) table[std::size_t(c)] = true;
    return table;
  }();
  auto needs = [](QChar c) { return c.unicode() < 128 && escaped[c.unicode()]; };
  const qsizetype from = std::clamp<qsizetype>(start, 0, text.size());
  qsizetype first = from;
  while (first < text.size() && !needs(text[first])) ++first;
  if (first == text.size()) return;
  static constexpr char hex[] = "0123456789abcdef";
  QString out;
  out.reserve(text.size() + 16);
  out.append(QStringView(text).left(first));
  for (qsizetype i = first; i < text.size(); ++i) {
    const QChar c = text[i];
    if (needs(c)) {
      const char16_t code[3] = {u'%', char16_t(hex[c.unicode() >> 4]), char16_t(hex[c.unicode() & 0xF])};
      out.append(QStringView(code, 3));
    } else {
      out += c;
    }
  }
  text = out;
}

QString GetScreenSaverPath(bool quote) {
  // The product is "Quirvel Screen Saver"; its file goes without blanks, as programs here do.
  const QString path = theApp.ProgramDirectory() + QStringLiteral("/quirvel-screensaver");
  return quote ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

bool ScreenSaverAvailable() { return QFileInfo(GetScreenSaverPath(false)).isExecutable(); }

QByteArray WideToByteString(const QString &text) {
  QByteArray out;
  out.resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = char(text[i].unicode() & 0xFF);
  return out;
}

std::int64_t OleDateToTime(double date) {
  // The automation date's range: 1 January 100 to 31 December 9999.
  constexpr double kMin = -657434.0;
  constexpr double kMax = 2958466.0;
  if (!std::isfinite(date) || date < kMin || date >= kMax) return 0;
  // The whole days count from 30 December 1899; the fraction is the time of day even for dates
  // before it (-1.25 is 29 December 1899, 06:00).
  double days = std::trunc(date);
  qint64 seconds = qint64(std::llround(std::fabs(date - days) * 86400.0));
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  const QDate day = QDate(1899, 12, 30).addDays(qint64(days));
  const QTime time = QTime(0, 0).addSecs(int(seconds));
  if (!day.isValid() || day.year() < 100 || day.year() > 9999) return 0;
  if (day.year() < 1900) return QDateTime(QDate(1970, 1, 1), time, Qt::LocalTime).toSecsSinceEpoch();
  return QDateTime(day, time, Qt::LocalTime).toSecsSinceEpoch();
}
