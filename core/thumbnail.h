// Thumbnails and scaled copies of a picture: where the scaled picture lies on its canvas for each
// fit mode and margin, and the scaling itself (the stretch modes, or the area-averaging resampler
// for deep-colour pictures being shrunk). The pure functions here run on any thread; the record's
// operations (MyPicture::makeThumbnail, buildThumbnail, drawThumbnail) run on the user-interface
// thread.
#pragma once

#include "imaging/dib.h"

namespace ThumbnailFit {
constexpr int KeepAspect = 0;  // the aspect ratio kept, the result only as large as the picture
constexpr int Centred = 1;     // the aspect ratio kept, centred on a canvas of the full size
constexpr int Stretch = 2;     // stretched to exactly the size asked
}  // namespace ThumbnailFit

// The StretchMode setting's value that picks the program's area-averaging resampler.
constexpr int kStretchAreaAverage = 100;
// The depth of pictures made through a drawing surface (the screen's).
constexpr int kScreenBitCount = 24;

struct ThumbnailLayout {
  int canvasWidth = 0, canvasHeight = 0;  // margins included
  int x = 0, y = 0;                       // where the scaled picture is drawn
  int width = 0, height = 0;              // its drawn size
};

// The layout of a picture of aspect ratio `ratio` (width / height) in a width x height box.
ThumbnailLayout ComputeThumbnailLayout(int width, int height, double ratio, int fitMode, int marginX, int marginY);

struct ThumbnailRequest {
  int width = 0, height = 0;  // the box
  int fitMode = ThumbnailFit::KeepAspect;
  COLORREF brush = CLR_NONE;  // background; none = black
  int marginX = 0, marginY = 0;
  int stretchMode = 4;
  RECT source;    // the part of the picture, from its top-left; empty = all of it
  int depth = 0;  // the record's bit count (0: the bitmap's)
};

// The scaled copy of the bits as a new block, or null when it cannot be made.
HDIB ScaleDIBToThumbnail(HDIB bits, const ThumbnailRequest &request);

// Replaces the bitmap by its palette form when it has few enough colours (the old block freed);
// true when it was replaced.
bool ReduceToPaletteInPlace(HDIB &dib);

// The drawn size of a width x height picture in a box keeping its proportions (fit mode 0).
void FitPictureInBox(int width, int height, int boxWidth, int boxHeight, int *drawnWidth, int *drawnHeight);
