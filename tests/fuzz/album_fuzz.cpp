// Fuzz target of the album file reader: any bytes are read as an album; whatever reads must also
// write and read again.
#include <QtCore/QBuffer>
#include <cstdint>
#include <cstdlib>

#include "core/albumdoc.h"
#include "platform/messageservice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The question about a file without header is answered with yes: such files are read from byte 0.
  static ScopedMessageHandler answers([](const MessageRequest &) { return mb::IDYES; });
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader reader(buffer, buffer.size());
  CQuirvelDoc album;
  if (album.Serialize(reader, QStringLiteral("fuzz.alb")).isError()) return 0;
  // Thumbnails are read as they lie in the file; making their pixels is reading them too.
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) p->thumbnail();
  QByteArray written;
  QBuffer out(&written);
  out.open(QIODevice::WriteOnly);
  ArchiveWriter writer(out);
  if (album.Serialize(writer).isError() || !writer.flush()) std::abort();
  QBuffer again(&written);
  again.open(QIODevice::ReadOnly);
  ArchiveReader reread(again, again.size());
  CQuirvelDoc copy;
  if (copy.Serialize(reread, QStringLiteral("fuzz.alb")).isError() || copy.nbPicture != album.nbPicture) std::abort();
  return 0;
}
