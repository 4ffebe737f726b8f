// Reading the camera plug-in's configuration file.
#include "plugins/camera/tagmap.h"

#include <QtCore/QLocale>

#include "platform/profilestore.h"

namespace darevir {

namespace {

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Every key of the section that begins with a digit and has a value: the key's number and the
// value. Two keys of one number keep the first.
std::map<std::int32_t, QString> loadValueTexts(const ProfileStore &file, const QString &section) {
  std::map<std::int32_t, QString> texts;
  for (const QString &key : file.keys(section)) {
    if (key.isEmpty() || !key[0].isDigit() || key[0].unicode() > 127) continue;
    const QString value = file.readString(section, key).left(kMaxConfigText);
    if (value.isEmpty()) continue;
    texts.emplace(ProfileStore::parseInt(key), value);
  }
  return texts;
}

}  // namespace

bool ParseTagSectionName(const QString &name, std::uint32_t *tag) {
  if (!name.startsWith(QLatin1String("0x"))) return false;
  std::uint32_t value = 0;
  qsizetype i = 2;
  for (; i < name.size() && hexDigit(name[i]) >= 0; ++i) value = value << 4 | std::uint32_t(hexDigit(name[i]));
  if (i == 2) return false;
  *tag = value;
  return true;
}

bool LeadingNumber(const QString &text, double *value) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  const qsizetype start = i;
  auto digits = [&] {
    const qsizetype from = i;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  qsizetype mantissa = digits();
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  qsizetype end = i;
  if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    if (digits() > 0) end = i;
  }
  bool ok = false;
  const double v = QLocale::c().toDouble(text.mid(start, end - start), &ok);
  if (!ok) return false;
  *value = v;
  return true;
}

CameraTables LoadCameraTables(const ProfileStore &file) {
  CameraTables tables;
  for (const QString &section : file.sections()) {
    if (int(tables.tagMap.size()) >= kMaxTagEntries) break;
    ExifTagEntry entry;
    if (!ParseTagSectionName(section, &entry.tag)) continue;
    entry.type = file.readInt(section, QStringLiteral("Type"), 3);
    entry.offset = file.readInt(section, QStringLiteral("Offset"), 0);
    entry.field = file.readString(section, QStringLiteral("Field")).left(kMaxConfigText);
    // The texts are looked up under the tag written with four small hex digits: a section named
    // otherwise ("0x3", "0x0003" being another section) maps its tag but has no texts.
    entry.valueTexts = loadValueTexts(file, QStringLiteral("0x%1").arg(entry.tag, 4, 16, QLatin1Char('0')));
    tables.tagMap.push_back(std::move(entry));
  }
  const QString zoom = QStringLiteral("ZoomFactor");
  for (const QString &model : file.keys(zoom)) {
    double factor = 0;
    if (!LeadingNumber(file.readString(zoom, model, QStringLiteral("1")).left(39), &factor)) factor = 0;
    tables.zoomFactors.insert(model, factor);
  }
  return tables;
}

}  // namespace darevir
