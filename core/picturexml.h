// The picture XML form: a picture record as a self-contained UTF-8 XML text (clipboard, drag and
// drop, picture sharing, plug-ins), with its thumbnail and, on request, its picture file and the
// files of its play command in Base64; and reading such a text back into a record, writing the
// embedded files into a folder. Also the two functions exported to plug-ins for it.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>

class MyPicture;

namespace PictureXml {
// Flags of the encoder.
constexpr int NoBinary = 1;  // no picture file and no play-command files
constexpr int FullPath = 2;  // the resolved path in File/Name, not the file name alone

// Largest file embedded as a binary part: larger ones are left out, as unreadable ones are, so
// that a text never outgrows what the XML reader accepts.
constexpr std::int64_t kMaxEmbeddedFileBytes = 64ll << 20;

QByteArray Encode(MyPicture &picture, int flags);
// Fills the record; with a folder the embedded files are written into it. Embedded file names are
// reduced to a bare name inside that folder, and an existing file of another content is never
// replaced: the new one gets a free name beside it.
bool Decode(MyPicture &picture, const QByteArray &utf8, const QString &folder);
}  // namespace PictureXml

extern "C" {
// The XML form in a new NUL-terminated UTF-8 buffer that the caller releases with free(); null
// for no picture or when memory runs out.
char *xmlEncodePicture(MyPicture *picture, int flags);
// 1 when the text was read into the record, 0 otherwise; folder may be null.
int xmlDecodePicture(MyPicture *picture, const char *utf8, const char16_t *folder);
}
