// Classification of files into picture kinds, by extension and by their first bytes.
#include <QtCore/QFile>
#include <cstring>

#include "core/app.h"
#include "core/picture.h"
#include "imaging/openfile.h"

namespace {

struct ExtensionKind {
  const char *extension;
  int kind;
};

// Compared without case, in this order.
constexpr ExtensionKind kPictureExtensions[] = {
    {".bmp", PictureKind::Bmp},    {".jpg", PictureKind::Jpeg},   {".jpeg", PictureKind::Jpeg},
    {".jpe", PictureKind::Jpeg},   {".jps", PictureKind::Jpeg},   {".mpo", PictureKind::Jpeg},
    {".gif", PictureKind::Gif},    {".png", PictureKind::Png},    {".pns", PictureKind::Png},
    {".pcx", PictureKind::Pcx},    {".tif", PictureKind::Tiff},   {".tiff", PictureKind::Tiff},
    {".tga", PictureKind::Targa},  {".wmf", PictureKind::Metafile}, {".emf", PictureKind::Metafile},
    {".alb", PictureKind::Album},  {".lst", PictureKind::List},   {".mpg", PictureKind::Video},
    {".mpe", PictureKind::Video},  {".mpeg", PictureKind::Video}, {".mov", PictureKind::Video},
    {".qt", PictureKind::Video},   {".avi", PictureKind::Video},  {".asf", PictureKind::Video},
    {".wmv", PictureKind::Video},  {".ogm", PictureKind::Video},  {".avs", PictureKind::Video},
    {".flv", PictureKind::Video},  {".htm", PictureKind::Html},   {".html", PictureKind::Html},
};

constexpr ExtensionKind kOtherExtensions[] = {
    {".wav", PictureKind::Wav},      {".mid", PictureKind::Midi},     {".rmi", PictureKind::Midi},
    {".midi", PictureKind::Midi},    {".vbs", PictureKind::VBScript}, {".js", PictureKind::JScript},
    {".mp3", PictureKind::Audio},    {".ogg", PictureKind::Audio},    {".wma", PictureKind::Audio},
};

template <std::size_t N>
int lookup(const ExtensionKind (&table)[N], const QString &extension) {
  for (const ExtensionKind &e : table)
    if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0) return e.kind;
  return -1;
}

std::uint32_t le32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

}  // namespace

int GetPictureTypeFromExtension(const QString &path, bool allKinds, bool strict) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot inside a folder name is no extension.
  const qsizetype sep = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  if (dot < 0 || sep > dot) return strict ? -1 : 0;
  const QString extension = path.mid(dot);
  int kind = lookup(kPictureExtensions, extension);
  if (kind >= 0) return kind;
  if (!allKinds) return 0;
  kind = lookup(kOtherExtensions, extension);
  return kind >= 0 ? kind : 0;
}

int GetPictureTypeFromBytes(const unsigned char *b, std::size_t n) {
  if (n > 256) n = 256;
  int result = 0;
  bool found = false;
  if (n > 4 && b[0] == 0xFF && b[1] == 0xD8) {
    result = PictureKind::Jpeg;
    found = true;
  }
  if (!found && n > 6) {
    if (std::memcmp(b, "GIF8", 4) == 0 && (std::memcmp(b + 4, "9a", 2) == 0 || std::memcmp(b + 4, "7a", 2) == 0)) {
      result = PictureKind::Gif;
      found = true;
    } else if (std::memcmp(b, "\x89PNG\r\n", 6) == 0) {
      result = PictureKind::Png;
      found = true;
    }
  }
  // The header size word takes bytes 14 to 17: a shorter file has none to look at.
  if (!found && n >= 18 && b[0] == 'B' && b[1] == 'M') {
    const std::uint32_t header = le32(b + 14);
    if (header == 40 || header == 108 || header == 124) {
      result = PictureKind::Bmp;
      found = true;
    }
  }
  if (!found && n > 8) {
    static const unsigned char asf[] = {0x30, 0x26, 0xB2, 0x75}, mpegPs[] = {0x00, 0x00, 0x01, 0xBA},
                               other[] = {0x0A, 0x89, 0xED, 0x7A};
    if (std::memcmp(b, asf, 4) == 0 || std::memcmp(b, mpegPs, 4) == 0 || std::memcmp(b, other, 4) == 0 ||
        (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0))
      return PictureKind::Video;
  }
  // PCX wins over whatever matched before it: its signature is only a few bits.
  if (n > 4 && b[0] == 0x0A && (b[1] == 0 || b[1] == 2 || b[1] == 3 || b[1] == 5) && (b[2] & 0x0F) == 1)
    return PictureKind::Pcx;
  if (n > 8) {
    static const unsigned char targa[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, placeable[] = {0xD7, 0xCD, 0xC6, 0x9A};
    if (n >= 10 && std::memcmp(b, targa, 10) == 0) return PictureKind::Targa;
    if (std::memcmp(b, placeable, 4) == 0) result = PictureKind::Metafile;
  }
  return result;
}

int GetPictureTypeFromContent(const QString &path) {
  QFile file;
  if (!OpenPictureFile(file, path, nullptr)) return 0;
  unsigned char buffer[256];
  const qint64 n = file.read(reinterpret_cast<char *>(buffer), sizeof buffer);
  return n > 0 ? GetPictureTypeFromBytes(buffer, std::size_t(n)) : 0;
}

int SetExtensionForPictureType(QString &path, int kind) {
  QString extension;
  switch (kind) {
    case 1: extension = QStringLiteral(".bmp"); break;
    case 2: case 16: case 17: extension = QStringLiteral(".jpg"); break;
    case 3: extension = QStringLiteral(".gif"); break;
    case 4: extension = QStringLiteral(".png"); break;
    case 5: extension = QStringLiteral(".pcx"); break;
    case 6: extension = QStringLiteral(".tif"); break;
    case 7: extension = QStringLiteral(".tga"); break;
    case 9: extension = QStringLiteral(".jps"); break;
    case 20: {
      const QString &html = theApp.settings().strHTMLExtension;
      extension = html.isEmpty() ? QStringLiteral(".html") : html;
      break;
    }
    case 21: extension = QStringLiteral(".mp3"); break;
    case 30: extension = QStringLiteral(".alb"); break;
    default: return 1;
  }
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype sep = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  if (dot >= 0 && dot > sep) path.truncate(dot);
  path += extension;
  return 1;
}
