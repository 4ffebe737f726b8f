// Frames of multi-image pictures.
#include "imaging/pictureframe.h"

// Frames hold bare handles: setBits and clear drop the old one without freeing it, so an owned
// bitmap needs freeBits first.
void PictureFrame::setBits(HDIB dib) {
  hDIB = dib;
  width = height = 0;
  if (!dib) return;
  LockedDIB d(dib);
  if (!d.valid()) return;
  width = d.width();
  height = d.height();
}

void PictureFrame::clear() {
  hDIB = nullptr;
  width = height = left = top = delay = disposal = 0;
}

void PictureFrame::freeBits() {
  if (hDIB) GlobalFree(hDIB);
  hDIB = nullptr;
}

void FramedPicture::freeFrames(HDIB keep) {
  for (PictureFrame &f : frames)
    if (f.hDIB != keep) f.freeBits();
  // Dropping the frames frees no bitmap, so the loop must come first.
  frames.clear();
}
