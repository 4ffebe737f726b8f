// The picture-format table, the readers' common form (a read request in, a result with the bits,
// what the file carried besides, or an error kind out) and the writers behind the save types.
#include "imaging/pictureformats.h"

#include <QtCore/QFileInfo>
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "imaging/bmp.h"
#include "imaging/codecsettings.h"
#include "imaging/dibgeometry.h"
#include "imaging/gif.h"
#include "imaging/jpeg.h"
#include "imaging/metafile.h"
#include "imaging/orientation.h"
#include "imaging/pcx.h"
#include "imaging/pictureread.h"
#include "imaging/png.h"
#include "imaging/targa.h"
#include "imaging/tiff.h"

namespace {

std::uint32_t le32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// --- recognisers: the first bytes each format starts with, as adding a folder takes them ---

bool isBmp(const unsigned char *b, std::size_t n) {
  // The header size word takes bytes 14 to 17: a shorter file has none to look at.
  if (n < 18 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t header = le32(b + 14);
  return header == 40 || header == 108 || header == 124;
}

bool isJpeg(const unsigned char *b, std::size_t n) { return n > 4 && b[0] == 0xFF && b[1] == 0xD8; }

bool isGif(const unsigned char *b, std::size_t n) {
  return n > 6 && std::memcmp(b, "GIF8", 4) == 0 && (std::memcmp(b + 4, "9a", 2) == 0 || std::memcmp(b + 4, "7a", 2) == 0);
}

bool isPng(const unsigned char *b, std::size_t n) { return n > 6 && std::memcmp(b, "\x89PNG\r\n", 6) == 0; }

// Only a few bits: the version byte and the encoding.
bool isPcx(const unsigned char *b, std::size_t n) {
  return n > 4 && b[0] == 0x0A && (b[1] == 0 || b[1] == 2 || b[1] == 3 || b[1] == 5) && (b[2] & 0x0F) == 1;
}

bool isTiff(const unsigned char *b, std::size_t n) { return LooksLikeTiff(b, n); }

// An uncompressed true-colour Targa file without an identification field or colour map.
bool isTarga(const unsigned char *b, std::size_t n) {
  static const unsigned char targa[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  return n >= 10 && std::memcmp(b, targa, 10) == 0;
}

// A placeable metafile.
bool isMetafile(const unsigned char *b, std::size_t n) {
  static const unsigned char placeable[] = {0xD7, 0xCD, 0xC6, 0x9A};
  return n > 8 && std::memcmp(b, placeable, 4) == 0;
}

// --- readers in the common form ---

// Turns stored rows the way the file says they are shown (a camera photo held sideways); the
// whole picture's size, when the bits are a reduced copy, turns with them. A bitmap that cannot be
// turned stays as stored.
HGLOBAL orientedBits(HGLOBAL bits, int orientation) {
  if (orientation == kOrientNormal || !bits) return bits;
  HDIB turned = OrientDIB(bits, orientation);
  if (!turned) return bits;
  GlobalFree(bits);
  return turned;
}

void orientResult(PictureReadResult &result, int orientation) {
  HGLOBAL turned = orientedBits(result.bits, orientation);
  if (turned == result.bits) return;
  result.bits = turned;
  if (OrientationSwapsSides(orientation)) std::swap(result.width, result.height);
}

// A reduced read keeps the whole picture's size beside the smaller bits (width 0: not reduced).
void keepWholeSize(PictureReadResult &result, int width, int height) {
  if (width <= 0) return;
  LockedDIB d(result.bits);
  if (d.valid() && (d.width() != width || d.height() != height)) {
    result.width = width;
    result.height = height;
  }
}

bool readBmp(const PictureReadRequest &request, PictureReadResult &result) {
  result.bits = ReadBmpFile(request.path, request.offset);
  return result.bits != nullptr;
}

bool readPcx(const PictureReadRequest &request, PictureReadResult &result) {
  result.bits = ReadPcxFile(request.path, request.offset);
  return result.bits != nullptr;
}

bool readTarga(const PictureReadRequest &request, PictureReadResult &result) {
  result.bits = ReadTgaFile(request.path, request.offset);
  return result.bits != nullptr;
}

bool readGif(const PictureReadRequest &request, PictureReadResult &result) {
  FramedPicture framed;
  result.bits = ReadGifFile(&framed, request.path, request.allFrames, request.offset);
  if (!result.bits) {
    framed.freeFrames(nullptr);
    return false;
  }
  result.comment = framed.comment;
  result.transparentIndex = framed.transparentIndex;
  if (request.allFrames) {
    result.framesRead = true;
    result.animated = framed.frameMode;
    result.frames = std::move(framed.frames);
  }
  return true;
}

bool readJpeg(const PictureReadRequest &request, PictureReadResult &result) {
  PictureExtras extras;
  JpegReadOptions options;
  options.keepPartial = request.codec.keepPartialJpeg;
  options.offset = request.offset;
  int width = 0, height = 0;
  if (request.boxWidth > 0 && request.boxHeight > 0 && request.fitInBox) {
    // Only a copy the size of the thumbnail is wanted: the library decodes at the largest
    // reduction that still covers the scaled picture, and the record keeps the whole size. The
    // box is the shown picture's; the stored rows may stand sideways.
    options.sizeWanted = [&](int w, int h, int orientation, int *minWidth, int *minHeight) {
      width = w;
      height = h;
      const bool sideways = OrientationSwapsSides(orientation);
      request.fitInBox(w, h, sideways ? request.boxHeight : request.boxWidth,
                       sideways ? request.boxWidth : request.boxHeight, minWidth, minHeight);
    };
  }
  result.bits = ReadJpegFile(request.path, options, &extras);
  if (!result.bits) return false;
  keepWholeSize(result, width, height);
  orientResult(result, extras.orientation);
  result.iccProfile = extras.iccProfile;
  result.sound = extras.sound;
  return true;
}

bool readPng(const PictureReadRequest &request, PictureReadResult &result) {
  PictureExtras extras;
  PngReadOptions options;
  options.offset = request.offset;
  int width = 0, height = 0;
  if (request.averageRows && request.boxWidth > 0 && request.boxHeight > 0 && request.fitInBox) {
    // As with JPEG: only a copy that covers the box is wanted, and the record keeps the whole size.
    options.sizeWanted = [&](int w, int h, int *minWidth, int *minHeight) {
      width = w;
      height = h;
      request.fitInBox(w, h, request.boxWidth, request.boxHeight, minWidth, minHeight);
    };
  }
  result.bits = ReadPngFile(request.path, options, &extras);
  if (!result.bits) return false;
  keepWholeSize(result, width, height);
  if (result.width > 0) result.bitCount = options.wholeBitCount;
  result.transparentIndex = extras.transparentIndex;
  result.iccProfile = extras.iccProfile;
  return true;
}

bool readTiff(const PictureReadRequest &request, PictureReadResult &result) {
  PictureExtras extras;
  result.bits = ReadTiffFile(request.path, request.allFrames, &extras);
  if (!result.bits) return false;
  orientResult(result, extras.orientation);
  result.iccProfile = extras.iccProfile;
  if (!request.allFrames) return true;
  result.framesRead = true;
  result.animated = 0;
  for (std::size_t i = 0; i < extras.frames.size(); ++i) {
    PictureFrame frame;
    // The first page is the picture's own bits: one block, shared, as with animated pictures.
    frame.setBits(i == 0 ? result.bits : orientedBits(extras.frames[i].bits.release(), extras.frames[i].orientation));
    frame.disposal = extras.frames[i].disposal;
    result.frames.push_back(frame);
  }
  return true;
}

// A metafile stands where the bits are and is played into bitmaps later.
bool readMetafile(const PictureReadRequest &request, PictureReadResult &result) {
  MetafilePictureFields fields;
  HENHMETAFILE metafile = ReadMetafile(fields, request.path);
  if (!metafile) return false;
  result.bits = reinterpret_cast<HGLOBAL>(metafile);
  result.metafile = true;
  // The picture's size: the placeable header's box, else the bounds the header gives.
  const SIZE size = MetafilePictureSize(metafile);
  result.width = fields.width > 0 ? fields.width : size.cx;
  result.height = fields.height > 0 ? fields.height : size.cy;
  return true;
}

// --- writers ---

bool writeBmp(HDIB dib, const QString &path, const PictureWriteOptions &) { return WriteBmpFile(path, dib); }

bool writeJpeg(HDIB dib, const QString &path, const PictureWriteOptions &) { return WriteJpegFile(dib, path); }

// GIF holds colour-table pictures only: one of more than 8 bits per pixel is not written.
bool writeGif(HDIB dib, const QString &path, const PictureWriteOptions &) {
  {
    LockedDIB d(dib);
    if (!d.valid() || d.bitCount() > 8) return false;
  }
  CGifWriter writer(dib);
  return writer.ready() && writer.finish_output_gif(path, codecSettings().gifInterlaced);
}

bool writePng(HDIB dib, const QString &path, const PictureWriteOptions &) { return WritePngFile(dib, path); }

bool writeTiff(HDIB dib, const QString &path, const PictureWriteOptions &options) {
  return WriteTiffFile(dib, path, options.comment);
}

constexpr PictureFormat kFormats[] = {
    {PictureKind::Bmp, "BMP", {".bmp"}, ".bmp", isBmp, true, true, readBmp, SaveType::Bmp, writeBmp},
    {PictureKind::Jpeg, "JPEG", {".jpg", ".jpeg", ".jpe", ".jps", ".mpo"}, ".jpg", isJpeg, true, true, readJpeg,
     SaveType::Jpeg, writeJpeg},
    {PictureKind::Gif, "GIF", {".gif"}, ".gif", isGif, true, true, readGif, SaveType::Gif, writeGif},
    {PictureKind::Png, "PNG", {".png", ".pns"}, ".png", isPng, true, true, readPng, SaveType::Png, writePng},
    {PictureKind::Pcx, "PCX", {".pcx"}, ".pcx", isPcx, true, true, readPcx, 0, nullptr},
    // Adding a folder has never taken a TIFF file by its bytes alone.
    {PictureKind::Tiff, "TIFF", {".tif", ".tiff"}, ".tif", isTiff, false, true, readTiff, SaveType::Tiff, writeTiff},
    {PictureKind::Targa, "Targa", {".tga"}, ".tga", isTarga, true, true, readTarga, 0, nullptr},
    {PictureKind::Metafile, "metafile", {".wmf", ".emf"}, nullptr, isMetafile, true, false, readMetafile, 0, nullptr},
};

// The JPEG variants among the save types: written as JPEG, named by their own extension.
struct SaveVariant {
  int saveType;
  int kind;
  const char *extension;
};
constexpr SaveVariant kSaveVariants[] = {
    {SaveType::StereoJpeg, PictureKind::Jpeg, ".jps"},
    {SaveType::JpegThumbnail, PictureKind::Jpeg, ".jpg"},
    {SaveType::JpegLarge, PictureKind::Jpeg, ".jpg"},
};

// Why a read that gave nothing failed, when the reader said nothing of its kind: a file that is
// not there, or one that cannot be opened for reading, is that rather than a damaged picture.
FileError::Kind failureKind(const QString &path, const std::vector<ScopedCodecReportCapture::Report> &reports) {
  const QFileInfo info(path);
  if (!info.exists()) return FileError::NotFound;
  if (!info.isFile() || ::access(QFile::encodeName(path).constData(), R_OK) != 0) return FileError::IO;
  for (const ScopedCodecReportCapture::Report &r : reports)
    if (r.error) return r.kind == FileError::None ? FileError::Corrupt : r.kind;
  return FileError::Corrupt;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() { return kFormats; }

const PictureFormat *PictureFormatForKind(int kind) {
  for (const PictureFormat &f : kFormats)
    if (f.kind == kind) return &f;
  return nullptr;
}

const PictureFormat *PictureFormatForSaveType(int saveType) {
  if (saveType <= 0) return nullptr;
  for (const PictureFormat &f : kFormats)
    if (f.saveType == saveType) return &f;
  for (const SaveVariant &v : kSaveVariants)
    if (v.saveType == saveType) return PictureFormatForKind(v.kind);
  return nullptr;
}

int PictureKindForExtension(QStringView extension) {
  for (const PictureFormat &f : kFormats)
    for (const char *e : f.extensions) {
      if (!e) break;
      if (extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return f.kind;
    }
  return 0;
}

int PictureKindForContent(const unsigned char *head, std::size_t n) {
  if (!head) return 0;
  for (const PictureFormat &f : kFormats)
    if (f.classifiesContent && f.recognise(head, n)) return f.kind;
  return 0;
}

const char *PictureNamingExtension(int kindOrSaveType) {
  if (const PictureFormat *f = PictureFormatForKind(kindOrSaveType)) return f->namingExtension;
  for (const SaveVariant &v : kSaveVariants)
    if (v.saveType == kindOrSaveType) return v.extension;
  return nullptr;
}

bool IsBitmapPictureKind(int kind) {
  const PictureFormat *f = PictureFormatForKind(kind);
  return f && f->bitmap;
}

bool WritePicture(HDIB dib, int saveType, const QString &path, const PictureWriteOptions &options) {
  const PictureFormat *f = PictureFormatForSaveType(saveType);
  return f && f->write && f->write(dib, path, options);
}

// --- reading ---

void PictureReadResult::clear() {
  for (PictureFrame &f : frames)
    if (f.hDIB != bits) f.freeBits();
  frames.clear();
  if (bits) {
    if (metafile)
      DeleteLoadedMetafile(bits);
    else
      GlobalFree(bits);
  }
  bits = nullptr;
  metafile = false;
}

void PictureReadResult::replaceBits(HGLOBAL newBits, bool keepOld) {
  if (newBits == bits) return;
  for (PictureFrame &f : frames)
    if (f.hDIB && f.hDIB == bits) f.setBits(newBits);
  if (!keepOld && bits) GlobalFree(bits);
  bits = newBits;
}

bool ReadPicture(const PictureReadRequest &request, PictureReadResult &result) {
  result.clear();
  result.error = FileError();
  result.reports.clear();
  const PictureFormat *format = PictureFormatForKind(request.kind);
  if (!format || !format->read) {
    result.error = FileError::make(FileError::Unsupported, QString());
    return false;
  }
  bool ok;
  {
    ScopedCodecReportCapture capture;
    ok = format->read(request, result) && result.bits;
    result.reports = capture.take();
  }
  if (ok) return true;
  result.clear();
  result.error.kind = failureKind(request.path, result.reports);
  for (const ScopedCodecReportCapture::Report &r : result.reports)
    if (r.error) {
      result.error.text = r.text;
      break;
    }
  return false;
}

void ReplayReadReports(const PictureReadResult &result) { ScopedCodecReportCapture::replay(result.reports); }

HDIB RenderLoadedMetafile(HGLOBAL metafile, int width, int height, COLORREF background) {
  if (!metafile) return nullptr;
  return RenderMetafileToDIB(reinterpret_cast<HENHMETAFILE>(metafile), width, height, background);
}

void DeleteLoadedMetafile(HGLOBAL metafile) {
  if (metafile) DeleteMetafile(reinterpret_cast<HENHMETAFILE>(metafile));
}
