// Text forms of colours, fonts and rectangles, as the profile, the album file and the sheet
// layouts store them.
//   colour:    "r,g,b"                       (separators: commas or blanks; low 8 bits of each)
//   font:      "Face,height,width,weight,italic,underline,strikeout[,escapement,orientation]"
//   rectangle: "left,top,right,bottom"
// The readers treat a run of separators as one, so empty fields are skipped rather than read as 0.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "platform/dibtypes.h"
#include "platform/logfont.h"

COLORREF StringToColor(const QString &text);
QString ColorToString(COLORREF color);
LOGFONT StringToLogFont(const QString &text);
QString LogFontToString(const LOGFONT &lf);
RECT StringToRect(const QString &text);
QString RectToString(const RECT &rc);
// Reads up to count numbers into values; a missing number leaves its value unchanged.
int StringToNumbers(const QString &text, int *values, int count);

// Splits at any of the separator characters, dropping empty fields.
QStringList SplitTokens(const QString &text, const QString &separators);
