// The stereo plug-in's settings: the record the processing reads, its profile keys with their
// defaults and number forms (section "QPX_Duospec"), and the Dubois matrix of the Dubois anaglyph
// with its named presets.
#pragma once

#include <QtCore/QString>
#include <array>

#include "platform/dibtypes.h"

namespace duospec {

// The processing types (the codes the profile, the commands and the set-up list use).
enum ProcessType : int {
  kSideBySide = 0,
  kOnePicture = 1,
  kOverUnder = 2,
  kGrayAnaglyph = 3,
  kColorAnaglyph = 4,
  kYellowBlue = 5,
  kRedForGreen = 6,
  kRowInterlace = 7,
  kColumnInterlace = 8,
  kHalfColor = 9,
  kGreenMagenta = 10,
  kDubois = 11,
  kSplitAnaglyph = 12,
  kSplitAnaglyphGray = 13,
  kSubPixel = 14,
  kCutAndSendSource = 15,
  kCutAndSendDisplay = 16,
  kImreDub = 17,
  kHalfColorYellowBlue = 18,
  kSuper3DStation = 19,
  kThreePictures = 20,
  kDoubleLayer = 21,
  kCheckerboard = 22,
  kDoubleHeightRows = 23,
  kHalfFrame = 24,
};

// The area of the Super 3D Station form on the screen.
struct StationRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

struct DuospecSettings {
  int processType = 0;
  bool swapLeftRight = false;
  bool mirrorFirst = false;
  bool mirrorSecond = false;
  bool flipFirst = false;
  bool flipSecond = false;
  bool useExtension = false;
  bool useRatio = false;
  QString extension;          // with its dot
  QString desatField;         // custom field that overrides the desaturation per picture
  double ratio = 0;           // lowest width / height of a pair
  double desat = 0;           // 0 full colour .. 1 grey
  int offset = 0;             // anaglyph offset in pixels
  bool crop = false;          // keep only where both pictures overlap
  int imreDubAdjust = 0;      // percent added to the left red of the ImreDub anaglyph
  bool resize = false;
  int resizeWidth = 0;
  int resizeHeight = 0;
  bool center = false;
  bool swapOutput = false;
  StationRect station;
  COLORREF background = 0;    // outside a shifted picture
};

// The Dubois matrix: 3 rows (output red, green, blue) of 6 weights (first picture's red, green,
// blue, then the second picture's).
using DuboisMatrix = std::array<double, 18>;
// The published least-squares red-cyan matrix.
const DuboisMatrix &BuiltInDuboisMatrix();

// The profile section of every setting: the plug-in's name.
QString SettingsSection();

// Numbers as the profile and the commands read them: the leading decimal digits with an optional
// sign (0 when there are none), and a decimal number (0 when there is none).
int LeadingInt(const QString &text);
double LeadingReal(const QString &text);
// "%g" as the profile writes reals.
QString FormatReal(double value);
// "r,g,b": split at blanks and commas; each component modulo 256, missing ones 0.
COLORREF ParseColorTriple(const QString &text);

// Reads every setting from the profile (defaults where keys are missing) into the record, the
// Dubois matrix into `matrix` when the profile has one, and the Cut-and-Send computer and port.
struct CasSettings {
  QString client;              // the display computer (CAS_Client)
  int port = 0;                // CAS_Port
  QString receiveFolder;       // where received pictures are written (CAS_ReceiveFolder)
  QString onlyFrom;            // the one address a display accepts, empty for any (CAS_OnlyFrom)
};
void ReadSettings(DuospecSettings &settings, DuboisMatrix &matrix, CasSettings &cas);
// Writes what the set-up dialog's OK writes (everything but the station rectangle).
void WriteSettings(const DuospecSettings &settings, const DuboisMatrix &matrix);

// The matrix under "DuboisMatrix", or "DuboisMatrix_<name>" for a non-empty name: false (matrix
// untouched) when the value is empty; missing numbers read as 0.
bool ReadDuboisMatrix(DuboisMatrix &matrix, const QString &name);
// Writes it; without a matrix the key is removed.
void WriteDuboisMatrix(const DuboisMatrix *matrix, const QString &name);
QString FormatDuboisMatrix(const DuboisMatrix &matrix);
// Fills the matrix from a text of numbers separated by ","; missing numbers become 0.
void ParseDuboisMatrix(const QString &text, DuboisMatrix &matrix);

// The settings that the command "reset" clears.
void ResetOptions(DuospecSettings &settings);

}  // namespace duospec
