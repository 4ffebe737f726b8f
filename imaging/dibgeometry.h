// Geometry of packed bitmaps: rotation by quarter turns, mirroring and flipping, and the
// placement of a picture inside a frame. The bitmap operations return a new, unlocked block owned
// by the caller (NULL on failure) and leave their input unchanged.
#pragma once

#include "imaging/dib.h"

// Rotates clockwise by 90, 180 or 270 degrees; any bit count, uncompressed pictures only.
HDIB RotateDIB(HDIB dib, int angle);
// Reverses the pixel order of every row (left-right).
HDIB MirrorDIB(HDIB dib);
// Reverses the order of the rows (top-bottom).
HDIB FlipDIB(HDIB dib);
// Turns the picture by one of the eight orientations (imaging/orientation.h): the stored picture
// becomes the one shown. Any bit count, uncompressed pictures only; NULL for other values.
HDIB OrientDIB(HDIB dib, int orientation);

// Display modes understood by the placement functions.
enum FitMode : int {
  kFitWhole = 1,     // the whole picture inside the frame
  kFitHeight = 8,    // the picture's height fills the frame
  kFitWidth = 9,     // the picture's width fills the frame
  kFitCropSource = 11,  // FitRectInRect only: crop the source to the frame's aspect ratio
};

// Scales a w x h picture into a W x H frame keeping its aspect ratio, centred.
void FitSizeInFrame(int w, int h, int frameW, int frameH, int *outX, int *outY, int *outW, int *outH, int mode);
// Mode 11 crops source to the frame's aspect ratio (centred) and leaves frame alone; any other
// mode replaces frame by the placement of source inside it.
void FitRectInRect(RECT *source, RECT *frame, int mode);
