// Windows metafiles (.wmf, placeable or plain) and enhanced metafiles (.emf): recognising them,
// reading them into a metafile object that a picture keeps as its bits, and drawing them through
// our own record player, into any QPainter or into a packed bitmap of a requested size (thumbnails,
// full-screen display, printing).
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

class QPainter;

enum class MetafileKind { None, Placeable, Windows, Enhanced };

// Whether the first n bytes of a file are those of a metafile, and of which kind. A placeable
// metafile is known by its key; an enhanced one by its header record and signature (44 bytes); a
// plain Windows metafile by its header's type, size and version (6 bytes).
bool LooksLikeMetafile(const unsigned char *head, std::size_t n, MetafileKind *kind = nullptr);

// A loaded metafile: what a picture whose status has kPictureBitsAreMetafile keeps as its bits.
// Owned by whoever holds it; released with DeleteMetafile.
struct QuirvelMetafile;
using HENHMETAFILE = QuirvelMetafile *;

// Status bit of a picture whose bits are a metafile, not a packed bitmap.
constexpr std::uint32_t kPictureBitsAreMetafile = 0x800;
// Largest metafile file read.
constexpr std::int64_t kMaxMetafileFileBytes = std::int64_t(256) << 20;
// Largest side of a rendered packed bitmap: a larger requested size is scaled down to it, keeping
// the picture's proportions.
constexpr int kMaxMetafileRenderDimension = 4096;
// Most records played from one metafile, and the longest one playing may take.
constexpr std::int64_t kMaxMetafileRecords = 1000000;
constexpr std::int64_t kMaxMetafilePlayMillis = 15000;

// The picture fields the reader fills in: the status word gets kPictureBitsAreMetafile, and a
// placeable metafile gives width and height from its bounding box.
struct MetafilePictureFields {
  std::uint32_t status = 0;
  int width = 0;
  int height = 0;
};

// Reads a metafile file. NULL, with a sentence through ReportCodecError, when the file cannot be
// read or is not a metafile. A metafile whose records are damaged part way is returned with the
// records before the damage, and reported.
HENHMETAFILE ReadMetafile(MetafilePictureFields &picture, const QString &path);
// The same from bytes in memory; the text of a failure goes to *error (no report).
HENHMETAFILE LoadMetafileFromBytes(const unsigned char *data, std::size_t size, QString *error = nullptr,
                                   QString *warning = nullptr);
// A copy that lives on its own (the clipboard takes one).
HENHMETAFILE DuplicateMetafile(HENHMETAFILE metafile);
void DeleteMetafile(HENHMETAFILE metafile);

// What the header says, as the picture loader and the views need it.
struct MetafileHeader {
  MetafileKind kind = MetafileKind::None;
  RECT bounds;            // placeable: the bounding box; enhanced: the header's bounds (device
                          // units, inclusive); plain: the window or the drawing's extent
  RECT frame;             // enhanced: the picture frame in 0.01 mm; otherwise empty
  SIZE deviceSize;        // enhanced: the reference device in pixels and in millimetres
  SIZE deviceMillimeters;
  int unitsPerInch = 0;   // placeable: logical units per inch
  std::int64_t records = 0;
  std::size_t bytes = 0;  // the file's size
};
MetafileHeader GetMetafileHeader(HENHMETAFILE metafile);
// Width and height of the bounds rectangle (right - left, bottom - top), each at least 1: the size
// a metafile picture takes when nothing else gives it one.
SIZE MetafilePictureSize(HENHMETAFILE metafile);
// The size a metafile is rendered at for a requested size (0 or less: its picture size), scaled
// down to kMaxMetafileRenderDimension keeping the proportions, each side at least 1.
SIZE MetafileRenderSize(HENHMETAFILE metafile, int width, int height);

// Plays the metafile into `dest` (logical coordinates of the painter), its picture frame stretched
// to the rectangle; nothing is drawn outside it. False for a NULL metafile or an empty rectangle.
bool PlayMetafile(QPainter &painter, HENHMETAFILE metafile, const QRectF &dest);
// A new 24-bit packed bitmap of the metafile played at MetafileRenderSize(width, height) over the
// background colour (CLR_NONE: white); NULL when memory runs out.
HDIB RenderMetafileToDIB(HENHMETAFILE metafile, int width, int height, COLORREF background = CLR_NONE);
