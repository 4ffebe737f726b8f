// The metafile kind in the picture record: a metafile read from its file stands where the bits
// are (status bit 0x800), is played into packed bitmaps for thumbnails and rendered copies, and
// is released with the record's bits.
#include "core/pictureload.h"
#include "imaging/metafile.h"

bool ReadMetafileBits(const QString &path, PictureReadResult &result) {
  MetafilePictureFields fields;
  HENHMETAFILE metafile = ReadMetafile(fields, path);
  if (!metafile) return false;
  result.bits = reinterpret_cast<HGLOBAL>(metafile);
  result.metafile = true;
  // The picture's size: the placeable header's box, else the bounds the header gives.
  const SIZE size = MetafilePictureSize(metafile);
  result.width = fields.width > 0 ? fields.width : size.cx;
  result.height = fields.height > 0 ? fields.height : size.cy;
  return true;
}

HDIB RenderLoadedMetafile(HGLOBAL metafile, int width, int height, COLORREF background) {
  if (!metafile) return nullptr;
  return RenderMetafileToDIB(reinterpret_cast<HENHMETAFILE>(metafile), width, height, background);
}

void DeleteLoadedMetafile(HGLOBAL metafile) {
  if (metafile) DeleteMetafile(reinterpret_cast<HENHMETAFILE>(metafile));
}
