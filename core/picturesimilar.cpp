// The comparison copy of a picture (a small grey copy of its thumbnail) and the likeness of two
// pictures by their copies, for Find similar.
#include "core/app.h"
#include "core/picture.h"
#include "core/thumbnail.h"
#include "imaging/dibgray.h"

bool MyPicture::makeComparisonThumbnail(int width, int height) {
  freeComparisonCopy();
  if (width <= 0 || height <= 0) return false;
  const ThumbnailRef pixels = thumbnail();
  if (!pixels) return false;
  ThumbnailRequest request;
  request.width = width;
  request.height = height;
  request.fitMode = ThumbnailFit::KeepAspect;
  request.stretchMode = theApp.settings().nStretchMode;
  // The copy is made at the drawing surface's depth whatever the thumbnail's, so that copies of
  // palette and true-colour thumbnails compare alike.
  request.depth = kScreenBitCount;
  HDIB copy = ScaleDIBToThumbnail(pixels.get(), request);
  if (!copy) return false;
  ConvertDIBToGray(copy);
  hCompare = copy;
  return true;
}

bool MyPicture::isSimilarTo(const MyPicture &other, int threshold, int maxDifferent) const {
  return GreyCopiesAlike(hCompare, other.hCompare, threshold, maxDifferent);
}

void MyPicture::freeComparisonCopy() {
  if (hCompare) GlobalFree(hCompare);
  hCompare = nullptr;
}
