// The clipboard and drag-and-drop forms of pictures: the program's own format (whole picture
// records as XML texts in one block, under the MIME type of CQuirvelApp::m_cfPicture) with the
// pictures' files as a URI list beside it, and packed bitmaps as ordinary images (exact, packed
// bitmap and all, between windows of this program).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "imaging/dib.h"

class CQuirvelDoc;
class MyPicture;
class QMimeData;

namespace PictureClipboard {

// The MIME type that carries a packed bitmap byte for byte.
constexpr const char *kDibMimeType = "application/x-quirvel-dib";
// The size of the block's header; its first 32-bit value is the offset of the first text.
constexpr int kBlockHeaderSize = 20;

// The block: the header (first-text offset, two zero coordinates, a zero flag and the wide flag 1),
// the NUL-terminated texts, then a 16-bit 0 (the empty text that ends the list).
QByteArray BuildBlock(const QList<QByteArray> &texts);
// The texts of a block up to the empty text; a text that runs into the end of the block is left
// out, and a block whose first-text offset lies outside it gives none.
QList<QByteArray> ParseBlock(const QByteArray &block);

// New mime data holding the pictures in the program's format (XML without binary parts, full
// paths) and their files as a URI list.
QMimeData *MakePictureMimeData(const QList<MyPicture *> &pictures);
// New records of kind 11 for the album, one for each text of the program's format that decodes;
// owned by the caller, not yet in the album's list.
QList<MyPicture *> DecodePictureMimeData(const QMimeData *data, CQuirvelDoc *album);
bool HasPictureData(const QMimeData *data);

// Puts the pictures on the clipboard in the program's format; false without a clipboard.
bool CopyPictures(const QList<MyPicture *> &pictures);
// Puts a copy of the bitmap on the clipboard (as an image and byte for byte); false without a
// clipboard or for a bitmap that cannot be read.
bool SetClipboardDIB(HDIB dib);
// A new block holding the clipboard's bitmap, or null when it holds none.
HDIB GetClipboardDIB();
// Whether the clipboard offers a bitmap (one GetClipboardDIB would try to read).
bool ClipboardOffersDIB();

}  // namespace PictureClipboard
