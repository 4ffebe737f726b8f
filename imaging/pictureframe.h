// The frames of a picture that holds several images (an animated GIF, a multi-page TIFF), and
// the parts of a picture record that a multi-image reader fills in. The album core keeps these
// in its picture record; the readers see only this small structure.
#pragma once

#include <QtCore/QString>
#include <vector>

#include "imaging/dib.h"

struct PictureFrame {
  HDIB hDIB = nullptr;
  int width = 0;
  int height = 0;
  int left = 0;        // position of the frame on the picture's canvas
  int top = 0;
  int delay = 0;       // milliseconds
  int disposal = 0;    // what happens to the frame's area before the next frame
  int transparent = -1;  // transparent colour index, -1 = none

  // Stores the bitmap and takes width and height from its header (0, 0 for NULL).
  void setBits(HDIB dib);
  // Bitmap, size, position, delay and disposal back to 0; the transparent index stays.
  void clear();
  // Frees the frame's bitmap.
  void freeBits();
};

// What a reader of several images gives the picture beyond its bits.
struct FramedPicture {
  QString comment;            // taken from the file only when empty
  int transparentIndex = -1;  // transparent colour index of a single-image picture
  int frameMode = 0;          // 1 after a GIF read with all frames, 0 after a TIFF read with all pages
  std::vector<PictureFrame> frames;  // in file order; owned by the picture

  int addFrame(const PictureFrame &frame) {
    frames.push_back(frame);
    return 1;
  }
  // Frees every frame's bitmap except `keep` (the picture's own bits, which its first frame
  // shares) and empties the list.
  void freeFrames(HDIB keep);
};
