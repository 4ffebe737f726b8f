// Saving packed bitmaps in a chosen picture format (save types), the format a bitmap is best kept
// in, and the numbered file names of a series. The record's rendering (MyPicture::renderToDIB,
// renderToFile, saveThumbnail) is in render.cpp too.
#pragma once

#include <QtCore/QString>

#include "imaging/dib.h"

// Save types: the picture kinds that can be written, and the three JPEG variants (stereo, and the
// two forms of the HTML export).
namespace SaveType {
constexpr int Bmp = 1, Jpeg = 2, Gif = 3, Png = 4, Tiff = 6, StereoJpeg = 9, JpegThumbnail = 16, JpegLarge = 17;
}

// 3 (GIF) for a bitmap with a colour table of 1 to 256 entries, else 2 (JPEG); 2 for a null or
// unreadable block.
int GetPreferredSaveType(HDIB dib);

// Writes the bitmap in the save type's format; with fixExtension the path's extension is first
// replaced by the type's (the caller's path is updated). Any other type, a GIF of more than 8 bits
// per pixel or a failed write (reported through the codec sinks) gives false. The comment becomes
// a TIFF file's description.
bool SaveDIBToFile(HDIB dib, int saveType, QString &path, bool fixExtension, const QString &comment = QString());

// Cuts the path at its last "." when that comes after its last separator, then appends the extension.
void ReplaceFileExtension(QString &path, const QString &extension);
// out = base; when the number is above 1 or numbering is forced, the base loses its extension and
// gets the number with two digits and the extension of the save type (".x" for a type without one).
void MakeNumberedFileName(QString &out, const QString &base, int number, int saveType, bool force);
