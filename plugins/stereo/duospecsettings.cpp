// Reading and writing the stereo plug-in's settings.
#include "plugins/stereo/duospecsettings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <charconv>
#include <cmath>
#include <limits>

#include "plugins/stereo/duospechost.h"

namespace duospec {

namespace {

// Moves the plug-in's settings between the program's profile, where each is a text under one
// section, and the settings structures. Reading is lenient: the number parsers take what stands at
// the front of a text and give 0 when there is no number, so a damaged entry does not stop the
// rest. The Dubois matrix travels as one comma-separated text, under a plain key for the current
// one or a suffixed key for a named one. WriteSettings stores neither the Cut-and-Send values nor
// the station rectangle, though ReadSettings reads both.
QString read(const char *key, const char *defaultValue) {
  return HostProfileString(SettingsSection(), QString::fromLatin1(key), QString::fromLatin1(defaultValue));
}
int readInt(const char *key, const char *defaultValue) { return LeadingInt(read(key, defaultValue)); }
// Any number but 0 switches the flag on; a word such as "true" has no leading digits, reads as 0
// and so means off.
bool readFlag(const char *key, const char *defaultValue) { return readInt(key, defaultValue) != 0; }
void write(const char *key, const QString &value) { HostWriteProfileString(SettingsSection(), QString::fromLatin1(key), value); }
void writeInt(const char *key, long value) { write(key, QString::number(value)); }

// Where a number begins in the text: after leading blanks.
qsizetype skipBlanks(const QString &text) {
  // Only spaces and tabs count as blanks. A text of nothing else gives its size, so callers must
  // test the index before using it.
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  return i;
}

// The station rectangle "x,y,width,height": reading stops at the first missing number, and what
// it did not reach keeps its value.
void readStation(const QString &text, StationRect &r) {
  const QStringList parts = text.split(QLatin1Char(','));
  // Starts from the present rectangle in the text's own form, as position and size.
  int values[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  int found = 0;
  for (; found < 4 && found < parts.size(); ++found) {
    const QString part = parts[found].trimmed();
    const qsizetype start = part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+')) ? 1 : 0;
    // LeadingInt would give 0 for a part without digits, so the digit is checked first; an empty
    // part or a lone sign ends the reading here.
    if (part.size() <= start || !part[start].isDigit()) break;
    values[found] = LeadingInt(part);
  }
  if (found >= 1) r.left = values[0];
  if (found >= 2) r.top = values[1];
  // Built on the left edge set just above, so the order matters: "50,50,500,480" gives right 550
  // and bottom 530. With only "10,20" the right and bottom edges stay where they were and the size
  // changes instead.
  if (found >= 3) r.right = r.left + values[2];
  if (found >= 4) r.bottom = r.top + values[3];
}

}  // namespace

const DuboisMatrix &BuiltInDuboisMatrix() {
  // One row of six factors for each output colour; each row adds up to about 1 (the green one to
  // 0.999).
  static const DuboisMatrix matrix = {
      0.437,  0.449,  0.164,  -0.011, -0.032, -0.007,  // red
      -0.062, -0.062, -0.024, 0.377,  0.761,  0.009,   // green
      -0.048, -0.050, -0.017, -0.026, -0.093, 1.234,   // blue
  };
  return matrix;
}

QString SettingsSection() { return QStringLiteral("QPX_Duospec"); }

// Takes an optional sign and the digits after it and ignores the rest: " -7" gives -7, "12px" 12
// and "abc" 0.
int LeadingInt(const QString &text) {
  qsizetype i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
  long long value = 0;
  // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
  // value; the limit of 128 ends the number there.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // The 64-bit value has room for one digit past the int range, so the test comes in time:
    // "99999999999" ends as 2147483647, and with a minus as -2147483647.
    if (value > std::numeric_limits<int>::max()) {
      value = std::numeric_limits<int>::max();
      break;
    }
  }
  return int(negative ? -value : value);
}

// The decimal sign is a point whatever the locale, because from_chars ignores locales: "0.5x"
// gives 0.5, and "2,5" gives 2.
double LeadingReal(const QString &text) {
  const QByteArray latin = text.mid(skipBlanks(text)).toLatin1();
  const char *begin = latin.constData(), *end = begin + latin.size();
  // from_chars takes a leading minus but rejects a plus.
  if (begin < end && *begin == '+') ++begin;
  // Only a number written in digits: "inf" and "nan" are no numbers here.
  const char *first = begin < end && *begin == '-' ? begin + 1 : begin;
  if (first >= end || !((*first >= '0' && *first <= '9') || *first == '.')) return 0;
  double value = 0;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  // A number out of range gives 0 and is not clamped as in LeadingInt: "1e999" reads as 0.
  return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

// Keeps six significant digits, so 1.2345678 is stored as "1.23457" and 2.0 as "2". LeadingReal
// also reads the exponent form that %g uses for large or tiny values.
QString FormatReal(double value) { return QString::asprintf("%g", value); }

COLORREF ParseColorTriple(const QString &text) {
  static const QRegularExpression separators(QStringLiteral("[ ,]"));
  const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
  int c[3] = {0, 0, 0};
  // Brings each part into 0 to 255 by wrapping: 300 becomes 44. The second step is for negatives,
  // whose remainder is negative in C++: -1 becomes 255. Missing parts stay 0.
  for (int i = 0; i < 3 && i < parts.size(); ++i) c[i] = ((LeadingInt(parts[i]) % 256) + 256) % 256;
  return RGB(c[0], c[1], c[2]);
}

void ReadSettings(DuospecSettings &s, DuboisMatrix &matrix, CasSettings &cas) {
  s.processType = readInt("ProcessType", "0");
  s.swapLeftRight = readFlag("SwapLeftRight", "0");
  s.swapOutput = readFlag("SwapOutput", "0");
  s.useExtension = readFlag("UseJPSExtension", "1");
  s.useRatio = readFlag("UseJPSratio", "1");
  s.extension = read("JPSExtension", ".jps");
  s.mirrorFirst = readFlag("MirrorPic1", "0");
  s.mirrorSecond = readFlag("MirrorPic2", "0");
  s.flipFirst = readFlag("FlipPic1", "0");
  s.flipSecond = readFlag("FlipPic2", "0");
  s.ratio = LeadingReal(read("JPSratio", "2.0"));
  s.desat = LeadingReal(read("DesatFactor", "0.5"));
  s.desatField = read("DesatFactorCF", "desat");
  // Unlike the values around it, the matrix has no default text: without a stored one it keeps
  // what the caller passed in, so it must hold usable values beforehand.
  ReadDuboisMatrix(matrix, QString());
  cas.client = read("CAS_Client", "");
  cas.port = readInt("CAS_Port", "2000");
  cas.receiveFolder = read("CAS_ReceiveFolder", "");
  cas.onlyFrom = read("CAS_OnlyFrom", "").trimmed();
  s.offset = readInt("AnaXOffset", "0");
  s.crop = readFlag("AnaXCrop", "0");
  s.imreDubAdjust = readInt("ImreDubLeftRedAdj", "20");
  s.resize = readFlag("ResizeJPS", "0");
  s.resizeWidth = readInt("ResizeW", "1024");
  s.resizeHeight = readInt("ResizeH", "768");
  s.center = readFlag("CenterJPS", "0");
  s.background = ParseColorTriple(read("AnaBkgrnd", "0,0,0"));
  // The default fills all four numbers; a stored text with fewer leaves the others as they were in
  // s.station.
  readStation(read("Super3DStation_Pos", "50,50,500,480"), s.station);
}

void WriteSettings(const DuospecSettings &s, const DuboisMatrix &matrix) {
  writeInt("ProcessType", s.processType);
  writeInt("SwapLeftRight", s.swapLeftRight);
  writeInt("SwapOutput", s.swapOutput);
  writeInt("UseJPSExtension", s.useExtension);
  writeInt("UseJPSratio", s.useRatio);
  write("JPSExtension", s.extension);
  write("JPSratio", FormatReal(s.ratio));
  writeInt("MirrorPic1", s.mirrorFirst);
  writeInt("MirrorPic2", s.mirrorSecond);
  writeInt("FlipPic1", s.flipFirst);
  writeInt("FlipPic2", s.flipSecond);
  write("DesatFactor", FormatReal(s.desat));
  write("DesatFactorCF", s.desatField);
  WriteDuboisMatrix(&matrix, QString());
  writeInt("AnaXOffset", s.offset);
  writeInt("AnaXCrop", s.crop);
  writeInt("ImreDubLeftRedAdj", s.imreDubAdjust);
  writeInt("ResizeJPS", s.resize);
  writeInt("ResizeW", s.resizeWidth);
  writeInt("ResizeH", s.resizeHeight);
  writeInt("CenterJPS", s.center);
  // The same "red,green,blue" form that ParseColorTriple reads, for example "255,128,0".
  write("AnaBkgrnd", QString::asprintf("%d,%d,%d", GetRValue(s.background), GetGValue(s.background),
                                       GetBValue(s.background)));
}

namespace {
QString matrixKey(const QString &name) {
  return name.isEmpty() ? QStringLiteral("DuboisMatrix") : QStringLiteral("DuboisMatrix_") + name;
}
}  // namespace

// A missing key and an empty text look alike here: both give false and leave the matrix as it was.
bool ReadDuboisMatrix(DuboisMatrix &matrix, const QString &name) {
  const QString text = HostProfileString(SettingsSection(), matrixKey(name), QString());
  if (text.isEmpty()) return false;
  ParseDuboisMatrix(text, matrix);
  return true;
}

// A null matrix turns into a null text, which removes the key; this is how a named matrix is
// deleted.
void WriteDuboisMatrix(const DuboisMatrix *matrix, const QString &name) {
  HostWriteProfileString(SettingsSection(), matrixKey(name), matrix ? FormatDuboisMatrix(*matrix) : QString());
}

QString FormatDuboisMatrix(const DuboisMatrix &matrix) {
  QStringList numbers;
  for (double v : matrix) numbers << FormatReal(v);
  return numbers.join(QLatin1Char(','));
}

void ParseDuboisMatrix(const QString &text, DuboisMatrix &matrix) {
  const QStringList parts = text.split(QLatin1Char(','));
  // Goes by position: a missing or empty part becomes 0 instead of keeping the old factor, and
  // surplus parts are ignored. "0.4,,0.1" gives 0.4, 0, 0.1 and zeros for the rest.
  for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = qsizetype(i) < parts.size() ? LeadingReal(parts[qsizetype(i)]) : 0;
}

// Clears the process type and the switches listed, in memory only. The extension and ratio tests,
// the sizes, the offset, the desaturation and the background keep their values.
void ResetOptions(DuospecSettings &s) {
  s.processType = 0;
  s.swapLeftRight = false;
  s.mirrorFirst = s.mirrorSecond = false;
  s.flipFirst = s.flipSecond = false;
  s.crop = false;
  s.resize = false;
  s.center = false;
  s.swapOutput = false;
}

}  // namespace duospec
