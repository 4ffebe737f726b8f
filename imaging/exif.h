// Exif data of JPEG pictures. An APP1 segment whose data begins "Exif\0\0" holds a small TIFF
// structure, in either byte order: its first directory (IFD0) may give the picture's Orientation,
// its second (IFD1) may carry a small JPEG thumbnail by offset and length. This reads the
// orientation, and rewrites the segment for a picture whose pixels were turned upright (the lossless
// transformations): Orientation becomes normal, the thumbnail is turned the same way or dropped, and
// every other byte stays as it was. Every offset and count is checked against the bytes present;
// data that cannot be followed is left alone.
#pragma once

#include <QtCore/QByteArray>
#include <cstddef>
#include <functional>

// "Exif" and two zero bytes: the start of an Exif segment's data, in front of the TIFF structure.
constexpr std::size_t kExifHeaderBytes = 6;

// Whether the data of an APP1 segment is Exif.
bool IsExifSegment(const unsigned char *data, std::size_t size);

// The Orientation of IFD0 in the data of an Exif segment, 1 to 8; 1 (normal) when the data is no
// Exif, has no orientation or one that is out of range.
int ExifOrientation(const unsigned char *data, std::size_t size);

// The first Exif APP1 segment among the markers in front of a JPEG's first scan: where its data
// begins (behind the two length bytes) and how many bytes it holds. False when there is none.
bool FindJpegExifSegment(const unsigned char *jpeg, std::size_t size, std::size_t *dataOffset,
                         std::size_t *dataSize);

// Turns the thumbnail (the JPEG bytes of IFD1) as the picture was turned; false when it cannot.
using ExifThumbnailTurn = std::function<bool(const QByteArray &thumbnail, QByteArray *turned)>;

// Rewrites the data of an Exif segment for a picture whose pixels now stand as they are to be
// shown: the Orientation of IFD0 (and of IFD1) becomes 1; a JPEG thumbnail is replaced by what
// turnThumbnail makes of it, in its own place when it fits there, or at the end when it is the last
// thing in the data (up to three zero bytes that align the end aside) and the data stays within
// maxSize bytes; otherwise, and for a thumbnail that
// cannot be turned, IFD1 is unlinked so that no reader finds a thumbnail turned the wrong way.
// Nothing else changes. False, with the data unchanged, when it is no Exif structure that can be
// followed.
bool MakeExifUpright(QByteArray *data, std::size_t maxSize, const ExifThumbnailTurn &turnThumbnail);
