// Conversion between font records and Qt fonts.
#include "platform/logfont.h"

#include <cstdlib>

QFont LogFontToQFont(const LOGFONT &lf) {
  QFont f;
  if (!lf.lfFaceName.isEmpty()) f.setFamily(lf.lfFaceName);
  if (lf.lfHeight != 0) f.setPixelSize(std::max(1, std::abs(int(lf.lfHeight))));
  if (lf.lfWeight > 0) f.setWeight(QFont::Weight(std::clamp(int(lf.lfWeight), 1, 1000)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  if (lf.lfWidth > 0 && lf.lfHeight != 0) {
    // The width is an average character width; Qt wants a percentage of the normal width.
    const int normal = std::max(1, std::abs(int(lf.lfHeight)) / 2);
    f.setStretch(std::clamp(int(lf.lfWidth) * 100 / normal, 1, 4000));
  }
  return f;
}

LOGFONT QFontToLogFont(const QFont &font) {
  LOGFONT lf;
  lf.lfFaceName = font.family().left(LOGFONT::kFaceSize - 1);
  lf.lfHeight = font.pixelSize() > 0 ? -font.pixelSize() : -int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
  lf.lfWeight = font.weight();
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.lfCharSet = LOGFONT::DEFAULT_CHARSET;
  return lf;
}
