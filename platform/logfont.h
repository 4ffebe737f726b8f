// A font description as the profile and the album file store it: face name, height, width,
// weight, italic, underline, strikeout, escapement and orientation.
#pragma once

#include <QtCore/QString>
#include <QtGui/QFont>
#include "platform/dibtypes.h"

struct LOGFONT {
  static constexpr int kFaceSize = 32;  // face names hold at most 31 characters
  static constexpr BYTE DEFAULT_CHARSET = 1;

  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  QString lfFaceName;

  bool isNull() const { return lfHeight == 0 && lfWeight == 0 && lfFaceName.isEmpty(); }
  friend bool operator==(const LOGFONT &, const LOGFONT &) = default;
};

// The Qt font for a font record. A negative height is a character height and a positive one a
// cell height, both in device pixels; 0 keeps Qt's default size.
QFont LogFontToQFont(const LOGFONT &lf);
LOGFONT QFontToLogFont(const QFont &font);
