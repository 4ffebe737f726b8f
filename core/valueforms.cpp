// Colour, font and rectangle text forms.
#include "core/valueforms.h"

#include "platform/profilestore.h"

// The last field has no separator after it and is added once the loop ends. Fields are not
// trimmed: a blank stays in its field unless it is itself a separator.
QStringList SplitTokens(const QString &text, const QString &separators) {
  QStringList out;
  QString current;
  for (QChar c : text) {
    if (separators.contains(c)) {
      if (!current.isEmpty()) out << current;
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) out << current;
  return out;
}

// Missing parts stay 0 and parts after the third are ignored. The mask wraps instead of clamping:
// 256 becomes 0 and 300 becomes 44.
COLORREF StringToColor(const QString &text) {
  const QStringList parts = SplitTokens(text, QStringLiteral(" ,"));
  int c[3] = {0, 0, 0};
  for (int i = 0; i < 3 && i < parts.size(); ++i) c[i] = ProfileStore::parseInt(parts[i]) & 0xFF;
  return RGB(c[0], c[1], c[2]);
}

QString ColorToString(COLORREF color) {
  return QStringLiteral("%1,%2,%3").arg(GetRValue(color)).arg(GetGValue(color)).arg(GetBValue(color));
}

// Fields are found by position, within the first 255 characters only. A text without any field
// returns the LOGFONT as constructed.
LOGFONT StringToLogFont(const QString &text) {
  LOGFONT lf;
  const QStringList parts = SplitTokens(text.left(255), QStringLiteral(","));
  if (parts.isEmpty()) return lf;
  lf.lfFaceName = parts[0].left(LOGFONT::kFaceSize - 1);
  // A missing field reads as 0, so a text that stops early, or has no angles, is still accepted.
  auto num = [&](int i) { return i < parts.size() ? ProfileStore::parseInt(parts[i]) : 0; };
  lf.lfHeight = num(1);
  lf.lfWidth = num(2);
  lf.lfWeight = num(3);
  lf.lfItalic = BYTE(num(4));
  lf.lfUnderline = BYTE(num(5));
  lf.lfStrikeOut = BYTE(num(6));
  lf.lfEscapement = num(7);
  lf.lfOrientation = num(8);
  // The text form has no field for the character set, so it is not kept across a write and a read.
  lf.lfCharSet = LOGFONT::DEFAULT_CHARSET;
  return lf;
}

QString LogFontToString(const LOGFONT &lf) {
  QString s = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                  .arg(lf.lfFaceName)
                  .arg(lf.lfHeight)
                  .arg(lf.lfWidth)
                  .arg(lf.lfWeight)
                  .arg(lf.lfItalic)
                  .arg(lf.lfUnderline)
                  .arg(lf.lfStrikeOut);
  // Both angles are written even if just one is set, since the reader goes by position: an
  // orientation of 900 alone gives ",0,900".
  if (lf.lfEscapement != 0 || lf.lfOrientation != 0) s += QStringLiteral(",%1,%2").arg(lf.lfEscapement).arg(lf.lfOrientation);
  return s;
}

// Returns how many numbers were read; callers must preset the values, as StringToRect does with
// zeros.
int StringToNumbers(const QString &text, int *values, int count) {
  const QStringList parts = SplitTokens(text.left(255), QStringLiteral(","));
  int n = 0;
  for (; n < count && n < parts.size(); ++n) values[n] = ProfileStore::parseInt(parts[n]);
  return n;
}

RECT StringToRect(const QString &text) {
  int v[4] = {0, 0, 0, 0};
  StringToNumbers(text, v, 4);
  return RECT{v[0], v[1], v[2], v[3]};
}

QString RectToString(const RECT &rc) {
  return QStringLiteral("%1,%2,%3,%4").arg(rc.left).arg(rc.top).arg(rc.right).arg(rc.bottom);
}
