// The registry text form of class identifiers.
#include "core/guid.h"

// Writes an identifier as fixed-width, zero-padded hexadecimal fields and parses that text back,
// both taking Data4 byte by byte in array order, so a written identifier reads back equal.
QString GuidToString(const GUID &id) {
  QString s = QStringLiteral("{%1-%2-%3-").arg(id.Data1, 8, 16, QLatin1Char('0'))
                  .arg(id.Data2, 4, 16, QLatin1Char('0'))
                  .arg(id.Data3, 4, 16, QLatin1Char('0'));
  for (int i = 0; i < 8; ++i) {
    // The dash after two bytes splits Data4 into the last groups of 4 and 12 digits.
    if (i == 2) s += QLatin1Char('-');
    s += QStringLiteral("%1").arg(id.Data4[i], 2, 16, QLatin1Char('0'));
  }
  s += QLatin1Char('}');
  return s.toUpper();
}

bool GuidFromString(const QString &text, GUID *id) {
  // {8-4-4-4-12}: 38 characters with the dashes at fixed places.
  if (text.size() != 38 || text[0] != QLatin1Char('{') || text[37] != QLatin1Char('}')) return false;
  for (int dash : {9, 14, 19, 24})
    if (text[dash] != QLatin1Char('-')) return false;
  QString hex;
  for (int i = 1; i < 37; ++i)
    if (text[i] != QLatin1Char('-')) hex += text[i];
  // A dash anywhere but the four fixed places leaves fewer than 32 digits and fails here.
  if (hex.size() != 32) return false;
  for (QChar c : hex)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return false;
  bool ok = true;
  GUID g;
  g.Data1 = hex.mid(0, 8).toUInt(&ok, 16);
  g.Data2 = std::uint16_t(hex.mid(8, 4).toUInt(&ok, 16));
  g.Data3 = std::uint16_t(hex.mid(12, 4).toUInt(&ok, 16));
  // Byte i starts at digit 16 + 2i, so the last one takes digits 30 and 31.
  for (int i = 0; i < 8; ++i) g.Data4[i] = std::uint8_t(hex.mid(16 + 2 * i, 2).toUInt(&ok, 16));
  *id = g;
  return true;
}
