// Colour profiles made by the tests (Little CMS), and what Little CMS makes of a grey between two
// of them: the reference that colour-managed output is checked against.
#pragma once

#include <QtCore/QByteArray>

// A valid ICC profile: lcms2's sRGB, or with a gamma other than 0 a simple RGB profile of that
// gamma with sRGB primaries.
QByteArray IccProfileBytes(double gamma = 0);
// A valid profile whose colours are CIE Lab (no RGB picture can be converted with it).
QByteArray LabProfileBytes();
// An 8-bit grey converted from one profile to another (an empty one is sRGB), perceptual intent;
// the green channel of the result.
int ConvertedGrey(const QByteArray &from, const QByteArray &to, int grey);
