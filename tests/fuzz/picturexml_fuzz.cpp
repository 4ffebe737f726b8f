// Fuzz target of the picture XML reader: any bytes are read into a record of an album, half of
// the time with a folder for the embedded files; whatever reads must write and read again.
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/albumdoc.h"
#include "core/picturexml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static QTemporaryDir folder;
  const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
  const bool toFolder = size > 0 && (data[0] & 1);
  CQuirvelDoc album;
  auto *picture = new MyPicture(&album, QString(), PictureKind::Untyped);
  album.AppendPicture(picture);
  if (picture->xmlDecode(text, toFolder ? folder.path() : QString())) {
    const QByteArray again = picture->xmlEncode(PictureXml::NoBinary);
    MyPicture copy(&album, QString(), PictureKind::Untyped);
    if (!copy.xmlDecode(again, QString())) std::abort();
  }
  // Whatever landed in the folder stays inside it; start the next input with it empty.
  if (toFolder) {
    for (const QString &f : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) QDir(folder.path()).remove(f);
  }
  return 0;
}
