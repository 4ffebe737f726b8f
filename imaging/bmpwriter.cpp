// The BMP writer: a 14-byte file header, the picture's 40-byte header, its colour table and its
// rows, written through a temporary file that replaces the target only when complete.
#include "imaging/bmp.h"

#include "imaging/picturefile.h"
#include "imaging/readerkit.h"

bool WriteBmpFile(const QString &path, HDIB dib) {
  if (!dib) return false;
  LockedDIB src(dib);
  if (!src.valid() || src.coreHeader()) {
    ReportReaderError(path, QStringLiteral("The picture to save is not a valid bitmap."));
    return false;
  }
  // Compressed pictures keep their stream as it is; plain ones have every row.
  const std::size_t pixelBytes =
      src.compressed() ? std::min<std::size_t>(src.header()->biSizeImage ? src.header()->biSizeImage : src.bitsBytes(),
                                               src.bitsBytes())
                       : src.rowBytes() * std::size_t(src.height());
  const std::size_t headers = 14 + sizeof(BITMAPINFOHEADER) + src.colorTableBytes();
  if (headers + pixelBytes > 0xFFFFFFFFu) {
    ReportReaderError(path, QStringLiteral("The picture is too large for a BMP file."));
    return false;
  }
  PictureFileWriter out(path);
  if (!out.open()) return false;
  out.putU16(kBmpSignature);
  out.putU32(headers + pixelBytes);
  out.putU16(0);
  out.putU16(0);
  out.putU32(headers);
  out.write(src.header(), sizeof(BITMAPINFOHEADER));
  out.write(src.colorTable(), src.colorTableBytes());
  out.write(src.bits(), pixelBytes);
  return out.commit();
}
