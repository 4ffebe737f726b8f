// Grey copies of packed bitmaps and their comparison, as Find similar uses them: a small grey copy
// of every thumbnail, and the count of pixels whose grey levels differ by more than a threshold.
#pragma once

#include "imaging/dib.h"

// Turns a 16-, 24- or 32-bit uncompressed bitmap grey in place (grey = (59 G + 11 B + 30 R) / 100);
// a 32-bit pixel keeps its fourth byte; 16-bit (5-5-5) pixels keep 16 even levels. Other depths
// and compressed bitmaps are left alone; false then.
bool ConvertDIBToGray(HDIB dib);

// Whether two grey copies are alike: both exist, have the same size, and at most maxDifferent
// pixels differ in grey level by more than threshold. Copies of 8 bits per pixel or fewer are
// not compared pixel by pixel (alike whenever their sizes agree).
bool GreyCopiesAlike(HDIB a, HDIB b, int threshold, int maxDifferent);

// The same against one reference copy for many others: the reference is locked and checked once.
// The reference block must outlive the comparer.
class GreyCopyComparer {
 public:
  explicit GreyCopyComparer(HDIB reference) : m_reference(reference) {}
  bool Alike(HDIB other, int threshold, int maxDifferent) const;

 private:
  LockedDIB m_reference;
};
