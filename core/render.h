// Saving packed bitmaps in a chosen picture format (save types), the format a bitmap is best kept
// in, and the numbered file names of a series. The record's rendering (MyPicture::renderToDIB,
// renderToFile, saveThumbnail) is in render.cpp too.
#pragma once

#include <QtCore/QString>

#include "imaging/dib.h"
#include "imaging/pictureformats.h"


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
